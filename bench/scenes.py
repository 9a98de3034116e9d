#!/usr/bin/env python3
"""Times drawing scenes on the x86-64 twin (build/bin/render_large), each against an empty frame of
the same size (with the same texture block, where the scene has one; for the frosted panels, the
busy scene without the panel) run alternately with it, and reports nanoseconds per drawn pixel:
(scene time - baseline time) / pixels the measured records
visit, from the best and from the median times of the runs.

    python3 bench/scenes.py [--runs N] [--only NAME] [--build DIR]
"""
import argparse
import math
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


def glyph_atlas(n=16):
    """n glyph-like 8 x 12 cells side by side: strokes of coverage 255 with antialiased edges."""
    w = 8 * n
    data = bytearray(w * 12)
    for g in range(n):
        for y in range(12):
            for x in range(8):
                v = 0
                if x in (1, 2) or (g % 3 == 0 and y in (1, 2)) or (g % 2 and x == 5) or ((x + y + g) % 7 == 0):
                    v = 255
                elif x in (0, 3) or y in (0, 3):
                    v = (37 * (x + 3 * y + g)) % 200
                data[y * w + 8 * g + x] = v
    return w, 12, bytes(data)


def text(mode, n=3000):
    # width * height * records may not pass 67,108,864: 3,000 records take a 176 x 120 frame, whose
    # 14 rows of 22 glyph cells the text fills many times over.
    w, h = 176, 120
    atlas = glyph_atlas()
    s = Stream("VSS1", width=w, height=h, atlas=atlas)
    visited = 0
    for i in range(n):
        col, row = i % 22, (i // 22) % 10
        g = (i * 7) % 16
        fields = {19: 1.0, 20: 8.0 * g, 21: 0.0}
        if mode == "bilinear":
            fields.update({22: 8.0, 23: 12.0})
        if mode == "rotated":
            fields.update({16: 0.1 + 0.01 * (i % 50)})
        x, y = 8 * col + (0.25 if mode != "nearest" else 0.0), 12 * row + 2
        s.record(kind="mask_image", rect=(x, y, 8, 12), color1=(0.8, 0.8, 0.8, 1.0), fields=fields)
        visited += w * h if mode == "rotated" else 8 * 12
    return s, visited


def visited(x0, y0, x1, y1, w, h):
    """Pixels whose centres lie in [x0, x1) x [y0, y1), inside a w x h frame."""
    def count(lo, hi, n):
        first = max(0, math.ceil(lo - 0.5))
        end = min(n, math.ceil(hi - 0.5))
        return max(0, end - first)
    return count(x0, x1, w) * count(y0, y1, h)


def full_frame_gradient(radial):
    # A linear gradient across the diagonal (stops 0.1 and 0.9) or an elliptical one about the centre,
    # over a rounded rect of softness 1 (pad 3).
    s = Stream("VSS1", width=W, height=H)
    fields = {16: 0.1, 18: 1, 19: 0.9}
    if radial:
        fields.update({20: W / 2, 21: H / 2, 22: W / 2, 23: H / 3})
    else:
        fields.update({20: 1.0 / W, 21: 0.5 / H})
    s.record(kind="gradient", rect=(2, 2, W - 4, H - 4), radii=(24, 24, 24, 24), color1=(0.6, 0.2, 0.0, 0.8),
             color2=(0.0, 0.1, 0.5, 1.0), fields=fields)
    return s, visited(2 - 3, 2 - 3, W - 2 + 3, H - 2 + 3, W, H)


def lines(n=1000):
    # Segments in every direction, 20 to 200 pixels long, half widths 0.5 to 3, round and butt caps,
    # each record's rect its segment's bounding box (widened by the half width).
    s = Stream("VSS1", width=256, height=256)
    total = 0
    for i in range(n):
        a = 2 * math.pi * ((i * 0.618034) % 1.0)
        length = 20 + (i * 37) % 180
        h = 0.5 + (i % 6) * 0.5
        ax, ay = 20 + (i * 53) % 216 + 0.3, 20 + (i * 29) % 216 + 0.7
        bx, by = ax + length * math.cos(a), ay + length * math.sin(a)
        x0, y0 = min(ax, bx) - h, min(ay, by) - h
        x1, y1 = max(ax, bx) + h, max(ay, by) + h
        s.record(kind="line", rect=(x0, y0, x1 - x0, y1 - y0), radii=(ax, ay, bx, by),
                 color1=(0.1, 0.3, 0.2, 0.7), fields={16: h, 18: 1.0 if i % 2 else 0.0})
        total += visited(x0 - 1, y0 - 1, x1 + 1, y1 + 1, 256, 256)
    return s, total


def large_soft_shadow():
    # A 1024 x 768 box blurred with sigma 24 in a 1280 x 1024 frame: padded by 3 * 24 + 1 on every side.
    s = Stream("VSS1", width=1280, height=1024)
    s.record(kind="box_shadow", rect=(128, 128, 1024, 768), radii=(16, 16, 16, 16), color1=(0, 0, 0, 0.5),
             fields={18: 24})
    return s, (1024 + 2 * 73) * (768 + 2 * 73)


def card_shadows(n=200):
    # 200 cards of 88 x 52 spread over a 640 x 512 page (width * height * records may not pass
    # 67,108,864), each casting a soft shadow (sigma 2 to 12) offset below it.
    s = Stream("VSS1", width=640, height=512)
    visited = 0
    for i in range(n):
        sigma = (2, 4, 6, 8, 12)[i % 5]
        x, y = (i * 97) % (640 - 88) + 0.25, (i * 61) % (512 - 52) + 3.5
        s.record(kind="box_shadow", rect=(x, y, 88, 52), radii=(8, 8, 8, 8), color1=(0, 0, 0, 0.35),
                 fields={18: sigma})
        pad = 3 * sigma + 1
        x0, y0 = max(0, int(x - pad)), max(0, int(y - pad))
        x1, y1 = min(640, int(x + 88 + pad) + 1), min(512, int(y + 52 + pad) + 1)
        visited += (x1 - x0) * (y1 - y0)
    return s, visited


def soft_rounded_rect():
    # The reference for shadow pixels: a rounded rect so soft (softness 200) that, like a shadow's
    # edge, every pixel of the 1280 x 1024 frame gets a sample of its own.
    s = Stream("VSS1", width=1280, height=1024)
    s.record(kind="rounded_rect", rect=(128, 128, 1024, 768), radii=(16, 16, 16, 16), color1=(0, 0, 0, 0.5),
             fields={18: 200, 19: 1})
    return s, 1280 * 1024


def texture_texels(w, h):
    """Opaque photo-like texels: gradients across and down with a grain that shifts from row to row."""
    across = bytearray()
    for x in range(w):
        across += bytes(((x * 255) // max(w - 1, 1), 0, (x * 37 + (x * x >> 6)) & 255, 255))
    grain = bytes(((i * 7919) >> 4) & 63 for i in range(w + 64))
    out = bytearray()
    for y in range(h):
        row = bytearray(across)
        row[1::4] = bytes(min(255, (y * 200) // max(h - 1, 1) + g) for g in grain[y % 64:y % 64 + w])
        out += row
    return bytes(out)


def textured(frame, rect, tex, wrap=0, tile=(0, 0, 0, 0)):
    """A textured rect over the frame; its empty frame carries the same texture (reading it is not
    drawing)."""
    texels = texture_texels(tex, tex)
    s = Stream("VSS5", width=frame, height=frame, texture=(tex, tex, texels))
    s.record(kind="textured_rect", rect=rect, color1=(0, 0, 0, 1),
             fields={19: wrap, 22: tex, 23: tex, 12: tile[0], 13: tile[1], 14: tile[2], 15: tile[3]})
    empty = Stream("VSS5", width=frame, height=frame, texture=(tex, tex, texels))
    return s, frame * frame, empty  # the padded box, clamped to the frame: every pixel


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
    "3000 glyph masks 8 x 12, nearest": lambda: text("nearest"),
    "3000 glyph masks 8 x 12, bilinear": lambda: text("bilinear"),
    "3000 glyph masks 8 x 12, rotated": lambda: text("rotated"),
    "full-frame linear gradient": lambda: full_frame_gradient(False),
    "full-frame radial gradient": lambda: full_frame_gradient(True),
    "1000 lines": lines,
    "full-frame soft rounded rect (softness 200)": soft_rounded_rect,
    "large soft box shadow (1024 x 768, sigma 24)": large_soft_shadow,
    "page of 200 card shadows": card_shadows,
    "full-frame 1:1 bilinear texture, 2048 x 2048": lambda: textured(2048, (0, 0, 2048, 2048), 2048),
    "the same half a pixel off the texel centres": lambda: textured(2048, (0.5, 0.5, 2048, 2048), 2048),
    "2x upscaled 2048 x 2048 texture, bilinear": lambda: textured(4096, (0, 0, 4096, 4096), 2048),
    "64 x 64 tile repeated over 4096 x 4096": lambda: textured(4096, (0, 0, 4096, 4096), 64, 3, (0, 0, 64, 64)),
    "frosted panel, blur radius 4": lambda: frosted_panel(4, False),
    "frosted panel, blur radius 40": lambda: frosted_panel(40, False),
    "frosted panel, blur radius 4, tinted": lambda: frosted_panel(4, True),
    "frosted panel, blur radius 40, tinted": lambda: frosted_panel(40, True),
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
