#!/usr/bin/env python3
"""Times drawing scenes on the x86-64 twin (build/bin/render_large), each against an empty frame of
the same size (or, for the frosted panels, the busy scene without the panel) run alternately with it,
and reports nanoseconds per drawn pixel: (scene time - baseline time) / pixels the measured records
visit, from the best and from the median times of the runs.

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


def busy_scene(width=1024, height=768):
    """A busy 1024 x 768 scene of 83 records (width * height * records may not pass 67,108,864): a
    vertical-gradient background, a grid of 70 rounded rects of varied colours, sizes and borders, and
    a fan of 12 translucent triangles across it."""
    import math
    s = Stream("VSS5", width=width, height=height, clear=(0.05, 0.05, 0.08, 1))
    s.record(kind="vertical_gradient_rect", rect=(0, 0, width, height), color1=(0.02, 0.1, 0.3, 1),
             color3=(0.4, 0.1, 0.05, 1))
    for j in range(7):
        for i in range(10):
            k = i * 7 + j
            r, g, b = ((k * 37) % 100) / 100, ((k * 61) % 100) / 100, ((k * 89) % 100) / 100
            a = 0.55 + ((k * 13) % 45) / 100
            s.record(kind="rounded_rect", rect=(i * 102 + (j % 3) * 9.5, j * 109 + (i % 4) * 6.25, 60 + (k % 5) * 8,
                                                50 + (k % 7) * 6),
                     radii=(12, 3, 18, 0), color1=(r * a, g * a, b * a, a), color2=(0, 0, 0, 0.8),
                     fields={16: 1 + k % 3, 18: 0.5, 19: 1})
    cx, cy = width * 0.5, height * 0.5
    pts = [(cx + 500 * math.cos(2 * math.pi * t / 12), cy + 400 * math.sin(2 * math.pi * t / 12)) for t in range(13)]
    for t, (p, q) in enumerate(zip(pts, pts[1:])):
        x0, y0 = min(cx, p[0], q[0]), min(cy, p[1], q[1])
        x1, y1 = max(cx, p[0], q[0]), max(cy, p[1], q[1])
        a = 0.25 + 0.2 * (t % 3)
        s.record(kind="triangle", rect=(x0, y0, x1 - x0, y1 - y0), radii=(cx, cy, p[0], p[1]),
                 color1=(a * (t % 2), a * 0.6, a * ((t + 1) % 2), a), fields={16: 7, 20: q[0], 21: q[1]})
    return s


TINT = [[0.6, 0.2, 0.1, 0, 0.15], [0.1, 0.6, 0.1, 0, 0.12], [0.1, 0.2, 0.7, 0, 0.2], [0, 0, 0, 0.8, 0.2]]


def frosted_panel(radius, matrix):
    """The busy scene with a frosted panel over its middle: a backdrop filter of the given blur radius,
    corner radius 24, tinted by a colour matrix or not. Timed against the busy scene alone; the pixels
    are those of the panel's region."""
    s = busy_scene()
    x, y, w, h = 160.25, 120.5, 704, 528
    s.record(kind="backdrop_filter", rect=(x, y, w, h), radii=(24, 24, 24, 24), color1=(0, 0, 0, 1),
             fields={16: radius, 19: 1}, color_matrix=TINT if matrix else None)
    return s, 705 * 529, busy_scene()


SCENES = {
    "full-frame translucent rounded rect with border": lambda: full_frame_rect(0.6),
    "full-frame opaque rounded rect with border": lambda: full_frame_rect(1.0),
    "1000 small rounded rects": small_rects,
    "triangle fan of 64": triangle_fan,
    "frosted panel, blur radius 4": lambda: frosted_panel(4, False),
    "frosted panel, blur radius 40": lambda: frosted_panel(40, False),
    "frosted panel, blur radius 4, tinted": lambda: frosted_panel(4, True),
    "frosted panel, blur radius 40, tinted": lambda: frosted_panel(40, True),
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
        made = make()
        scene, pixels = made[0], made[1]
        # The baseline: the scene without the records measured, or an empty frame of its size.
        empty = made[2] if len(made) > 2 else Stream("VSS1", width=scene.width, height=scene.height)
        ts, te = time_against_empty(program, scene, empty, args.runs, tmp)
        best = (min(ts) - min(te)) * 1e9 / pixels
        median = (statistics.median(ts) - statistics.median(te)) * 1e9 / pixels
        print("%-50s scene %7.1f ms  empty %6.1f ms  best %6.2f  median %6.2f ns/pixel" % (
            name, min(ts) * 1e3, min(te) * 1e3, best, median))


if __name__ == "__main__":
    main()
