"""Transformed and blurred layers through every program, replayed over the whole frame after the bounds
pre-pass.

Transforms that map pixel centres onto pixel centres (the identity, whole-pixel translations, a
quarter turn about a centre where the float32 cosine of pi/2 is absorbed) sample the layer plane
exactly, so their images equal plain layers drawn at the mapped places, byte for byte. The blur is
checked against a truncated, normalised Gaussian computed here in double; the expected bytes come from
the blend rules (see test_layers), which refuse values close to a rounding boundary.
"""
import math
import unittest

from e2e import Record, Runner, Stream, main
from test_layers import alpha8, srgb8

R = Runner()

WHITE = (1.0, 1.0, 1.0, 1.0)
ORANGE = (0.8, 0.35, 0.05, 0.9)
QUARTER_TURN = 1.57079637  # the float32 nearest pi/2


def layer(opacity=1.0, fields=None, clip=None):
    return Record(kind="begin_layer", color1=(0, 0, 0, opacity), fields=dict(fields or {}), clip=clip)


def end():
    return Record(kind="end_layer")


def rect(x, y, w, h, color, softness=0.0, radius=0.0):
    return Record(kind="rounded_rect", rect=(x, y, w, h), radii=(radius,) * 4, color1=color,
                  fields={18: softness})


def affine(a, b, c, d, e, f):
    return {19: 3, 12: a, 13: b, 20: c, 14: d, 15: e, 21: f}


def projective(rows):
    (a, b, c), (d, e, f), (g, h, i) = rows
    return {19: 5, 12: a, 13: b, 20: c, 14: d, 15: e, 21: f, 8: g, 9: h, 10: i}


def content(dx=0, dy=0):
    """Shapes with soft and rounded edges, moved by (dx, dy)."""
    return [rect(3 + dx, 2 + dy, 9, 6, ORANGE, softness=0.7, radius=2.5),
            rect(6 + dx, 4 + dy, 4, 7, (0.1, 0.3, 0.6, 0.7), radius=1.5)]


def stream(width, height, *records, revision="VSS2", clear=(0, 0, 0, 0)):
    s = Stream(revision, width, height, clear=clear)
    s.add(*records)
    return s.to_bytes()


class Transforms(unittest.TestCase):
    def test_identity_equals_plain(self):
        plain = R.output(stream(24, 16, layer(0.6), *content(), end()))
        self.assertNotEqual(plain, bytes(len(plain)))
        for name, fields in (("affine", affine(1, 0, 0, 0, 1, 0)),
                             ("projective", projective(((1, 0, 0), (0, 1, 0), (0, 0, 1))))):
            with self.subTest(name):
                R.check(stream(24, 16, layer(0.6, fields), *content(), end()), 0, out=plain)

    def test_translation_shifts_exactly(self):
        moved = R.output(stream(24, 16, layer(0.6), *content(5, 3), end()))
        R.check(stream(24, 16, layer(0.6, affine(1, 0, 5, 0, 1, 3)), *content(), end()), 0, out=moved)
        # Pushed partly off the frame: the part inside matches.
        off = R.output(stream(24, 16, layer(0.6), *content(-6, 9), end()))
        R.check(stream(24, 16, layer(0.6, affine(1, 0, -6, 0, 1, 9)), *content(), end()), 0, out=off)

    def test_quarter_turn_permutes_pixels(self):
        # About the centre (10, 10) of a 20 x 20 frame, destination (x, y) takes layer pixel
        # (y, 19 - x): a positive angle turns the layer clockwise on the screen.
        side = 20
        plain = R.output(stream(side, side, layer(0.6), *content(2, 1), end()))
        turned = R.output(stream(side, side, layer(0.6, {13: QUARTER_TURN, 14: 10, 15: 10}), *content(2, 1),
                                 end()))
        px = lambda img, x, y: img[4 * (y * side + x):4 * (y * side + x) + 4]
        bad = [(x, y) for y in range(side) for x in range(side) if px(turned, x, y) != px(plain, y, side - 1 - x)]
        self.assertEqual(bad, [])
        # Below level 2 field 13 is no rotation: the layer is plain.
        R.check(stream(side, side, layer(0.6, {13: QUARTER_TURN, 14: 10, 15: 10}), *content(2, 1), end(),
                       revision="VSS1"), 0, out=plain)

    def test_singular_and_unmappable_layers_draw_nothing(self):
        clear = (0.2, 0.4, 0.6, 1.0)
        empty = R.output(stream(16, 12, clear=clear))
        cases = {
            "singular affine": affine(1, 2, 0, 2, 4, 0),
            "tiny determinant": affine(1e-6, 0, 0, 0, 1e-6, 0),
            "singular projective": projective(((1, 0, 0), (0, 1, 0), (0, 0, 0))),
            "behind the near plane": projective(((1, 0, 0), (0, 1, 0), (0, 0, -1))),
        }
        for name, fields in cases.items():
            with self.subTest(name):
                R.check(stream(16, 12, layer(0.6, fields), *content(), end(), clear=clear), 0, out=empty)

    def test_nested_transforms_compose(self):
        # A parent translated by whole pixels holding a child scaled by 2 gives the image of a plain
        # parent holding the child scaled and translated by one matrix: the child's samples are taken
        # at the same points, and the parent's translation moves them exactly.
        inner = [rect(1, 1, 3, 2, WHITE)]
        a = stream(20, 12, layer(0.6, affine(1, 0, 4, 0, 1, 2)), layer(0.8, affine(2, 0, 0, 0, 2, 0)), *inner,
                   end(), end())
        b = stream(20, 12, layer(0.6), layer(0.8, affine(2, 0, 4, 0, 2, 2)), *inner, end(), end())
        want = R.output(b)
        self.assertNotEqual(want, bytes(len(want)))
        R.check(a, 0, out=want)


class Blur(unittest.TestCase):
    @staticmethod
    def gaussian(sigma):
        r = math.ceil(3 * sigma)
        g = [math.exp(-(i * i) / (2 * sigma * sigma)) for i in range(r + 1)]
        total = g[0] + 2 * sum(g[1:])
        return [v / total for v in g]

    def test_blurred_edge_profile(self):
        # A white rect over x < 8 and every row (it reaches beyond the frame, so the plane rows the
        # vertical pass reads are all covered): row values are the horizontal profile of the Gaussian
        # over the edge, sum of g(d) for x + d < 8.
        sigma = 1.5
        g = self.gaussian(sigma)
        r = len(g) - 1
        width = 16
        want = []
        for x in range(width):
            v = sum(g[abs(d)] for d in range(-r, r + 1) if 0 <= x + d < 8)
            want.append((srgb8(v), srgb8(v), srgb8(v), alpha8(v)))
        row = b"".join(bytes(p) for p in want)
        data = stream(width, 4, layer(1.0, {18: sigma}), Record(kind="rounded_rect", rect=(0, -10, 8, 24),
                      color1=WHITE), end(), revision="VSS3")
        R.check(data, 0, out=row * 4)

    def test_large_sigma_spreads_and_stays_inside(self):
        # Sigma 20 over a 48 x 32 frame takes the reduced path; the image is the same on every program
        # and brighter at the square than 22 pixels from it, where it still reaches.
        data = stream(48, 32, layer(1.0, {18: 20.0}), rect(20, 12, 8, 8, WHITE), end(), revision="VSS3")
        img = R.output(data)
        alpha = lambda x, y: img[4 * (y * 48 + x) + 3]
        self.assertGreater(alpha(24, 16), alpha(2, 16))
        self.assertGreater(alpha(2, 16), 0)

    def test_blur_needs_level_3(self):
        R.check(stream(8, 8, layer(1.0, {18: 1.0}), end(), revision="VSS2"), 64)


class PlaneSizes(unittest.TestCase):
    def test_bounds_decide_plane_sizes(self):
        # 1024 x 1024 is the largest small-profile frame; a plane over all of it would need 1,048,576
        # pixels, four times the small plane store. A transformed layer's plane covers only its
        # bounds, so a small rect renders everywhere. Scaled by 1/2, the layer's clip in its own space
        # is (0, 0, 2048, 2048): a rect over it gives bounds of 2049 x 2049 pixels, past both stores,
        # and the stream fails before anything is drawn.
        side = 1024
        small = stream(side, side, layer(1.0, affine(1, 0, 7, 0, 1, 5)), rect(500, 400, 30, 20, WHITE), end())
        img = R.output(small)
        at = lambda x, y: img[4 * (y * side + x):4 * (y * side + x) + 4]
        self.assertEqual(at(515, 412), bytes((255, 255, 255, 255)))
        self.assertEqual(at(505, 412), bytes(4))
        full = stream(side, side, layer(1.0, affine(0.5, 0, 0, 0, 0.5, 0)), rect(0, 0, 2048, 2048, WHITE), end())
        R.check(full, 64)


if __name__ == "__main__":
    main()
