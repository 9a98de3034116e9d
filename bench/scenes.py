#!/usr/bin/env python3
"""Times drawing scenes on the x86-64 twin (build/bin/render_large), each against an empty frame of
the same size run alternately with it, and reports nanoseconds per drawn pixel:
(scene time - empty-frame time) / pixels the scene's records visit, from the best and from the
median times of the runs.

    python3 bench/scenes.py [--runs N] [--only NAME] [--build DIR]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
from vstream import Stream  # noqa: E402

W = H = 4096


def full_frame_rect(alpha):
    s = Stream("VSS1", width=W, height=H)
    c = 0.4 * alpha
    s.record(kind="rounded_rect", rect=(2, 2, W - 4, H - 4), radii=(24, 24, 24, 24), color1=(c, c * 0.5, 0, alpha),
             color2=(0, 0, 0.5 * alpha, alpha), fields={16: 6, 18: 1, 19: 1})
    return s, (W + 2) * (H + 2)  # the padded box, clamped to the frame: every pixel


def small_rects(n=1000):
    # width * height * records may not pass 67,108,864: a 256 x 256 frame holds 1,000 records.
    s = Stream("VSS1", width=256, height=256)
    visited = 0
    for i in range(n):
        x, y = (i * 97) % (256 - 40), (i * 61) % (256 - 40)
        s.record(kind="rounded_rect", rect=(x + 0.25, y + 0.5, 32, 24), radii=(6, 6, 6, 6),
                 color1=(0.3, 0.1, 0.05, 0.6), color2=(0.0, 0.2, 0.4, 0.8), fields={16: 2, 18: 0, 19: 1})
        visited += 35 * 27  # 32 + 2 padded columns (and the fractional start), 24 + 2 rows, roughly
    return s, visited


def triangle_fan(n=64):
    import math
    s = Stream("VSS1", width=1024, height=1024)
    cx, cy, r = 512.0, 512.0, 500.0
    pts = [(cx + r * math.cos(2 * math.pi * k / n), cy + r * math.sin(2 * math.pi * k / n)) for k in range(n + 1)]
    visited = 0
    for a, b in zip(pts, pts[1:]):
        x0, y0 = min(cx, a[0], b[0]), min(cy, a[1], b[1])
        x1, y1 = max(cx, a[0], b[0]), max(cy, a[1], b[1])
        s.record(kind="triangle", rect=(x0, y0, x1 - x0, y1 - y0), radii=(cx, cy, a[0], a[1]),
                 color1=(0.2, 0.3, 0.1, 0.7), fields={16: 7, 20: b[0], 21: b[1]})
        visited += int(min(x1 + 1, 1024) - max(x0 - 1, 0) + 1) * int(min(y1 + 1, 1024) - max(y0 - 1, 0) + 1)
    return s, visited


def dashed_border_frame():
    # A dashed rounded border with a colour ramp around the whole 4096 x 4096 frame.
    s = Stream("VSS1", width=W, height=H)
    s.record(kind="border_decoration", rect=(2, 2, W - 4, H - 4), radii=(48, 48, 48, 48),
             color1=(0.6, 0.1, 0.05, 0.8), color2=(0.05, 0.1, 0.6, 0.8),
             fields={16: 6, 18: 1, 20: 24, 21: 12, 22: 0, 23: 0})
    return s, W * H  # the padded box (3 pixels around the rect) covers the frame


def wavy_underlines(n=31):
    # A 1024 x 768 page of wavy underlines, one every 24 rows: 976 x 8 rects, thickness 1.5, period
    # 10, amplitude 2.5.
    s = Stream("VSS1", width=1024, height=768)
    visited = 0
    for k in range(n):
        s.record(kind="border_decoration", rect=(24.25, 16 + 24 * k, 976, 8), color1=(0.7, 0.05, 0.05, 0.9),
                 fields={16: 1.5, 20: 10, 21: 2.5, 22: 0.7 * k, 23: 3})
        visited += 978 * 10  # 976 + 2 padded columns, 8 + 2 rows
    return s, visited


SCENES = {
    "full-frame translucent rounded rect with border": lambda: full_frame_rect(0.6),
    "full-frame opaque rounded rect with border": lambda: full_frame_rect(1.0),
    "1000 small rounded rects": small_rects,
    "triangle fan of 64": triangle_fan,
    "full-frame dashed rounded border": dashed_border_frame,
    "page of 31 wavy underlines": wavy_underlines,
}


def best_time(program, data_path, runs):
    times = []
    for _ in range(runs):
        with open(data_path, "rb") as f:
            t = time.perf_counter()
            p = subprocess.run([program], stdin=f, stdout=subprocess.DEVNULL)
            times.append(time.perf_counter() - t)
        if p.returncode != 0:
            raise SystemExit("%s exited with %d" % (program, p.returncode))
    return min(times)


def time_against_empty(program, scene, empty, runs, tmp):
    """Times of `runs` runs of each stream, run alternately so that drift affects both alike."""
    sp, ep = os.path.join(tmp, "scene.bin"), os.path.join(tmp, "empty.bin")
    scene.write(sp)
    empty.write(ep)
    ts, te = [], []
    for _ in range(runs):
        ts.append(best_time(program, sp, 1))
        te.append(best_time(program, ep, 1))
    return ts, te


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--only")
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    args = ap.parse_args()
    program = os.path.join(args.build, "bin", "render_large")
    tmp = tempfile.mkdtemp()
    for name, make in SCENES.items():
        if args.only and args.only not in name:
            continue
        scene, pixels = make()
        empty = Stream("VSS1", width=scene.width, height=scene.height)
        ts, te = time_against_empty(program, scene, empty, args.runs, tmp)
        best = (min(ts) - min(te)) * 1e9 / pixels
        median = (statistics.median(ts) - statistics.median(te)) * 1e9 / pixels
        print("%-50s scene %7.1f ms  empty %6.1f ms  best %6.2f  median %6.2f ns/pixel" % (
            name, min(ts) * 1e3, min(te) * 1e3, best, median))


if __name__ == "__main__":
    main()
