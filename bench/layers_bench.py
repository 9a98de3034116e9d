#!/usr/bin/env python3
"""Times transformed and blurred layers on the x86-64 twin (build/bin/render_large), each scene against
an empty frame of the same size run alternately with it, and reports milliseconds over the empty frame
and nanoseconds per frame pixel, from the best and from the median times of the runs.

Every scene is one top-level layer holding a rounded rect over the whole frame, so that its plane
covers the frame: a plain translucent layer (banded) for comparison, a rotated, a projective and
blurred layers (whole-frame replays after the bounds pre-pass). The frames are the largest whose
planes (and, for the blur, plane and scratch) fit the large plane store.

    python3 bench/layers_bench.py [--runs N] [--only NAME] [--build DIR]
"""
import argparse
import os
import statistics
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, HERE)
from scenes import time_against_empty  # noqa: E402
from vstream import Stream  # noqa: E402


def layer_scene(side, layer_fields, revision="VSS3", opacity=0.9):
    s = Stream(revision, width=side, height=side)
    s.record(kind="begin_layer", color1=(0, 0, 0, opacity), fields=layer_fields)
    s.record(kind="rounded_rect", rect=(0, 0, side, side), radii=(40, 40, 40, 40), color1=(0.5, 0.25, 0.1, 0.8),
             fields={18: 0.5})
    s.record(kind="end_layer")
    return s


# The rotated layer's bounds: its own space's clip is the frame turned back, wider than the frame, so
# the plane is the rect's padded box, 1002 x 1002 for a 1000 x 1000 frame (1,004,004 pixels).
SCENES = {
    "plain layer, 1000 x 1000 (banded)": lambda: layer_scene(1000, {}),
    "rotated layer (0.3 rad), 1000 x 1000": lambda: layer_scene(1000, {13: 0.3, 14: 500, 15: 500}),
    "projective layer, 1000 x 1000": lambda: layer_scene(
        1000, {19: 5, 12: 0.9, 13: 0.1, 20: 20, 14: 0, 15: 0.9, 21: 40, 8: 0, 9: 0.0002, 10: 1}),
    "blurred layer sigma 1, 704 x 704": lambda: layer_scene(704, {18: 1.0}),
    "blurred layer sigma 3, 704 x 704": lambda: layer_scene(704, {18: 3.0}),
    "blurred layer sigma 16 (reduced), 900 x 900": lambda: layer_scene(900, {18: 16.0}),
}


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
        scene = make()
        empty = Stream("VSS3", width=scene.width, height=scene.height)
        ts, te = time_against_empty(program, scene, empty, args.runs, tmp)
        pixels = scene.width * scene.height
        best = min(ts) - min(te)
        median = statistics.median(ts) - statistics.median(te)
        print("%-46s %7.1f ms over empty (median %7.1f)  best %6.2f  median %6.2f ns/frame pixel" % (
            name, best * 1e3, median * 1e3, best * 1e9 / pixels, median * 1e9 / pixels))


if __name__ == "__main__":
    main()
