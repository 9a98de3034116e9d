#!/usr/bin/env python3
"""Streams that spend the whole work budget (134,217,728 units) on one kind of work each, and their
times on a native program: the check that a run at the budget's cap stays fast.

    cap_streams.py write OUT_DIR
        writes every stream as OUT_DIR/<name>.vs (large profile), after removing earlier ones.
    cap_streams.py time PROGRAM DIR [--runs N] [--fuzzer FUZZ_TARGET] [--limit SECONDS]
        runs every *.vs file of DIR through PROGRAM (best of N runs, default 3) and prints its status
        and seconds, slowest first; with --fuzzer also the work units it charges (from one run of the
        fuzz target, which prints them). Exits with 1 when a run is slower than --limit (default 5).

Shape records are charged per visited pixel, and width * height * records is at most 67,108,864, so
in the frame shapes can spend half the budget; in a layer whose transform shrinks its content (here
a 16 x 16 frame and a layer scaled by 1/64, whose plane is 1024 x 1024 in its own space) every
record can be charged a whole plane of 1,048,576 pixels, and 126 of them with the plane reach the
cap. Each kind is drawn that way with its most expensive settings, and in the framebuffer of a
1024 x 1024 frame (64 records). Layer blurs, transformed composites and backdrop filters are
charged per pass and per pixel; their streams fill the budget as closely as the limits allow.
"""
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "tools"))

from vstream import Record, Stream  # noqa: E402

CAP = 134217728
PLANE = 1024
SEMI = (0.25, 0.125, 0.0625, 0.5)
SEPIA = [[0.39, 0.77, 0.19, 0, 0.01], [0.35, 0.69, 0.17, 0, 0], [0.27, 0.53, 0.13, 0, 0], [0, 0, 0, 1, 0]]


def atlas_bytes(w, h):
    return bytes(0 if (x % 7) in (0, 6) or (y % 9) == 0 else (x * 53 + y * 31) & 0xFF for y in range(h) for x in range(w))


def texels(w, h):
    return bytes((i * 29 + (i >> 2) * 7) & 0xFF for i in range(4 * w * h))


def heavy_records(side):
    """The most expensive record of each kind over a side x side square, by name."""
    full = (0.0, 0.0, float(side), float(side))
    big = float(side)
    return {
        "rounded_rect_border": Record(kind="rounded_rect", rect=full, radii=(-40, 300, -200, 7), color1=SEMI,
                                      color2=(0.1, 0.2, 0.3, 0.6), fields={16: big * 0.3, 18: big, 19: 0.7}),
        "rounded_rect_sides": Record(kind="rounded_rect", rect=full, radii=(-40, 30, -20, 7), color1=SEMI,
                                     color2=(0.1, 0.2, 0.3, 0.6), fields={16: 5.0, 18: big, 20: 3.0, 21: 40.0,
                                                                          22: 9.0, 23: 100.0}),
        "box_shadow": Record(kind="box_shadow", rect=(big * 0.25, big * 0.25, big * 0.5, big * 0.5),
                             radii=(-30, 60, 20, -10), color1=SEMI, fields={18: big / 6.0}),
        "box_shadow_cutout": Record(kind="box_shadow", rect=(big * 0.25, big * 0.25, big * 0.5, big * 0.5),
                                    radii=(30, 0, 0, -25), color1=SEMI,
                                    fields={18: big / 6.0, 20: 10.0, 21: 10.0, 22: big * 0.3, 23: big * 0.3}),
        "mask_image_turned": Record(kind="mask_image", rect=(big * 0.1, big * 0.1, big * 0.8, big * 0.8), color1=SEMI,
                                    fields={16: 0.3, 19: 2.2, 20: 1.0, 21: 1.0, 22: 60.0, 23: 40.0}),
        "mask_image_bilinear": Record(kind="mask_image", rect=full, color1=SEMI,
                                      fields={19: 0.45454547, 20: 0.5, 21: 0.5, 22: 61.0, 23: 41.0}),
        "inset_shadow": Record(kind="inset_shadow", rect=full, radii=(-50, 80, 30, -20), color1=SEMI,
                               fields={16: -3.0, 18: big / 8.0, 20: 5.0, 21: -7.0}),
        "vertical_gradient": Record(kind="vertical_gradient_rect", rect=full, radii=(-40, 30, -20, 7), color1=SEMI,
                                    color2=(0.1, 0.2, 0.3, 0.6), color3=(0.4, 0.1, 0.2, 0.9),
                                    fields={16: big * 0.3, 18: big}),
        "line_round": Record(kind="line", rect=full, radii=(0.0, 3.0, big, big - 5.0), color1=SEMI,
                             fields={16: big, 18: 1.0}),
        "triangle_aa": Record(kind="triangle", rect=full, radii=(0.0, 0.0, big, 1.0), color1=SEMI,
                              fields={16: 7.0, 20: 1.0, 21: big}),
        "textured_converted": Record(kind="textured_rect", rect=full, radii=(-30, 20, 0, 9), color1=(0.1, 0.2, 0.3, 0.7),
                                     fields={18: float(32 | 64 | 1), 19: 4.0, 12: 3.0, 13: 5.0, 14: 13.0, 15: 7.0,
                                             20: 0.0, 21: 0.0, 22: 16.0, 23: 16.0}),
        "textured_p3_linear": Record(kind="textured_rect", rect=full, color1=(0.1, 0.2, 0.3, 0.7),
                                     fields={18: float(8 | 16 | 64), 19: 1.0, 20: 0.0, 21: 0.0, 22: 16.0, 23: 16.0}),
        "dashed_border": Record(kind="border_decoration", rect=full, radii=(-100, 300, 50, -20), color1=SEMI,
                                color2=(0.1, 0.2, 0.3, 0.6), fields={16: big * 0.45, 18: 4.0, 20: 0.5, 21: 0.25,
                                                                     22: 3.0, 23: 0.0}),
        "wavy_line": Record(kind="border_decoration", rect=(0.0, big * 0.5 - 2.0, big, 4.0), color1=SEMI,
                            fields={16: 3.0, 18: big * 0.5, 20: 7.0, 21: big * 0.5, 22: 1.0, 23: 3.0}),
        "dotted_line": Record(kind="border_decoration", rect=(0.0, big * 0.5 - 2.0, big, 4.0), color1=SEMI,
                              fields={16: big, 18: big * 0.5, 20: 3.0, 21: 1.0, 23: 1.0}),
        "gradient_radial": Record(kind="gradient", rect=full, radii=(-60, 30, -20, 70), color1=SEMI,
                                  color2=(0.1, 0.2, 0.3, 0.6), fields={16: 2.25, 19: 2.75, 18: big, 20: big * 0.4,
                                                                       21: big * 0.6, 22: big * 0.7, 23: big * 0.3}),
        "gradient_linear": Record(kind="gradient", rect=full, radii=(-60, 30, -20, 70), color1=SEMI,
                                  color2=(0.1, 0.2, 0.3, 0.6), fields={16: 0.1, 19: 0.9, 18: big, 20: 0.7 / big,
                                                                       21: 0.3 / big, 23: -0.4}),
    }


def blocks(s):
    s.set_atlas(64, 48, atlas_bytes(64, 48))
    return s


def in_scaled_layer(rec, n=126):
    """n copies of rec over the 1024 x 1024 plane of a layer scaled by 1/64 in a 16 x 16 frame."""
    s = blocks(Stream("VSS5", 16, 16, texture=(16, 16, texels(16, 16))))
    s.add(Record(kind="begin_layer", rect=(0, 0, 16, 16), fields={11: 1.0, 19: 3.0, 12: 1.0 / 64, 15: 1.0 / 64}))
    for _ in range(n):
        s.add(rec.copy())
    s.add(Record(kind="end_layer"))
    return s


def in_frame(rec, n=64):
    """n copies of rec over a 1024 x 1024 frame (the record limit of that frame)."""
    s = blocks(Stream("VSS5", 1024, 1024, texture=(16, 16, texels(16, 16))))
    for _ in range(n):
        s.add(rec.copy())
    return s


def shape(side, color=SEMI):
    return Record(kind="rounded_rect", rect=(0, 0, side, side), radii=(9, 9, 9, 9), color1=color)


def blurred_layers(sigma, n, side):
    """n layers blurred by sigma over a side x side frame, each holding one full-frame shape (the plane,
    grown by the blur, and the blur's scratch share the plane store)."""
    s = Stream("VSS5", side, side)
    for _ in range(n):
        s.add(Record(kind="begin_layer", rect=(0, 0, side, side), fields={11: 0.9, 18: sigma}), shape(side),
              Record(kind="end_layer"))
    return s


def projective_children(n, side=700):
    """n projective layers inside the scaled layer, each holding a side x side shape (the two planes
    share the plane store)."""
    s = Stream("VSS5", 16, 16)
    s.add(Record(kind="begin_layer", rect=(0, 0, 16, 16), fields={11: 1.0, 19: 3.0, 12: 1.0 / 64, 15: 1.0 / 64}))
    for _ in range(n):
        s.add(Record(kind="begin_layer", rect=(0, 0, side, side),
                     fields={11: 0.8, 19: 5.0, 12: 1.0, 13: 0.05, 14: -0.03, 15: 1.0, 8: 1e-5, 9: 2e-5, 10: 1.0}),
              shape(side), Record(kind="end_layer"))
    s.add(Record(kind="end_layer"))
    return s


def backdrops(width, height, radius, matrix, n=1):
    """n backdrop filters over a width x height frame with a shape drawn first."""
    s = Stream("VSS5", width, height)
    s.add(shape(max(width, height)))
    for _ in range(n):
        rec = Record(kind="backdrop_filter", rect=(0, 0, width, height), radii=(9, 9, 9, 9), color1=(0, 0, 0, 1),
                     fields={16: radius, 19: 1.0}, color_matrix=SEPIA if matrix else None)
        s.add(rec)
    return s


def streams():
    out = {}
    for name, rec in heavy_records(PLANE).items():
        out["plane-%s" % name] = in_scaled_layer(rec)
        out["frame-%s" % name] = in_frame(rec)
    # The most layers whose charges stay within the cap, at the largest frame whose plane fits.
    for sigma, side, n in ((0.5, 718, 19), (1.0, 718, 12), (2.9, 706, 5), (16.0, 910, 13), (64.0, 632, 15)):
        out["blur-%g-x%d" % (sigma, n)] = blurred_layers(sigma, n, side)
    out["projective-children"] = projective_children(90)
    # Backdrop filters over the whole frame: one over a wide region, and as many as the budget allows
    # over smaller frames (every pixel through the colour matrix or not).
    for width, height, radius, n in ((4096, 2000, 30.0, 1), (1024, 1024, 30.0, 15), (256, 256, 5.0, 251),
                                     (64, 64, 0.0, 3846)):
        for matrix in (False, True):
            out["backdrop-%dx%d-x%d%s" % (width, height, n, "-matrix" if matrix else "")] = \
                backdrops(width, height, radius, matrix, n)
    return out


def write(out):
    os.makedirs(out, exist_ok=True)
    for f in os.listdir(out):
        if f.endswith(".vs"):
            os.remove(os.path.join(out, f))
    all_streams = streams()
    for name, s in all_streams.items():
        with open(os.path.join(out, name + ".vs"), "wb") as f:
            f.write(s.to_bytes())
    print("%d streams in %s" % (len(all_streams), out))


def units(fuzzer, path):
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    p = subprocess.run([fuzzer, path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    m = re.search(r"most work (\d+) units", p.stdout.decode("utf-8", "replace"))
    return int(m.group(1)) if m else -1


def time_all(program, directory, runs, fuzzer, limit):
    rows = []
    for name in sorted(os.listdir(directory)):
        if not name.endswith(".vs"):
            continue
        path = os.path.join(directory, name)
        best, status = None, None
        for _ in range(runs):
            with open(path, "rb") as f:
                t = time.perf_counter()
                p = subprocess.run([program], stdin=f, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                dt = time.perf_counter() - t
            status = p.returncode
            best = dt if best is None else min(best, dt)
        rows.append((best, name, status, units(fuzzer, path) if fuzzer else None))
    rows.sort(reverse=True)
    for best, name, status, work in rows:
        extra = "" if work is None else "  %11d units (%.1f%% of the cap)" % (work, 100.0 * work / CAP)
        print("%8.3f s  status %3d  %s%s" % (best, status, name, extra))
    return 1 if rows and rows[0][0] > limit else 0


def main(argv):
    if len(argv) == 3 and argv[1] == "write":
        write(argv[2])
        return 0
    if len(argv) >= 4 and argv[1] == "time":
        args = argv[4:]
        runs, fuzzer, limit = 3, None, 5.0
        while args:
            key, value = args[0], args[1]
            args = args[2:]
            if key == "--runs":
                runs = int(value)
            elif key == "--fuzzer":
                fuzzer = value
            elif key == "--limit":
                limit = float(value)
        return time_all(argv[2], argv[3], runs, fuzzer, limit)
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
