#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets: streams built with tools/vstream.py.

    make_corpus.py OUT_DIR

The seeds cover every revision (each also with one record of every kind it can draw, on the frame and
in banded, blurred and turned layers), every record kind with valid and invalid fields, clip blocks, layers
of every mode (nested, unclosed, blurred, additive, masked, transformed), colour-matrix payloads, the
mask atlas and every form of the texture block, and cut or padded streams. Frames are small, so that
a run takes little time and the fuzzer mutates what matters; a few seeds reach band boundaries and
the stream limits. OUT_DIR is emptied of earlier seeds first.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "tools"))

from vstream import Bits, Record, Stream  # noqa: E402

NAN = Bits(0x7FC00000)
INF = Bits(0x7F800000)
ABOVE_LIMIT = 1000000.0625
SEMI = (0.25, 0.125, 0.0625, 0.5)
OPAQUE = (0.0, 0.5, 0.25, 1.0)
IDENTITY_MATRIX = [[1, 0, 0, 0, 0], [0, 1, 0, 0, 0], [0, 0, 1, 0, 0], [0, 0, 0, 1, 0]]
SEPIA_MATRIX = [[0.39, 0.77, 0.19, 0, 0.01], [0.35, 0.69, 0.17, 0, 0], [0.27, 0.53, 0.13, 0, 0], [0, 0, 0, 1, 0]]
ALL_REVISIONS = ("legacy", "VSS1", "VSS2", "VSS3", "VSS4", "VSS5", "VSS6", "VSI1", "VSI2", "VSI3", "VSI4", "VSI5")


def gradient_bytes(n, step=37):
    return bytes((i * step) & 0xFF for i in range(n))


def texels(w, h, seed=0):
    return bytes((seed + i * 29 + (i >> 2) * 7) & 0xFF for i in range(4 * w * h))


def stream(revision="VSS5", width=32, height=24, **kw):
    """A stream with a small mask atlas and a translucent clear colour where the revision has them."""
    s = Stream(revision, width, height, **kw)
    if revision != "legacy" and "atlas" not in kw:
        s.set_atlas(8, 8, gradient_bytes(64))
    return s


# -------------------------------------------------------------- one valid record per kind and variant

def kind_records():
    """(name, record, minimum feature level) for valid records of every kind."""
    rr = dict(kind="rounded_rect", rect=(2, 3, 20, 14), radii=(3, -2, 0, 5), color1=SEMI, color2=OPAQUE)
    out = [
        ("rounded_rect_fill", Record(**rr), 1),
        ("rounded_rect_border", Record(fields={16: 2.0, 18: 0.5, 19: 0.75}, **rr), 1),
        ("rounded_rect_sides", Record(fields={16: 1.0, 20: 1.0, 21: 2.0, 22: 0.0, 23: 3.0}, **rr), 1),
        ("rounded_rect_slant", Record(fields={20: 0.3, 22: 0.0, 23: -1.0}, **rr), 1),
        ("rounded_rect_clip_box", Record(fields={20: 4.0, 21: 4.0, 22: -1.0, 23: 10.0}, **rr), 1),
        ("box_shadow", Record(kind="box_shadow", rect=(4, 4, 16, 10), radii=(2, 2, 2, 2), color1=SEMI,
                              fields={18: 3.0}), 1),
        ("box_shadow_cutout", Record(kind="box_shadow", rect=(4, 4, 16, 10), radii=(1, 1, 1, 4), color1=SEMI,
                                     fields={18: 2.0, 20: 2.0, 21: 2.0, 22: 8.0, 23: 5.0}), 1),
        ("box_shadow_clip_box", Record(kind="box_shadow", rect=(4, 4, 16, 10), color1=SEMI,
                                       fields={18: 1.5, 20: 0.0, 21: 0.0, 22: -1.0, 23: 30.0}), 1),
        ("mask_image", Record(kind="mask_image", rect=(1, 1, 16, 16), color1=SEMI,
                              fields={19: 1.0, 20: 0.0, 21: 0.0, 22: 8.0, 23: 8.0}), 1),
        ("mask_image_rotated", Record(kind="mask_image", rect=(3, 2, 12, 9), color1=OPAQUE,
                                      fields={16: 0.7, 19: 2.2, 20: 2.0, 21: 1.0, 22: 0.0, 23: 0.0}), 1),
        ("inset_shadow", Record(kind="inset_shadow", rect=(3, 3, 18, 12), radii=(4, 4, 0, 0), color1=SEMI,
                                fields={16: -1.5, 18: 2.0, 20: 1.0, 21: -2.0}), 1),
        ("box_shadow_hard", Record(kind="box_shadow", rect=(2.5, 3.25, 27, 15), radii=(-3, 40, 0, 1.5), color1=OPAQUE,
                                   fields={18: 0.0}), 1),
        ("box_shadow_wide", Record(kind="box_shadow", rect=(-20, 6, 70, 12), radii=(5, 5, 5, 5), color1=SEMI,
                                   fields={18: 0.75}), 1),
        ("box_shadow_cutout_smooth", Record(kind="box_shadow", rect=(3, 3, 24, 16), radii=(6, 0, 0, -5), color1=SEMI,
                                            fields={18: 1.0, 20: 3.0, 21: 2.0, 22: 18.0, 23: 12.0}), 1),
        ("inset_shadow_sharp", Record(kind="inset_shadow", rect=(2.25, 1.75, 26, 18), radii=(0, 5, -6, 0),
                                      color1=OPAQUE, fields={16: 3.0, 18: 0.0, 20: -1.25, 21: 0.5}), 1),
        ("inset_shadow_threshold", Record(kind="inset_shadow", rect=(2, 2, 26, 18), radii=(3, 3, 3, 3), color1=SEMI,
                                          fields={16: 2.0, 18: Bits(0x3E99999A)}), 1),
        ("inset_shadow_spread_beyond", Record(kind="inset_shadow", rect=(4, 4, 20, 12), radii=(8, 0, 8, 0),
                                              color1=SEMI, fields={16: 7.0, 18: 0.25}), 1),
        ("vertical_gradient_rect", Record(kind="vertical_gradient_rect", rect=(0, 0, 24, 16), radii=(2, 2, 2, 2),
                                          color1=SEMI, color2=OPAQUE, color3=(0.1, 0.2, 0.3, 0.4),
                                          fields={16: 1.0, 18: 0.5}), 1),
        ("line_butt", Record(kind="line", rect=(0, 0, 32, 24), radii=(2, 3, 28, 20), color1=OPAQUE,
                             fields={16: 1.5}), 1),
        ("line_round", Record(kind="line", rect=(0, 0, 32, 24), radii=(30, 2, 4, 22), color1=SEMI,
                              fields={16: 3.0, 18: 1.0}), 1),
        ("triangle", Record(kind="triangle", rect=(0, 0, 32, 24), radii=(2, 2, 28, 6), color1=SEMI,
                            fields={16: 7.0, 20: 10.0, 21: 22.0}), 0),
        ("triangle_hard", Record(kind="triangle", rect=(0, 0, 0, 0), radii=(1, 20, 30, 1), color1=OPAQUE,
                                 fields={16: 0.0, 20: 15.0, 21: 15.0}), 0),
        ("end_layer_alone", Record(kind="end_layer"), 1),
        ("border_dashed", Record(kind="border_decoration", rect=(2, 2, 26, 18), radii=(3, 3, 3, 3), color1=SEMI,
                                 color2=OPAQUE, fields={16: 2.0, 18: 0.5, 20: 4.0, 21: 2.0, 22: 1.0, 23: 0.0}), 1),
        ("border_dotted", Record(kind="border_decoration", rect=(0, 8, 30, 6), color1=OPAQUE,
                                 fields={16: 2.0, 20: 4.0, 21: 1.0, 22: 0.5, 23: 1.0}), 1),
        ("border_dash_line", Record(kind="border_decoration", rect=(0, 8, 30, 6), color1=SEMI,
                                    fields={16: 1.0, 20: 6.0, 21: 3.0, 22: 0.0, 23: 2.0}), 1),
        ("border_wavy", Record(kind="border_decoration", rect=(0, 6, 30, 10), color1=SEMI,
                               fields={16: 1.5, 20: 8.0, 21: 2.0, 22: 0.25, 23: 3.0}), 1),
        ("gradient_linear", Record(kind="gradient", rect=(0, 0, 32, 24), color1=SEMI, color2=OPAQUE,
                                   fields={16: 0.1, 19: 0.9, 18: 0.5, 20: 1.0, 21: 0.5, 22: 0.0, 23: 0.2}), 1),
        ("gradient_radial", Record(kind="gradient", rect=(0, 0, 32, 24), color1=OPAQUE, color2=SEMI,
                                   fields={16: 0.0, 19: 1.0, 20: 16.0, 21: 12.0, 22: 10.0, 23: 6.0}), 1),
        ("no_op", Record(kind="no_op", rect=(1, 1, 0, 0), color1=SEMI, fields={18: 4.0}), 1),
        ("backdrop", Record(kind="backdrop_filter", rect=(4, 4, 20, 14), radii=(3, 3, 3, 3),
                            color1=(0, 0, 0, 0.8), fields={16: 4.0, 18: 0.0, 19: 1.0}), 5),
        ("backdrop_matrix", Record(kind="backdrop_filter", rect=(2, 2, 24, 18), color1=(0, 0, 0, 1),
                                   fields={16: 8.0, 19: 2.0}, color_matrix=SEPIA_MATRIX), 5),
    ]
    return out


def kind_record(name):
    """A copy of the valid record of kind_records() with this name."""
    for n, rec, _ in kind_records():
        if n == name:
            return rec.copy()
    raise KeyError(name)


def textured_records():
    """Kind-7 records over a 4 x 3 texture: wrap modes, flags, tiles."""
    base = dict(kind="textured_rect", rect=(2, 2, 24, 16), radii=(2, 0, 3, -1), color1=(0.2, 0.1, 0.0, 0.8))
    out = []
    for wrap in range(5):
        for flags in (0, 1, 2, 4, 8 | 16, 32 | 64, 128 | 1 | 4):
            f = {18: float(flags), 19: float(wrap), 20: 1.0, 21: 0.0, 22: 3.0, 23: 3.0,
                 12: 3.0, 13: 1.0, 14: 5.0, 15: 4.0}
            out.append(("wrap%d_flags%d" % (wrap, flags), Record(fields=f, **base)))
    return out


def decoration_records():
    """Kind-10 records: dashed borders with mixed radii, ramps, offsets, patterns from far below a pixel
    to longer than the path (and so fine that their stretch breaks down), zero strokes; dotted, dashed
    and wavy lines at the style boundaries, thin, solid, with periods below 1 and waves cut by the box."""
    def border(rect, radii, f):
        return Record(kind="border_decoration", rect=rect, radii=radii, color1=SEMI, color2=OPAQUE, fields=f)

    def line(rect, f):
        return Record(kind="border_decoration", rect=rect, color1=OPAQUE, fields=f)

    return [
        ("mixed_radii", border((1.5, 2.25, 28, 19), (6, -4, 0, 30), {16: 2.5, 18: 0.75, 20: 3.0, 21: 1.5, 22: -2.0})),
        ("fit_exactly", border((0, 0, 24, 14), (0, 0, 0, 0), {16: 2.0, 20: 10.0, 21: 7.0})),
        ("short_path", border((4, 4, 6, 4), (3, 3, 3, 3), {16: 1.0, 20: 100.0, 21: 100.0, 23: 0.5})),
        ("stroke_wider_than_rect", border((4, 4, 8, 6), (2, 2, 2, 2), {16: 9.0, 20: 1.0, 21: 1.0})),
        ("stroke_zero", border((2, 2, 20, 12), (4, 4, 4, 4), {16: 0.0, 20: 2.0, 21: 2.0})),
        ("tiny_pattern", border((2, 2, 20, 12), (3, 3, 3, 3), {16: 2.0, 18: 1.0, 20: 1e-38, 21: 1e-38})),
        ("subnormal_pattern", border((2, 2, 20, 12), (0, 0, 0, 0), {16: 2.0, 20: Bits(1), 21: Bits(1)})),
        ("huge_offset", border((2, 2, 26, 18), (5, 5, 5, 5), {16: 3.0, 20: 0.25, 21: 1e-3, 22: 1000000.0})),
        ("dotted_boundary", line((0, 6, 30, 8), {16: 0.4, 20: 3.0, 21: 1.0, 23: Bits(0x3F000001)})),
        ("dotted_period_below_1", line((0, 6, 30, 8), {16: 2.0, 20: 0.25, 21: 1.0, 23: 1.4999999})),
        ("dashed_boundary", line((0.5, 6, 29, 8), {16: 1.5, 20: 6.0, 21: 2.5, 22: -3.0, 23: 1.5})),
        ("dashed_solid", line((0, 6, 30.25, 8), {16: 3.0, 20: 4.0, 21: 40.0, 23: 2.4999998})),
        ("dashed_thin", line((0, 6, 30, 8), {16: 0.2, 20: 2.0, 21: 1.0, 23: 2.0})),
        ("wavy_boundary", line((0, 8, 30, 6), {16: 1.0, 20: 10.0, 21: 2.0, 23: 2.5})),
        ("wavy_cut_by_box", line((0, 10, 30, 4), {16: 2.0, 18: 0.5, 20: 12.0, 21: 9.0, 22: 0.5, 23: 3.0})),
        ("wavy_huge", line((-5, 0, 40, 24), {16: 1000000.0, 20: 1000000.0, 21: 1000000.0, 22: -1000000.0,
                                               23: 1000000.0})),
        ("line_thickness_zero", line((0, 6, 30, 8), {16: 0.0, 20: 3.0, 21: 1.0, 23: 3.0})),
    ]


# -------------------------------------------------------------- invalid variants of a record

def invalid_variants(rec, kind):
    """Copies of rec that break one validation rule each."""
    out = []

    def variant(name, **changes):
        r = rec.copy()
        for i, v in changes.get("fields", {}).items():
            r.field(i, v)
        for i, v in changes.get("bits", {}).items():
            r.set_bits(i, v)
        out.append((name, r))

    variant("nan_x", fields={0: NAN})
    variant("inf_radius", fields={5: INF})
    variant("above_limit", fields={13: ABOVE_LIMIT})
    variant("at_limit", fields={1: -1000000.0})
    variant("kind_fraction", fields={17: kind + 0.5})
    variant("kind_14", fields={17: 14.0})
    variant("kind_negative_zero", fields={17: Bits(0x80000000)})
    variant("negative_width", fields={2: -1.0})
    variant("zero_height", fields={3: 0.0})
    variant("negative_field18", fields={18: -0.5})
    variant("negative_field16", fields={16: -1.0})
    variant("colour_above_alpha", fields={8: 0.9, 11: 0.5})
    variant("alpha_above_one", fields={11: 1.5})
    variant("colour2_nan", fields={14: NAN})
    variant("clip_inverted", fields={24: 20.0, 26: 2.0})
    variant("clip_feather_nan", bits={28: 0x7E00})
    variant("clip_feather_inf", bits={29: 0x7C00 << 16})
    variant("clip_offsets", bits={30: 0xFF80337F})
    variant("clip_radii_word", bits={31: 0xFFFFFFFF})
    variant("clip_radius", bits={31: 0x41200000})
    variant("field_bits_max", fields={20: Bits(0x7F7FFFFF)})
    return out


# -------------------------------------------------------------- layers

def layer(mode=0, opacity=1.0, additive=0.0, blur=0.0, rect=(0, 0, 32, 24), fields=None, clip=None):
    f = {11: opacity, 16: additive, 18: blur, 19: float(mode)}
    f.update(fields or {})
    r = Record(kind="begin_layer", rect=rect, fields=f)
    if clip is not None:
        r.clip(**clip)
    return r


def end():
    return Record(kind="end_layer")


def shape(x=2, y=2, w=12, h=10, color=SEMI):
    return Record(kind="rounded_rect", rect=(x, y, w, h), radii=(2, 2, 2, 2), color1=color)


def layer_streams(revision="VSS5", width=32, height=24, only=None):
    angle = math.pi / 7
    layers = {
        "elided": [layer(), shape(), end()],
        "opacity": [layer(opacity=0.5), shape(), shape(8, 6, color=OPAQUE), end()],
        "opacity_zero": [layer(opacity=0.0), layer(opacity=0.5), shape(), end(), end()],
        "additive": [layer(additive=1.0), shape(), shape(6, 4), end()],
        "additive_child": [layer(additive=1.0), layer(), shape(), end(), end()],
        "radial_mask": [layer(fields={4: 16.0, 5: 12.0, 6: 3.0, 7: 10.0}), shape(0, 0, 32, 24), end()],
        "own_rect": [layer(mode=1, rect=(4, 3, 16, 12), fields={4: 1, 5: 2, 6: 3, 7: 4, 20: 1, 21: 0, 22: 2, 23: 0}),
                     shape(0, 0, 32, 24), end()],
        "blur": [layer(blur=2.5), shape(), end()],
        "blur_large_sigma": [layer(blur=64.0), shape(0, 0, 32, 24), end()],
        "blur_tiny_sigma": [layer(blur=0.0005), shape(), end()],
        "rotation": [layer(fields={13: angle, 14: 16.0, 15: 12.0}), shape(), end()],
        "affine": [layer(mode=3, fields={12: 0.8, 13: 0.3, 20: 2.0, 14: -0.2, 15: 1.1, 21: 1.0}), shape(), end()],
        "affine_singular": [layer(mode=3, fields={12: 1.0, 13: 2.0, 20: 0.0, 14: 2.0, 15: 4.0, 21: 0.0}),
                            shape(), end()],
        "projective": [layer(mode=5, opacity=0.9,
                             fields={12: 1.0, 13: 0.1, 20: 0.0, 14: 0.0, 15: 1.0, 21: 0.0, 8: 0.001, 9: 0.002,
                                     10: 1.0}), shape(), end()],
        "projective_behind": [layer(mode=5, fields={12: 1.0, 15: 1.0, 8: -0.1, 9: 0.0, 10: 1.0}), shape(), end()],
        "clip_feathered": [layer(clip=dict(rect=(2, 2, 30, 20), feathers=(2, 0, 1, 3))), shape(), end()],
        "clip_rounded": [layer(clip=dict(rect=(2, 2, 30, 20), corner_radii=(4, 0, 2, 6))), shape(), end()],
        "clip_unaligned": [layer(clip=dict(rect=(10.002, 0, 20, 20))), shape(0, 0, 32, 24), end()],
        "transformed_blurred_nested": [layer(fields={13: 0.3, 14: 8.0, 15: 8.0}), layer(blur=1.5, opacity=0.7),
                                       shape(), end(), shape(10, 10), end()],
        "backdrop_in_layer": [layer(opacity=0.8), shape(0, 0, 32, 24, OPAQUE),
                              Record(kind="backdrop_filter", rect=(4, 4, 20, 14), color1=(0, 0, 0, 1),
                                     fields={16: 3.0, 19: 1.0}, color_matrix=IDENTITY_MATRIX), end()],
        "no_op_widens": [layer(blur=1.0), Record(kind="no_op", rect=(2, 2, 4, 4), fields={18: 6.0}), shape(), end()],
        "two_groups": [layer(opacity=0.5), shape(), end(), shape(10, 8), layer(additive=1.0), shape(), end()],
        "unclosed": [layer(opacity=0.5), shape()],
        "end_at_top": [end(), shape()],
        "nested_16": [layer(opacity=0.9) for _ in range(16)] + [shape()] + [end() for _ in range(16)],
        "nested_17": [layer(opacity=0.9) for _ in range(17)] + [shape()] + [end() for _ in range(17)],
        "nested_elided_16": [layer() for _ in range(16)] + [shape()] + [end() for _ in range(16)],
    }
    out = []
    for name in only or layers:
        records = layers[name]
        s = stream(revision, width, height, clear=(0.0, 0.0, 0.1, 0.2))
        s.add(*records)
        out.append(("layer-%s-%s" % (name, revision), s))
    return out


def every_kind_streams(revision):
    """(where, records) with one valid record of every kind the revision can draw: on the frame, and in
    a banded layer, a blurred layer (level 3 and up) and a turned layer (level 2 and up)."""
    if revision == "legacy":
        return [("frame", [kind_record("triangle"), kind_record("triangle_hard")])]
    level = {"VSS1": 1, "VSS2": 2, "VSS3": 3, "VSS4": 4, "VSS5": 5, "VSS6": 5,
             "VSI1": 2, "VSI2": 3, "VSI3": 4, "VSI4": 5, "VSI5": 5}[revision]
    names = ["rounded_rect_border", "box_shadow_cutout", "mask_image_rotated", "inset_shadow", "vertical_gradient_rect",
             "line_round", "triangle", "border_dashed", "border_wavy", "gradient_radial", "gradient_linear", "no_op"]
    if level == 5:
        names += ["backdrop", "backdrop_matrix"]

    def records():
        out = [kind_record(n) for n in names]
        if level >= 4:
            out.append(Record(kind="textured_rect", rect=(3, 4, 30, 20), radii=(3, 0, 2, 0), color1=(0.2, 0.1, 0.0, 0.8),
                              fields={16: 1.0 if revision in ("VSS6", "VSI5") else 0.0, 18: 1.0, 19: 3.0, 20: 1.0,
                                      21: 0.0, 22: 3.0, 23: 3.0, 12: 2.0, 13: 1.0, 14: 7.0, 15: 5.0}))
        return out

    out = [("frame", records()), ("layer", [layer(opacity=0.6, rect=(0, 0, 48, 32))] + records() + [end()])]
    if level >= 3:
        out.append(("blurred-layer", [layer(blur=1.5, rect=(0, 0, 48, 32))] + records() + [end()]))
    if level >= 2:
        out.append(("turned-layer", [layer(fields={13: 0.4, 14: 24.0, 15: 16.0})] + records() + [end()]))
    return out


# -------------------------------------------------------------- the corpus

def corpus():
    seeds = []

    def add(name, s):
        seeds.append((name, s.to_bytes() if isinstance(s, Stream) else bytes(s)))

    # Headers: every revision, empty and with one record, limits.
    for rev in ALL_REVISIONS:
        add("rev-%s-empty" % rev, stream(rev, 5, 3))
        s = stream(rev, 16, 12) if rev != "legacy" else Stream("legacy", 16, 12)
        if rev == "legacy":
            s.record(kind="triangle", rect=(0, 0, 16, 12), radii=(1, 1, 15, 3), color1=SEMI,
                     fields={16: 3.0, 20: 6.0, 21: 11.0})
        else:
            s.set_clear(0.1, 0.05, 0.0, 0.3)
            s.record(kind="rounded_rect", rect=(1, 1, 12, 8), radii=(2, 2, 2, 2), color1=SEMI)
        add("rev-%s-one-record" % rev, s)
    add("header-short", b"\x01" * 11)
    add("header-empty", b"")
    add("header-width-4096", Stream("legacy", 4096, 1))
    add("header-width-4097", Stream("legacy", 4097, 1))
    add("header-side-1024", Stream("legacy", 1024, 1024))
    add("header-product-limit", Stream("legacy", 4096, 4096, count=4))
    add("header-product-over", Stream("legacy", 4096, 4096, count=5))
    add("header-count-huge", Stream("legacy", 1, 1, count=0xFFFFFFFF))
    add("header-count-more-than-present", Stream("legacy", 4, 4, count=2))
    add("header-trailing-byte", Stream("legacy", 4, 4).append(b"\x00"))
    add("header-vss7", b"VSS7" + bytes(8))
    add("header-magic-width-zero", Stream("VSS1", 0, 4))
    add("header-extension-cut", Stream("VSS2", 4, 4).truncate(20))

    # Extension: atlas sizes and clear colours.
    add("atlas-1x1", Stream("VSS1", 4, 4, atlas=(1, 1, b"\x80")))
    add("atlas-2048-wide", Stream("VSS1", 4, 4, atlas=(2048, 1, gradient_bytes(2048))))
    add("atlas-2049", Stream("VSS1", 4, 4).ext_word(1, 2049))
    add("atlas-zero", Stream("VSS1", 4, 4).ext_word(2, 0))
    add("atlas-cut", Stream("VSS1", 4, 4, atlas=(16, 16, gradient_bytes(256))).truncate(12 + 28 + 100))
    for name, clear in (("black", (0, 0, 0, 1)), ("faint", (0, 0, 0, 0.001)), ("above_alpha", (0.5, 0.5, 0.5, 0.4)),
                        ("nan", (NAN, 0, 0, 1)), ("negative_zero", (Bits(0x80000000), 0, 0, 0.5))):
        add("clear-%s" % name, Stream("VSS1", 8, 6, clear=clear))

    # Texture blocks.
    add("texture-vss4-single", Stream("VSS4", 8, 8, texture=(4, 3, texels(4, 3))))
    add("texture-vss4-zero", Stream("VSS4", 8, 8, texture=(0, 0, b"")))
    add("texture-vss5-none", Stream("VSS5", 8, 8, texture="none"))
    add("texture-vss5-2049", Stream("VSS5", 8, 8, texture=(2049, 1, bytes(4 * 2049))))
    add("texture-vss5-zero-width", Stream("VSS5", 8, 8, texture=(0, 1, b"", False)))
    add("texture-cut", Stream("VSI3", 8, 8, texture=(8, 8, texels(8, 8))).truncate(12 + 28 + 1 + 8 + 100))
    arr = Stream("VSS6", 8, 8)
    for i, (w, h) in enumerate(((4, 3), (1, 1), (2, 5))):
        arr.add_texture(w, h, texels(w, h, i))
    add("texture-array-three", arr)
    add("texture-array-count-0", Stream("VSS6", 8, 8).set_texture_count(0))
    add("texture-array-count-11", Stream("VSI5", 8, 8).set_texture_count(11))
    add("texture-array-count-5", Stream("VSI5", 8, 8, textures=[(1, 1)] * 5))
    add("texture-array-zero-size", Stream("VSS6", 8, 8, textures=[(1, 1), (0, 0, b"")]))
    add("texture-array-claims-more", Stream("VSS6", 8, 8, textures=[(2, 2, texels(2, 2))]).set_texture_count(3))

    # Every kind, valid, in a level-5 stream of each family, and in the lowest level that allows it.
    for name, rec, level in kind_records():
        for rev in ("VSS5", "VSI4"):
            s = stream(rev, 32, 24, clear=(0.0, 0.05, 0.1, 0.3))
            s.add(rec.copy())
            add("kind-%s-%s" % (name, rev), s)
        low = {0: "legacy", 1: "VSS1", 5: "VSS5"}[level]
        if low != "VSS5":
            s = stream(low, 32, 24) if low != "legacy" else Stream("legacy", 32, 24)
            s.add(rec.copy())
            add("kind-%s-%s" % (name, low), s)
    # Every revision with one valid record of each kind it can draw, on the frame and in layers (banded,
    # blurred and turned where the level has them).
    for rev in ALL_REVISIONS:
        for where, records in every_kind_streams(rev):
            s = Stream("legacy", 48, 32) if rev == "legacy" else stream(rev, 48, 32, clear=(0.0, 0.05, 0.1, 0.3))
            if rev in ("VSS4", "VSS5", "VSI3", "VSI4"):
                s.set_texture(4, 3, texels(4, 3))
            elif rev in ("VSS6", "VSI5"):
                s.add_texture(2, 2, texels(2, 2, 5))
                s.add_texture(4, 3, texels(4, 3))
            s.add(*records)
            add("every-kind-%s-%s" % (where, rev), s)
    # Kind 13 below level 5, kind 2 without an atlas, a non-triangle in a legacy stream, legacy clip bytes.
    add("kind-backdrop-level-4", stream("VSS4").add(kind_record("backdrop")))
    add("kind-mask-legacy", Stream("legacy", 16, 16).add(kind_record("mask_image")))
    add("kind-triangle-legacy-clip-bytes",
        Stream("legacy", 16, 16).add(Record(kind="triangle", rect=(0, 0, 16, 16), radii=(1, 1, 14, 2), color1=SEMI,
                                            fields={20: 5.0, 21: 14.0}, bits={30: 1})))
    # Invalid variants of one record per kind.
    for name, rec, level in kind_records():
        if name not in ("rounded_rect_border", "box_shadow_cutout", "mask_image_rotated", "inset_shadow",
                        "vertical_gradient_rect", "line_round", "triangle", "border_dashed", "border_wavy",
                        "gradient_radial", "no_op", "backdrop_matrix", "end_layer_alone"):
            continue
        kind = int(rec.get_float(17))
        for vname, v in invalid_variants(rec, kind):
            s = stream("VSS5", 32, 24)
            s.add(v, shape())
            add("invalid-%s-%s" % (name, vname), s)
    # Kind-specific rules.
    specific = [
        ("box_shadow_cutout_zero_h", Record(kind="box_shadow", rect=(4, 4, 16, 10), color1=SEMI,
                                            fields={22: 8.0, 23: 0.0})),
        ("mask_exponent_zero", Record(kind="mask_image", rect=(1, 1, 8, 8), color1=SEMI, fields={19: 0.0})),
        ("mask_source_negative", Record(kind="mask_image", rect=(1, 1, 8, 8), color1=SEMI, fields={19: 1.0, 21: -1.0})),
        ("mask_source_outside", Record(kind="mask_image", rect=(1, 1, 8, 8), color1=SEMI,
                                       fields={19: 1.0, 20: 100.0, 21: 7.0, 22: 50.0, 23: 50.0})),
        ("vgrad_colour3_bad", Record(kind="vertical_gradient_rect", rect=(0, 0, 8, 8), color1=SEMI,
                                     color3=(0.9, 0, 0, 0.5))),
        ("triangle_aa_8", Record(kind="triangle", rect=(0, 0, 8, 8), radii=(0, 0, 8, 0), color1=SEMI,
                                 fields={16: 8.0, 21: 8.0})),
        ("triangle_aa_fraction", Record(kind="triangle", rect=(0, 0, 8, 8), radii=(0, 0, 8, 0), color1=SEMI,
                                        fields={16: 2.5, 21: 8.0})),
        ("triangle_degenerate", Record(kind="triangle", rect=(0, 0, 8, 8), radii=(1, 1, 1, 1), color1=SEMI,
                                       fields={16: 7.0, 20: 1.0, 21: 1.0})),
        ("border_dash_zero", Record(kind="border_decoration", rect=(0, 0, 8, 8), color1=SEMI, fields={20: 0.0, 21: 1.0})),
        ("border_tiny_period", Record(kind="border_decoration", rect=(0, 0, 32, 24), color1=SEMI,
                                      fields={16: 0.01, 20: 1e-6, 21: 1e-6, 23: 3.0})),
        ("gradient_radius_zero_h", Record(kind="gradient", rect=(0, 0, 8, 8), color1=SEMI, fields={22: 3.0, 23: 0.0})),
        ("gradient_negative_radius", Record(kind="gradient", rect=(0, 0, 8, 8), color1=SEMI, fields={22: -3.0})),
        ("gradient_equal_stops", Record(kind="gradient", rect=(0, 0, 16, 8), color1=SEMI, color2=OPAQUE,
                                        fields={16: 0.5, 19: 0.5, 20: 1.0})),
        ("gradient_marked_stops", Record(kind="gradient", rect=(1, 1, 30, 20), radii=(4, -3, 0, 2), color1=SEMI,
                                         color2=OPAQUE, fields={16: 2.25, 19: 2.75, 20: 0.03125, 21: 0.02})),
        ("gradient_reversed_stops", Record(kind="gradient", rect=(0, 0, 32, 24), color1=OPAQUE, color2=SEMI,
                                           fields={16: 0.7, 19: 0.3, 20: 0.0, 21: 0.04, 18: 2.0})),
        ("gradient_slanted", Record(kind="gradient", rect=(2, 2, 28, 20), radii=(3, 3, 3, 3), color1=SEMI,
                                    color2=OPAQUE, fields={16: 0.0, 19: 1.0, 20: 0.05, 21: -0.01, 23: -0.7})),
        ("gradient_radial_tiny", Record(kind="gradient", rect=(0, 0, 32, 24), color1=SEMI, color2=OPAQUE,
                                        fields={16: 1.5, 19: 3.0, 20: 16.0, 21: 12.0, 22: 1e-30, 23: 1e-30})),
        ("line_dot", Record(kind="line", rect=(4, 4, 12, 12), radii=(10, 10, 10, 10), color1=SEMI,
                            fields={16: 3.0, 18: 1.0})),
        ("line_zero_butt", Record(kind="line", rect=(4, 4, 12, 12), radii=(10, 10, 10, 10), color1=SEMI,
                                  fields={16: 3.0, 18: 0.5})),
        ("line_shortest", Record(kind="line", rect=(4, 4, 12, 12), radii=(10, 10, 10.0001, 10), color1=OPAQUE,
                                 fields={16: 1.0, 18: 0.0})),
        ("line_thin", Record(kind="line", rect=(0, 0, 32, 24), radii=(1.5, 22.5, 30.5, 1.25), color1=OPAQUE,
                             fields={16: 0.25, 18: 0.50000006})),
        ("line_far", Record(kind="line", rect=(0, 0, 32, 24), radii=(-1000000, -999000, 1000000, 999500),
                            color1=SEMI, fields={16: 2.0, 18: 1.0})),
        ("backdrop_switch_2", Record(kind="backdrop_filter", rect=(0, 0, 8, 8), color1=(0, 0, 0, 1),
                                     fields={18: 2.0, 19: 1.0})),
        ("backdrop_field19_zero", Record(kind="backdrop_filter", rect=(0, 0, 8, 8), color1=(0, 0, 0, 1),
                                         fields={19: 0.0})),
        ("backdrop_payload_inf", Record(kind="backdrop_filter", rect=(0, 0, 8, 8), color1=(0, 0, 0, 1),
                                        fields={18: 1.0, 19: 1.0},
                                        payload=b"\x00\x00\x80\x7f" + bytes(76))),
        ("backdrop_huge_radius", Record(kind="backdrop_filter", rect=(-100, -100, 400, 400), color1=(0, 0, 0, 1),
                                        fields={16: 1000000.0, 19: 1.0})),
        ("huge_shape", Record(kind="rounded_rect", rect=(-1000000, -1000000, 1000000, 1000000), color1=SEMI,
                              radii=(1000000, -1000000, 0, 5))),
        ("huge_softness", Record(kind="rounded_rect", rect=(0, 0, 8, 8), color1=SEMI, fields={18: 1000000.0})),
        ("huge_shadow_sigma", Record(kind="box_shadow", rect=(0, 0, 8, 8), color1=SEMI, fields={18: 1000000.0})),
    ]
    for name, rec in specific:
        s = stream("VSS5", 32, 24)
        s.add(rec, shape())
        add("rule-%s" % name, s)
    s = stream("VSS5", 32, 24)
    s.add(Record(kind="backdrop_filter", rect=(0, 0, 8, 8), color1=(0, 0, 0, 1), fields={18: 1.0, 19: 1.0},
                 color_matrix=IDENTITY_MATRIX))
    add("payload-cut", s.truncate(-40))

    # Mask images over atlases of several sizes: 1:1 copies, scaled and turned sources, exponents,
    # fractional origins, and source rects reaching past the atlas edges and far beyond them.
    glyphs = bytes(0 if (i % 7) in (0, 6) else (i * 53) & 0xFF for i in range(64 * 64))
    atlases = {"1x1": (1, 1, b"\xff"), "3x2": (3, 2, glyphs[:6]), "8x12": (8, 12, glyphs[:96]),
               "37x5": (37, 5, glyphs[:185]), "64x64": (64, 64, glyphs), "2048x1": (2048, 1, gradient_bytes(2048)),
               "1x512": (1, 512, gradient_bytes(512, 11))}
    masks = {
        "copy": dict(rect=(2, 3, 8, 12), fields={19: 1.0}),
        "copy_bilinear": dict(rect=(2, 3, 8, 12), fields={19: 1.0, 22: 8.0, 23: 12.0}),
        "upscale": dict(rect=(0.5, 1.25, 24, 18), fields={19: 2.2, 20: 1.0, 21: 1.0, 22: 6.0, 23: 5.0}),
        "downscale": dict(rect=(1, 1, 10, 7), fields={19: 0.45454547, 22: 30.0, 23: 21.0}),
        "turned": dict(rect=(4, 2, 16, 20), fields={16: 1.57079637, 19: 1.0, 20: 2.0, 22: 8.0, 23: 12.0}),
        "turned_native_size": dict(rect=(6, 4, 9, 13), fields={16: -0.4, 19: 2.0, 23: 7.0}),
        "past_right_edge": dict(rect=(0, 0, 30, 20), fields={19: 1.0, 20: 30.0, 21: 0.0, 22: 40.0, 23: 4.0}),
        "past_bottom_edge": dict(rect=(0, 0, 12, 24), fields={19: 0.5, 20: 0.5, 21: 3.0}),
        "far": dict(rect=(0, 0, 32, 24), fields={16: 0.2, 19: 1.0, 20: 999999.5, 21: 1000000.0, 22: 1000000.0,
                                                    23: 1000000.0}),
        "huge_source": dict(rect=(0, 0, 32, 24), fields={19: 1.0, 22: 1000000.0, 23: 3.0}),
    }
    for ai, (aname, atlas) in enumerate(atlases.items()):
        for mi, (mname, m) in enumerate(masks.items()):
            s = Stream("VSS1" if (ai * len(masks) + mi) % 2 else "VSI1", 32, 24, atlas=atlas)
            s.record(kind="mask_image", color1=SEMI if "turned" in mname else OPAQUE, **m)
            add("mask-%s-%s" % (aname, mname), s)
    s = stream("VSS5", 1024, 130, atlas=atlases["8x12"])
    s.add(layer(opacity=0.5, rect=(0, 0, 1024, 130)),
          Record(kind="mask_image", rect=(500, 58, 8, 12), color1=SEMI, fields={16: 0.6, 19: 1.0}),
          Record(kind="mask_image", rect=(100, 60, 40, 60), color1=OPAQUE, fields={19: 1.0, 22: 8.0, 23: 12.0}), end())
    add("mask-banded-layer", s)
    s = stream("VSS5", 48, 48, atlas=atlases["8x12"])
    s.add(layer(fields={13: 0.5, 14: 24.0, 15: 24.0}),
          Record(kind="mask_image", rect=(10, 10, 16, 24), color1=SEMI, fields={16: -1.0, 19: 1.0, 22: 8.0, 23: 12.0}),
          end())
    add("mask-rotated-in-rotated-layer", s)

    # Textured rectangles: single texture, array with index, array index out of range, source outside.
    for name, rec in textured_records():
        s = Stream("VSS5", 32, 24, texture=(4, 3, texels(4, 3)))
        s.add(rec)
        add("textured-single-%s" % name, s)
    for index in (0.0, 2.0, 3.0, 1.5):
        s = Stream("VSS6", 32, 24, textures=[(4, 3, texels(4, 3)), (1, 1, b"\xff\x00\x80\xc0"), (5, 5, texels(5, 5))])
        s.record(kind="textured_rect", rect=(0, 0, 20, 20), color1=(0, 0, 0, 1),
                 fields={16: index, 19: 2.0, 20: 0.0, 21: 0.0, 22: 1.0, 23: 1.0, 12: 1.0, 13: 1.0, 14: 3.0, 15: 3.0})
        s.record(kind="textured_rect", rect=(4, 4, 8, 8), color1=(0.5, 0, 0, 1),
                 fields={16: 0.0, 18: 2.0, 20: 0.0, 21: 0.0, 22: 4.0, 23: 3.0})
        add("textured-array-index-%s" % index, s)
    for name, f in (("source_outside", {20: 3.0, 22: 2.0, 23: 1.0}), ("source_zero", {22: 0.0, 23: 1.0}),
                    ("flags_256", {18: 256.0, 22: 1.0, 23: 1.0}), ("wrap_5", {19: 5.0, 22: 1.0, 23: 1.0}),
                    ("tile_zero", {19: 3.0, 14: 0.0, 15: 2.0, 22: 1.0, 23: 1.0}),
                    ("tile_tiny", {19: 4.0, 12: -1000000.0, 14: 1e-6, 15: 1e-6, 22: 4.0, 23: 3.0}),
                    ("source_fraction", {20: 0.5, 22: 1.0, 23: 1.0})):
        s = Stream("VSS5", 32, 24, texture=(4, 3, texels(4, 3)))
        s.record(kind="textured_rect", rect=(1, 1, 20, 20), color1=(0, 0, 0, 1), fields=f)
        add("textured-%s" % name, s)
    s = Stream("VSS5", 32, 24, texture="none")
    s.record(kind="textured_rect", rect=(1, 1, 20, 20), color1=(0, 0, 0, 1), fields={22: 1.0, 23: 1.0})
    add("textured-no-texture", s)
    s = Stream("VSS6", 32, 24, textures=[(2, 2, texels(2, 2))])
    s.add(layer(opacity=0.5))
    s.record(kind="textured_rect", rect=(0, 0, 16, 16), color1=(0, 0, 0, 1), fields={22: 2.0, 23: 2.0})
    s.add(end())
    add("textured-array-in-layer", s)
    # Coordinates beyond 2147483520: a destination far narrower than its source (the run fails), the
    # same clipped away (nothing drawn), a tile so low that rows away from its origin fail while drawing,
    # and a tile far off whose coordinates are reduced by the period.
    narrow = dict(rect=(5, 2, 4e-8, 12), color1=(0, 0, 0, 1), fields={22: 256.0, 23: 1.0})
    for name, clip in (("fails", None), ("fails-clipped", dict(rect=(10, 0, 20, 24)))):
        s = Stream("VSS5", 32, 24, texture=(256, 1, texels(256, 1)))
        s.record(kind="textured_rect", rect=(1, 1, 8, 8), color1=SEMI, fields={22: 4.0, 23: 1.0})
        s.record(clip=clip, kind="textured_rect", **narrow)
        add("textured-narrow-%s" % name, s)
    for name, f in (("mid-draw", {19: 3.0, 12: 0.0, 13: 4.0, 14: 6.0, 15: 1e-19}),
                    ("far-tile", {19: 4.0, 12: -900000.0, 13: 999999.0, 14: 0.75, 15: 0.5}),
                    ("clamped-tiny-tile", {19: 2.0, 12: 16.0, 13: 12.0, 14: 1e-40, 15: 1e-7})):
        f.update({18: 0.0, 20: 0.0, 21: 0.0, 22: 4.0, 23: 3.0})
        s = Stream("VSS5", 32, 24, texture=(4, 3, texels(4, 3)))
        s.record(kind="textured_rect", rect=(0, 0, 32, 24), radii=(4, 4, -4, 0), color1=OPAQUE, fields=f)
        add("textured-%s" % name, s)
    # 1:1 at texel centres, bilinear and nearest, in the framebuffer and in an additive layer.
    for flags in (0.0, 4.0):
        s = Stream("VSS5", 32, 24, texture=(16, 16, texels(16, 16, 3)))
        s.record(kind="textured_rect", rect=(3, 4, 16, 16), color1=(0, 0, 0, 1),
                 fields={18: flags, 22: 16.0, 23: 16.0})
        s.add(layer(additive=1.0))
        s.record(kind="textured_rect", rect=(10, 2, 16, 16), color1=(0, 0, 0, 0.5),
                 fields={18: flags + 1.0, 22: 16.0, 23: 16.0})
        s.add(end())
        add("textured-one-to-one-flags%d" % flags, s)
    # A texture array in a layer replayed in two bands, its records selecting different textures.
    s = Stream("VSS6", 256, 300, textures=[(4, 3, texels(4, 3)), (2, 2, texels(2, 2, 9)), (3, 5, texels(3, 5, 5))])
    s.add(layer(rect=(0, 0, 256, 300)))
    for k, index in enumerate((2.0, 0.0, 1.0, 2.0)):
        s.record(kind="textured_rect", rect=(k * 60, 10, 64, 280), color1=SEMI,
                 fields={16: index, 18: float(k * 37 % 256), 19: float(k), 12: 3.0, 13: 1.0, 14: 9.0, 15: 7.0,
                         22: 2.0, 23: 2.0})
    s.add(end())
    s.record(kind="textured_rect", rect=(200, 200, 40, 40), color1=OPAQUE, fields={16: 1.0, 22: 2.0, 23: 2.0})
    add("textured-array-banded-replay", s)

    # Border decorations, on the framebuffer and inside a layer.
    for name, rec in decoration_records():
        s = stream("VSS5", 32, 24, clear=(0.2, 0.1, 0.0, 1.0))
        s.add(rec)
        add("decoration-%s" % name, s)
    s = stream("VSS5", 32, 24, clear=(0.2, 0.1, 0.0, 1.0))
    in_layer = ("mixed_radii", "fit_exactly", "short_path", "stroke_wider_than_rect", "stroke_zero", "tiny_pattern",
                "subnormal_pattern", "huge_offset")
    s.add(layer(opacity=0.5), *[rec for name, rec in decoration_records() if name in in_layer], end())
    add("decoration-in-layer", s)

    # Clip blocks on a shape, in both families.
    clips = {
        "feathered": dict(rect=(2, 2, 28, 20), feathers=(3, 1, 0, 2)),
        "negative_feathers": dict(rect=(2, 2, 28, 20), feathers=(-3, -1, 0, -2)),
        "offsets": dict(rect=(2, 2, 28, 20), offsets=(51, 127, 255, 1)),
        "corner_radii": dict(rect=(1, 1, 30, 22), corner_radii=(4, 2.5, 0, 8)),
        "radius": dict(rect=(1, 1, 30, 22), radius=6.0),
        "inverted": dict(rect=(20, 20, 4, 4)),
        "empty": dict(rect=(5, 5, 5, 5)),
        "everything": dict(rect=(0.5, 0.25, 31.5, 23.75), feathers=(1, 2, 3, 4), offsets=(10, 20, 30, 40),
                           corner_radii=(3, 3, 3, 3)),
    }
    for name, c in clips.items():
        for rev in ("VSS5", "VSI4"):
            s = stream(rev, 32, 24)
            s.record(kind="rounded_rect", rect=(0, 0, 32, 24), radii=(4, 4, 4, 4), color1=SEMI, clip=c)
            add("clip-%s-%s" % (name, rev), s)

    # Layers in every revision that has them, and the ones with level-dependent rules.
    for rev in ("VSS5", "VSI4"):
        for name, s in layer_streams(rev):
            add(name, s)
    level_1 = ("elided", "opacity", "opacity_zero", "additive", "additive_child", "radial_mask", "own_rect", "blur")
    for name, s in layer_streams("VSS1", only=level_1):
        add(name, s)
    for rev, fields in (("VSS1", {12: -1.0, 13: 0.0, 14: 0.0, 15: 2.0}), ("VSS1", {12: -1.0, 15: -2.0}),
                        ("VSS2", {12: 1.0}), ("VSS2", {18: 0.1}), ("VSS3", {18: 0.1}),
                        ("VSS5", {16: 0.5}), ("VSS5", {19: 2.0}), ("VSS5", {19: 4.0}),
                        ("VSS5", {19: 1.0, 20: 65536.0}), ("VSS5", {19: 1.0, 5: 1.5}), ("VSS5", {6: 4.0, 7: 2.0})):
        s = stream(rev, 16, 16)
        s.add(layer(fields=fields), shape(), end())
        add("layer-rule-%s-%s" % (rev, "-".join("%d_%g" % kv for kv in sorted(fields.items()))), s)

    # Bands and bigger frames: a wide frame replays a layer in several bands; whole-frame replays.
    s = stream("VSS5", 1024, 200, clear=(0, 0, 0, 1))
    s.add(layer(opacity=0.5, rect=(0, 0, 1024, 200)), shape(0, 0, 1024, 200), shape(100, 50, 700, 120, OPAQUE), end())
    add("band-wide-layer", s)
    s = stream("VSS5", 300, 300)
    s.add(layer(blur=3.0), shape(10, 10, 280, 280), end())
    add("whole-frame-blur", s)
    s = stream("VSS5", 64, 64)
    s.add(layer(fields={13: 1.0, 14: 32.0, 15: 32.0}), shape(0, 0, 64, 64),
          Record(kind="backdrop_filter", rect=(8, 8, 48, 48), color1=(0, 0, 0, 1), fields={16: 6.0, 19: 1.0}), end())
    add("whole-frame-rotated-backdrop", s)
    # Backdrop filters: in an additive plane, two in a group with their own payloads and one outside,
    # across the frame's edges under a feathered rounded clip (both families), at depth 6 in a small
    # frame, with opacity 0 and with an inverted (I family: empty) clip.
    s = stream("VSS5", 48, 32)
    s.add(layer(additive=1.0, rect=(0, 0, 48, 32)), shape(0, 0, 48, 32, OPAQUE), shape(10, 6, 20, 20),
          Record(kind="backdrop_filter", rect=(4, 2, 36, 26), radii=(6, -4, 0, 2), color1=(0, 0, 0, 0.6),
                 fields={16: 5.0, 19: 1.0}), end())
    add("backdrop-additive-plane", s)
    s = stream("VSS5", 48, 32)
    s.add(shape(0, 0, 48, 32, OPAQUE), layer(opacity=0.7, rect=(0, 0, 48, 32)), shape(6, 4, 30, 20),
          Record(kind="backdrop_filter", rect=(0, 0, 20, 32), color1=(0, 0, 0, 1), fields={16: 2.0, 19: 1.0},
                 color_matrix=SEPIA_MATRIX),
          Record(kind="backdrop_filter", rect=(24, 0, 20, 32), color1=(0, 0, 0, 1), fields={16: 12.0, 19: 1.0},
                 color_matrix=IDENTITY_MATRIX), end(),
          Record(kind="backdrop_filter", rect=(10, 10, 30, 12), color1=(0, 0, 0, 1), fields={16: 0.0, 19: 1.0},
                 color_matrix=[[0, 0, 0, 0, 1], [0] * 5, [0] * 5, [0, 0, 0, 0, 1]]))
    add("backdrop-two-in-group", s)
    for rev in ("VSS5", "VSI4"):
        s = stream(rev, 40, 30)
        s.add(shape(0, 0, 40, 30, OPAQUE), shape(5, 5, 10, 30),
              Record(kind="backdrop_filter", rect=(-6.5, -3.25, 30, 40), radii=(-8, 5, -2, 12), color1=(0, 0, 0, 0.9),
                     fields={16: 3.5, 19: 1.0},
                     clip=dict(rect=(-2, 1.5, 36.75, 28), feathers=(3, -2, 0, 1), offsets=(40, 0, 90, 0), radius=5)))
        add("backdrop-edges-%s" % rev, s)
    s = stream("VSS5", 256, 64)
    s.add(shape(0, 0, 128, 64, OPAQUE), shape(128, 0, 128, 64),
          Record(kind="backdrop_filter", rect=(0, 0, 256, 64), color1=(0, 0, 0, 1), fields={16: 100.0, 19: 1.0}))
    add("backdrop-depth-6", s)
    s = stream("VSI4", 32, 24)
    s.add(shape(0, 0, 32, 24, OPAQUE),
          Record(kind="backdrop_filter", rect=(2, 2, 20, 20), color1=(0, 0, 0, 0), fields={16: 3.0, 19: 1.0}),
          Record(kind="backdrop_filter", rect=(2, 2, 20, 20), color1=(0, 0, 0, 1), fields={16: 3.0, 19: 1.0},
                 clip=dict(rect=(20, 2, 10, 20))))
    add("backdrop-nothing-to-do", s)
    s = stream("VSS5", 1024, 1024)
    s.add(layer(blur=10.0), shape(0, 0, 1024, 1024), end())
    add("budget-blur-large", s)
    s = Stream("legacy", 4096, 4096, count=4)
    for i in range(4):
        s.record(kind="triangle", rect=(1000 * i, 4000, 16, 16), radii=(1000 * i, 4000, 1000 * i + 16, 4000),
                 color1=SEMI, fields={20: 1000.0 * i, 21: 4016.0})
    add("limit-largest-frame-four-records", s)

    # Cuts and padding of a rich stream.
    s = stream("VSS6", 32, 24)
    s.add_texture(2, 2, texels(2, 2))
    s.add(layer(opacity=0.5), shape(), end(), kind_record("backdrop_matrix"))
    data = s.to_bytes()
    for cut in (1, 12, 40, 41, 60, len(data) - 81, len(data) - 1):
        add("cut-%d" % cut, data[:cut])
    add("padded", data + b"\x00" * 3)
    return seeds


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    for f in os.listdir(out):
        if f.endswith(".vs"):
            os.remove(os.path.join(out, f))
    names = set()
    for name, data in corpus():
        if name in names:
            raise SystemExit("duplicate seed name %s" % name)
        names.add(name)
        with open(os.path.join(out, name + ".vs"), "wb") as f:
            f.write(data)
    print("%d seeds in %s" % (len(names), out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
