#!/usr/bin/env python3
"""Byte-identity guard: renders a fixed corpus of streams (rounded rectangles with every border, radius,
slant and softness variant, vertical gradients, triangles, clip regions, translucent overlaps, frames
cut by records outside them, layers and banded replays, legacy and both stream families) through
every Linux program of a build and compares the sha256 of each output with the saved hashes in
check_identical.json. Runs in ctest as bench.check_identical.

    python3 bench/check_identical.py [--build DIR] [--only TEXT]   # compare with the saved hashes
    python3 bench/check_identical.py --list                        # the streams by section
    python3 bench/check_identical.py --add NAME...                 # save the hashes of new streams
    python3 bench/check_identical.py --replace NAME...             # save changed hashes (intended change)
    python3 bench/check_identical.py --record FILE                 # every hash of this build into FILE

Every program of the build (the x86-64 twins and, unless --no-aarch64, the AArch64 images under qemu,
in both profiles; the list the runner reads from the build) must give the same status and bytes for a
stream; a stream marked large-only runs in the large profile only (its frame is too big for the small
one). The saved hashes are those of an earlier build whose outputs were checked: a guard against
unintended changes of the output, not a statement of what is right (the unit and end-to-end tests
check that). The corpus is made of sections, one per record kind or theme (see SECTIONS);
bench/README.md says how to add a stream.
"""
import argparse
import concurrent.futures
import hashlib
import json
import math
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
from runner import Runner  # noqa: E402
from vstream import Bits, Record, Stream  # noqa: E402

DEFAULT_HASHES = os.path.join(ROOT, "bench", "check_identical.json")


class Lcg:
    """A small deterministic generator, so that the corpus never depends on the Python version."""

    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFFFFFFFFFF

    def u(self):
        self.s = (self.s * 6364136223846793005 + 1442695040888963407) & 0xFFFFFFFFFFFFFFFF
        return (self.s >> 11) / float(1 << 53)

    def uniform(self, a, b):
        return a + (b - a) * self.u()

    def pick(self, seq):
        return seq[int(self.u() * len(seq)) % len(seq)]

    def color(self, alpha=None):
        a = self.pick((0.0, 0.2, 0.5, 0.73, 0.999, 1.0)) if alpha is None else alpha
        return (a * self.u(), a * self.u(), a * self.u(), a)


def rr(rect, radii=(0, 0, 0, 0), c1=(0.5, 0.2, 0.1, 0.6), c2=(0, 0, 0.4, 0.8), fields=None, clip=None,
       kind="rounded_rect"):
    return Record(kind=kind, rect=rect, radii=radii, color1=c1, color2=c2, fields=fields or {}, clip=clip)


def tri(v0, v1, v2, aa, color=(0.2, 0.3, 0.1, 0.7)):
    x0, y0 = min(v0[0], v1[0], v2[0]), min(v0[1], v1[1], v2[1])
    x1, y1 = max(v0[0], v1[0], v2[0]), max(v0[1], v1[1], v2[1])
    return Record(kind="triangle", rect=(x0, y0, x1 - x0, y1 - y0), radii=(v0[0], v0[1], v1[0], v1[1]), color1=color,
                  fields={16: aa, 20: v2[0], 21: v2[1]})


def stream(revision, w, h, records, clear=(0.05, 0.1, 0.2, 1.0)):
    s = Stream(revision, width=w, height=h, clear=None if revision == "legacy" else clear)
    s.add(*records)
    return s.to_bytes()


def random_rects(seed, n, w, h, radii_choices, borders=True, soft=(0, 0.25, 1, 3), extra=None):
    g = Lcg(seed)
    out = []
    for _ in range(n):
        rw, rh = g.uniform(0.3, w * 0.6), g.uniform(0.3, h * 0.6)
        x, y = g.uniform(-w * 0.2, w), g.uniform(-h * 0.2, h)
        radii = tuple(g.pick(radii_choices) for _ in range(4))
        f = {18: g.pick(soft), 19: g.pick((0, 0.5, 1, 2))}
        if borders:
            f[16] = g.pick((0, 0.5, 1, 2, 6))
        if extra:
            f.update(extra(g))
        out.append(rr((x, y, rw, rh), radii, g.color(), g.color(), f))
    return out


def slant(g):
    return {20: g.pick((0.3, -0.4, 1.5, -7, 1e-7)), 22: 0, 23: g.pick((-1, -0.5))}


def per_side(g):
    return {16: g.pick((1, 3)), 20: g.pick((0, 1, 4)), 21: g.pick((0, 2, 0.5)), 22: g.pick((0, 3, 1)),
            23: g.pick((0, 4, 2.5))}


def triangle_fans():
    """A fan of 48 triangles around one centre, hard-edged and antialiased."""
    n = 48
    cx, cy, r = 200.0, 150.0, 140.0
    pts = [(cx + r * math.cos(2 * math.pi * k / n), cy + r * math.sin(2 * math.pi * k / n)) for k in range(n + 1)]
    fan_hard = [tri((cx, cy), a, b, 0, (0.3, 0.2, 0.1, 0.5)) for a, b in zip(pts, pts[1:])]
    fan_aa = [tri((cx, cy), a, b, k % 8, (0.1, 0.2, 0.3, 0.8)) for k, (a, b) in enumerate(zip(pts, pts[1:]))]
    return fan_hard, fan_aa


# The corpus in sections, one per record kind or theme: each is a function add(name, data,
# large_only=False) -> None that adds its streams, registered with @section(title).
SECTIONS = []


def section(title):
    def register(fn):
        SECTIONS.append((title, fn))
        return fn
    return register


@section("rounded rectangles (kind 0)")
def rounded_rects(add):
    add("rr-opaque-borders", stream("VSS1", 300, 200, random_rects(1, 40, 300, 200, (0, 2, 5, 12, 40))))
    add("rr-translucent-overlap", stream("VSS2", 256, 256, random_rects(2, 80, 256, 256, (0, 3, 8), soft=(0, 1))))
    add("rr-smooth-corners", stream("VSS1", 320, 240, random_rects(3, 40, 320, 240, (-2, -6, -15, -60, 4))))
    add("rr-signed-zero-radii", stream("VSS1", 200, 200, random_rects(4, 30, 200, 200, (0.0, -0.0, -3, 3, 1000))))
    add("rr-slant", stream("VSS1", 300, 300, random_rects(5, 40, 300, 300, (0, 4, -4, 10), extra=slant)))
    add("rr-per-side", stream("VSS1", 300, 300, random_rects(6, 40, 300, 300, (0, 3, -5, 12, -0.0), extra=per_side)))
    clipbox = lambda g: {20: g.uniform(-5, 30), 21: g.uniform(-5, 30), 22: -g.uniform(5, 120), 23: g.uniform(5, 120)}
    add("rr-clip-box", stream("VSS1", 256, 256, random_rects(7, 40, 256, 256, (0, 5, -5), extra=clipbox)))
    scale = lambda g: {16: 3, 19: g.pick((0, 1e-7, 0.5, 1, 4))}
    g = Lcg(8)
    recs = []
    for i in range(36):
        a = (0.0, 0.25, 0.998, 0.999, 0.9991, 1.0)[i % 6]
        recs.append(rr((10 + (i % 6) * 48, 10 + (i // 6) * 40, 40, 32), (i % 3 * 4, 6, -(i % 4), 0), g.color(),
                       (0, a * 0.5, a * 0.2, a), {**scale(g), 18: (0, 1, 2)[i % 3]}))
    add("rr-border-alpha-and-pull", stream("VSS1", 300, 250, recs))
    add("rr-soft-edges", stream("VSS1", 256, 256, random_rects(9, 25, 256, 256, (0, 6, -6, 30), soft=(4, 8, 20, 0.5))))
    g = Lcg(10)
    tiny = [rr((g.uniform(0, 60), g.uniform(0, 60), g.uniform(0.01, 2), g.uniform(0.01, 2)), (0.3, 0, 1, -0.2),
               g.color(), g.color(), {16: g.pick((0, 0.3)), 18: g.pick((0, 0.2))}) for _ in range(120)]
    add("rr-tiny", stream("VSS1", 64, 64, tiny))


@section("vertical gradients (kind 4)")
def vertical_gradients(add):
    g = Lcg(11)
    grads = []
    for i in range(30):
        f = {16: g.pick((0, 0, 2, 5)), 18: g.pick((0, 1, 3)), 19: g.pick((0.5, 1))}
        c3 = g.color()
        f.update({20: c3[0], 21: c3[1], 22: c3[2], 23: c3[3]})
        grads.append(rr((g.uniform(-20, 250), g.uniform(-20, 250), g.uniform(0.2, 120), g.pick((0.5, 0.9, 30, 150))),
                        tuple(g.pick((0, 4, -8, 20)) for _ in range(4)), g.color(), g.color(), f, kind=4))
    add("gradient-kind4", stream("VSS3", 300, 300, grads))


@section("triangles (kind 6)")
def triangles(add):
    fan_hard, fan_aa = triangle_fans()
    add("tri-fan-hard", stream("VSS1", 400, 300, fan_hard))
    add("tri-fan-aa", stream("VSS1", 400, 300, fan_aa))
    g = Lcg(12)
    tris = []
    for _ in range(60):
        v = [(g.uniform(-30, 230), g.uniform(-30, 230)) for _ in range(3)]
        if g.u() < 0.15:
            v[2] = v[1]  # degenerate
        tris.append(tri(v[0], v[1], v[2], g.pick(range(8)), g.color(g.pick((0.4, 1.0)))))
    add("tri-random", stream("VSS1", 200, 200, tris))
    add("tri-legacy", stream("legacy", 200, 200, tris[:40] + fan_hard[:10]))
    grid = []
    for j in range(8):
        for i in range(8):
            x, y = 10 + i * 20.0, 10 + j * 15.0
            grid.append(tri((x, y), (x + 20, y), (x, y + 15), 0, (0.5, 0.5, 0.5, 0.5)))
            grid.append(tri((x + 20, y), (x + 20, y + 15), (x, y + 15), 0, (0.5, 0.5, 0.5, 0.5)))
    add("tri-shared-edges-legacy", stream("legacy", 180, 140, grid))


@section("clip regions")
def clip_regions(add):
    def clipped(seed, revision, clips, w=256, h=256):
        g = Lcg(seed)
        recs = []
        for k, cl in enumerate(clips):
            box = (g.uniform(-10, w * 0.5), g.uniform(-10, h * 0.5), g.uniform(20, w * 0.8), g.uniform(20, h * 0.8))
            recs.append(rr(box,
                           tuple(g.pick((0, 5, -5)) for _ in range(4)), g.color(), g.color(),
                           {16: g.pick((0, 2)), 18: g.pick((0, 1))}, clip=cl))
            if k % 3 == 0:
                v = [(g.uniform(0, w), g.uniform(0, h)) for _ in range(3)]
                t = tri(v[0], v[1], v[2], g.pick(range(8)), g.color(0.6))
                t.clip(**cl)
                recs.append(t)
        return stream(revision, w, h, recs)

    add("clip-fractional-edges", clipped(13, "VSS1", [dict(rect=(10.25, 20.75, 200.5, 180.125)),
                                                       dict(rect=(-5, 3.5, 99.9, 300)), dict(rect=(40, 40, 41, 41)),
                                                       dict(rect=(100.5, 0, 100.75, 256))]))
    add("clip-feathers", clipped(14, "VSS1", [dict(rect=(20, 20, 220, 200), feathers=(4, -4, 8, 0)),
                                               dict(rect=(0, 0, 256, 256), feathers=(-16, 16, -2.5, 0.5)),
                                               dict(rect=(60, 10, 180, 250), feathers=(30, 30, -30, -30))]))
    add("clip-offsets-s", clipped(15, "VSS2", [
        dict(rect=(20, 20, 220, 200), feathers=(4, 6, -8, 10), offsets=(51, 0, 128, 255)),
        dict(rect=(5, 5, 250, 250), feathers=(-12, 12, 12, -12), offsets=(1, 100, 200, 254))]))
    add("clip-offsets-i", clipped(16, "VSI1", [
        dict(rect=(20, 20, 220, 200), feathers=(4, 6, -8, 10), offsets=(51, 0, 9, 127)),
        dict(rect=(5, 5, 250, 250), feathers=(-12, 12, 12, -12), offsets=(13, 104, 72, 126))]))
    add("clip-radii", clipped(17, "VSS1", [dict(rect=(20, 20, 220, 200), radius=10.0),
                                            dict(rect=(30, 10, 200, 240), corner_radii=(2.5, 10, 63.5, 0)),
                                            dict(rect=(0, 0, 256, 256), radii_word=0x60000000),
                                            dict(rect=(50, 50, 150, 120), radius=-30.0, feathers=(3, -3, 0, 6)),
                                            dict(rect=(10, 10, 240, 240), radii_word=0x7FC00000),
                                            dict(rect=(60, 60, 200, 200), corner_radii=(-40, -40, -2, -254))]))
    add("clip-inverted-s", clipped(18, "VSS1", [dict(rect=(120, 10, 119.5, 200)), dict(rect=(10, 100, 200, 20)),
                                                 dict(rect=(10, 9.5, 9.75, 200))]))
    add("clip-inverted-i", clipped(19, "VSI2", [dict(rect=(120, 10, 119.5, 200)), dict(rect=(10, 10, 200, 200)),
                                                 dict(rect=(10, 100, 200, 20))]))



@section("frames that cut records, translucent stacks, mixed shapes")
def scenes(add):
    add("partly-outside", stream("VSS1", 160, 120, random_rects(20, 40, 160, 120, (0, 8, -8, 30)) +
                                 [rr((-50, -40, 300, 250), (60, 60, 60, 60), (0.1, 0.1, 0.1, 0.3), (0.2, 0, 0, 0.4),
                                     {16: 4, 18: 1}), rr((150, 110, 500, 500), (5, 5, 5, 5))]))
    stripes = [rr((0, y, 512, 3), c1=(0.1 * (y % 7) / 7, 0.05, 0.3 * (y % 5) / 5, 0.3 + 0.1 * (y % 4)))
               for y in range(0, 384, 4)]
    stripes.append(rr((2, 2, 508, 380), (24, 24, 24, 24), (0.24, 0.12, 0, 0.6), (0, 0, 0.3, 0.6),
                      {16: 6, 18: 1, 19: 1}))
    stripes.append(rr((30, 30, 400, 300), (-20, 10, -0.0, 50), (0.2, 0.2, 0.2, 0.2), (0.1, 0.1, 0, 0.5),
                      {16: 2, 18: 0.25}))
    add("translucent-over-stripes", stream("VSS1", 512, 384, stripes, clear=(0.3, 0.02, 0.4, 0.7)))
    gradient_bg = [rr((0, 0, 640, 480), c1=(0.9, 0.1, 0.3, 1.0), fields={20: 0.1, 21: 0.8, 22: 0.2, 23: 1.0}, kind=4),
                   rr((-3, -3, 646, 486), (30, 30, 30, 30), (0.3, 0.1, 0.2, 0.5), (0.4, 0.2, 0, 0.5), {16: 8, 18: 2}),
                   rr((100, 80, 400, 300), (0, 0, 0, 0), (0.0, 0.0, 0.0, 0.0), (0.5, 0.5, 0.5, 0.5), {16: 3})]
    add("translucent-over-gradient", stream("VSS4", 640, 480, gradient_bg, clear=(0, 0, 0, 0)))
    add("clear-only-translucent", stream("VSS1", 300, 300, [rr((0, 0, 300, 300), (0, 0, 0, 0), (0.2, 0.1, 0.05, 0.4))],
                                          clear=(0.6, 0.6, 0.6, 0.6)))
    g = Lcg(21)
    mix = random_rects(21, 40, 400, 400, (0, 4, -4, 20, -0.0), extra=lambda g: g.pick(({}, slant(g), per_side(g))))
    for _ in range(30):
        v = [(g.uniform(-30, 430), g.uniform(-30, 430)) for _ in range(3)]
        mix.append(tri(v[0], v[1], v[2], g.pick(range(8)), g.color()))
    add("mixed", stream("VSS5", 400, 400, mix, clear=(0.01, 0.3, 0.02, 1)))


@section("interior runs of rounded rectangles and gradients")
def interior_runs(add):
    # Interior runs: many rects of every size around the search width, fractional positions, radii of
    # both signs per corner, borders from none to wider than the rect, opaque borders that pull the
    # fill in, softness up to the rect's size, gradients, under plain clips with fractional edges
    # inside the rects and under feathered or rounded clips.
    for seed in (24, 25, 26):
        g = Lcg(seed)
        recs = [rr((0, 0, 300, 200), c1=(0.2, 0.3, 0.1, 0.9), fields={16: 0, 18: 40})]  # a soft, non-uniform background
        for k in range(70):
            w = g.pick((1.5, 6, 7.5, 8, 9, 12.25, 40, 150, 260))
            h = g.pick((0.75, 3, 9, 33.5, 120, 190))
            radii = tuple(g.pick((0, -0.0, 2, 7, 60, -3, -25)) for _ in range(4))
            f = {16: g.pick((0, 0, 1, 2.5, 6, 40)), 18: g.pick((0, 0.5, 1.5, 5, 30)), 19: g.pick((0, 0.5, 1, 3))}
            c2 = g.color(g.pick((0.3, 0.999, 0.9991, 1.0)))
            kind = 4 if k % 5 == 0 else 0
            if kind == 4:
                c3 = g.color()
                f.update({20: c3[0], 21: c3[1], 22: c3[2], 23: c3[3]})
            clip = None
            if k % 3 == 1:
                x0, y0 = g.uniform(-20, 200), g.uniform(-20, 150)
                clip = dict(rect=(x0, y0, x0 + g.uniform(-3, 200), y0 + g.uniform(1, 150)))
            elif k % 3 == 2 and seed != 24:
                x0, y0 = g.uniform(-20, 150), g.uniform(-20, 100)
                clip = dict(rect=(x0, y0, x0 + g.uniform(20, 250), y0 + g.uniform(20, 150)),
                            feathers=(g.pick((0, 3, -5)), 0, g.pick((0, 2)), g.pick((0, -1))))
                if g.u() < 0.5:
                    clip["radius"] = g.pick((4.0, -12.0))
            recs.append(rr((g.uniform(-30, 290), g.uniform(-30, 190), w, h), radii, g.color(), c2, f, clip=clip,
                           kind=kind))
        add("interior-runs-%d" % (seed - 23), stream("VSS1" if seed != 26 else "VSI1", 300, 200, recs,
                                                    clear=(0.4, 0.1, 0.1, 0.5)))



@section("layers")
def layers(add):
    # Drawing into planes (ordinary and additive), nested, over banded replays.
    _, fan_aa = triangle_fans()

    def layer(opacity=1.0, additive=0):
        return Record(kind="begin_layer", color1=(0, 0, 0, opacity), fields={16: additive})

    end = Record(kind="end_layer")
    inner = random_rects(22, 20, 300, 300, (0, 6, -6))
    add("layer-translucent", stream("VSS1", 300, 300, [layer(0.7)] + inner + [end]))
    add("layer-additive", stream("VSS1", 300, 300, [layer(1.0, 1)] + inner + [end] + inner[:5]))
    add("layer-nested", stream("VSS1", 300, 300,
                               [layer(0.9), rr((0, 0, 300, 300), c1=(0.1, 0.1, 0.1, 0.5)), layer(0.6, 1)] +
                               inner[:10] + fan_aa[:12] + [end, end]))
    tall = random_rects(23, 30, 900, 700, (0, 12, -12), soft=(0, 2))
    add("layer-banded", stream("VSS1", 900, 700, [layer(0.8)] + tall + [end] + tall[:5]))


@section("the bench's full-frame scenes (large profile only: 4096 x 4096)")
def bench_scenes(add):
    W = H = 4096
    for name, alpha in (("bench-full-frame-translucent", 0.6), ("bench-full-frame-opaque", 1.0)):
        ch = 0.4 * alpha
        add(name, stream("VSS1", W, H, [rr((2, 2, W - 4, H - 4), (24, 24, 24, 24), (ch, ch * 0.5, 0, alpha),
                                           (0, 0, 0.5 * alpha, alpha), {16: 6, 18: 1, 19: 1})], clear=(0, 0, 0, 0)),
            large_only=True)


def example(name):
    """The stream of examples/<name>.json (its picture was looked at, and its kind's tests check the
    values it draws)."""
    import vstream
    d = vstream.load_description(os.path.join(ROOT, "examples", name + ".json"))
    return vstream.from_description(d).to_bytes()


def examples_section(title, names):
    @section(title)
    def add_examples(add):
        for name in names:
            add("example-" + name, example(name))
    return add_examples


examples_section("mask images (kind 2)", ["masks-glyphs", "masks-rotated-sheet"])
examples_section("gradients and lines (kinds 11, 5)", ["shapes-gradient-sampler", "shapes-line-fan"])
examples_section("box and inset shadows (kinds 1, 3)", ["shadows-cards", "shadows-cutout", "shadows-inset"])
examples_section("textured rectangles (kind 7)", ["textures-photo-wrap-modes", "textures-array-replayed",
                                                  "textures-inverted", "textures-rec2020", "textures-tinted-icon"])
examples_section("backdrop filter (kind 13)", ["backdrop-frosted-panel", "backdrop-tinted", "backdrop-in-layer"])
examples_section("border decorations (kind 10)", ["decorations-dashed-borders", "decorations-underlines"])


def corpus():
    """name -> (stream bytes, large_only, section title)."""
    c = {}
    for title, fn in SECTIONS:
        def add(name, data, large_only=False):
            if name in c:
                raise ValueError("two corpus streams named %s" % name)
            c[name] = (data, large_only, title)
        fn(add)
    return c


def programs(build, aarch64):
    """(name, profile, command) of every Linux renderer of the build (the runner's list: a program the
    build must have made and did not is an error)."""
    return [(p.name, p.profile, p.command) for p in Runner(build).select() if aarch64 or p.arch != "aarch64"]


def run(command, data):
    p = subprocess.run(command, input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return p.returncode, hashlib.sha256(p.stdout).hexdigest(), len(p.stdout), p.stderr


def render_corpus(build, aarch64, names, jobs=8):
    """For the named streams: name -> {"status", "sha256", "bytes"}, and the list of faults (programs
    that disagree, a stream that does not render)."""
    streams = corpus()
    progs = programs(build, aarch64)
    results = {}
    with concurrent.futures.ThreadPoolExecutor(jobs) as ex:
        futures = {}
        for name in names:
            data, large_only, _ = streams[name]
            for prog, profile, cmd in progs:
                if profile == "large" or not large_only:
                    futures[ex.submit(run, cmd, data)] = (name, prog)
        by_name = {}
        for fut in concurrent.futures.as_completed(futures):
            name, prog = futures[fut]
            by_name.setdefault(name, {})[prog] = fut.result()
    bad = []
    for name, runs in sorted(by_name.items()):
        outcomes = {(s, h, n) for s, h, n, _ in runs.values()}
        if len(outcomes) != 1:
            bad.append("%s: programs disagree: %r" % (name, {p: (s, h[:12]) for p, (s, h, n, _) in runs.items()}))
            continue
        s, h, n = outcomes.pop()
        if s != 0:
            bad.append("%s: status %d (corpus streams must render): %r" % (name, s, next(iter(runs.values()))[3][:100]))
            continue
        results[name] = {"status": s, "sha256": h, "bytes": n}
    return results, bad


def save(path, hashes):
    with open(path, "w") as f:
        json.dump(hashes, f, indent=1, sort_keys=True)
        f.write("\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default=os.environ.get("VOSH_BUILD") or os.path.join(ROOT, "build"))
    ap.add_argument("--hashes", default=DEFAULT_HASHES)
    ap.add_argument("--list", action="store_true", help="list the corpus streams by section")
    ap.add_argument("--add", nargs="+", metavar="NAME", help="save the hashes of these new streams")
    ap.add_argument("--replace", nargs="+", metavar="NAME", help="save new hashes for these streams")
    ap.add_argument("--record", metavar="FILE", help="write the hashes of every stream of this build to FILE")
    ap.add_argument("--no-aarch64", action="store_true")
    ap.add_argument("--only", help="check only the streams whose name holds this text")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    args = ap.parse_args()
    streams = corpus()
    if args.list:
        for title, _ in SECTIONS:
            print("%s:" % title)
            for name, (data, large_only, t) in streams.items():
                if t == title:
                    print("  %-36s %9d bytes%s" % (name, len(data), ", large profile only" if large_only else ""))
        return
    with open(args.hashes) as f:
        saved = json.load(f)

    if args.add or args.replace:
        names = args.add or args.replace
        unknown = [n for n in names if n not in streams]
        if unknown:
            raise SystemExit("no corpus stream named " + ", ".join(unknown))
        clash = [n for n in names if (n in saved) != bool(args.replace)]
        if clash:
            raise SystemExit(("already saved (use --replace for an intended change): " if args.add else
                              "no saved hash (use --add): ") + ", ".join(clash))
        results, bad = render_corpus(args.build, not args.no_aarch64, names, args.jobs)
        if bad:
            raise SystemExit("not saved: the build's programs must agree and render every stream:\n" + "\n".join(bad))
        saved.update(results)
        save(args.hashes, saved)
        print("saved the hashes of %s in %s" % (", ".join(sorted(results)), args.hashes))
        return

    if args.record and args.only:
        raise SystemExit("--record writes every stream: leave out --only")
    names = sorted(n for n in streams if not args.only or args.only in n)
    results, bad = render_corpus(args.build, not args.no_aarch64, names, args.jobs)
    if args.record:
        if bad:
            raise SystemExit("not recorded: the build's programs must agree and render every stream")
        save(args.record, results)
        print("recorded %d streams in %s" % (len(results), args.record))
        return
    for b in bad:
        print("FAIL", b)
    for name, r in sorted(results.items()):
        if name not in saved:
            bad.append(name)
            print("FAIL %s: no saved hash (check its output independently, then --add it)" % name)
        elif saved[name] != r:
            bad.append(name)
            print("FAIL %s: output differs from the saved hash" % name)
    stale = sorted(n for n in saved if n not in streams)
    for name in stale:
        bad.append(name)
        print("FAIL %s: a saved hash without a corpus stream" % name)
    print("streams: %d passed, %d failed" % (len(names) - len(bad) + len(stale), len(bad)))
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
