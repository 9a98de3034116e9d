"""Mask images (kind 2) drawn end to end on every program. Expected bytes are worked out by hand from
the sampling rules: an opaque black record over transparent black leaves colour bytes 0 and an alpha
byte of coverage * 255 rounded half up, so a texel byte b copied at 1:1 shows as alpha b, and bilinear
weights 0.25 / 0.75 of bytes a and b show as 0.25 a + 0.75 b."""
import unittest

from e2e import Runner, Stream, main

R = Runner()
BLACK = (0.0, 0.0, 0.0, 1.0)


def mask(rect, src=(0, 0, 0, 0), angle=0.0, exponent=1.0, color=BLACK):
    return dict(kind="mask_image", rect=rect, color1=color,
                fields={16: angle, 19: exponent, 20: src[0], 21: src[1], 22: src[2], 23: src[3]})


def alphas(out):
    return list(out[3::4])


def frame(w, h, atlas, *records):
    s = Stream("VSS1", width=w, height=h, atlas=atlas)
    for r in records:
        s.record(**r)
    return s.to_bytes()


# A 4 x 3 atlas whose bytes name their position: byte (x, y) = 10 * (y + 1) + x + 1.
NUMBERED = (4, 3, [10 * (y + 1) + x + 1 for y in range(3) for x in range(4)])


def numbered(x, y):
    return 10 * (y + 1) + x + 1


class MaskImages(unittest.TestCase):
    def test_nearest_copy_excludes_right_and_bottom_edges(self):
        # Destination (1, 1, 3, 2) from source origin (1, 0): pixel (i, j) shows texel (i, j - 1).
        out = R.output(frame(6, 4, NUMBERED, mask((1, 1, 3, 2), src=(1, 0, 0, 0))))
        want = [0] * 24
        for j in (1, 2):
            for i in (1, 2, 3):
                want[j * 6 + i] = numbered(i, j - 1)
        self.assertEqual(alphas(out), want)
        self.assertEqual(set(out[0::4]) | set(out[1::4]) | set(out[2::4]), {0})
        # A destination ending on pixel centres (x 3.5, y 2.5) leaves those centres out.
        out = R.output(frame(6, 4, NUMBERED, mask((1, 1, 2.5, 1.5), src=(1, 0, 0, 0))))
        want = [0] * 24
        want[7], want[8] = numbered(1, 0), numbered(2, 0)
        self.assertEqual(alphas(out), want)

    def test_explicit_one_to_one_source_and_ignored_field_23(self):
        nearest = R.output(frame(6, 4, NUMBERED, mask((1, 1, 3, 2), src=(1, 0, 0, 0))))
        # Bilinear at 1:1 with integral origins: weights 0, the same texels.
        self.assertEqual(R.output(frame(6, 4, NUMBERED, mask((1, 1, 3, 2), src=(1, 0, 3, 2)))), nearest)
        # Field 22 = 0: the destination's size, whatever field 23 holds.
        self.assertEqual(R.output(frame(6, 4, NUMBERED, mask((1, 1, 3, 2), src=(1, 0, 0, 9)))), nearest)

    def test_twice_upscaled_source_reaches_one_texel_beyond(self):
        # Source 2 x 1 at column 1 of [40, 100, 200, 80], destination 4 x 1: u = -0.25, 0.25, 0.75,
        # 1.25, so texels (0, 1) by (0.25, 0.75), (1, 2) by (0.75, 0.25), (1, 2) by (0.25, 0.75), (2, 3)
        # by (0.75, 0.25): 10 + 75, 75 + 50, 25 + 150, 150 + 20. Both end pixels reach the neighbours
        # 40 and 80 outside the source. (Rows: v = 0, weight 0 for the row below.)
        out = R.output(frame(4, 1, (4, 1, [40, 100, 200, 80]), mask((0, 0, 4, 1), src=(1, 0, 2, 1))))
        self.assertEqual(alphas(out), [85, 125, 175, 170])
        # At the atlas edges the texels beyond read 0: source [100, 200] at the origin.
        out = R.output(frame(4, 1, (2, 1, [100, 200]), mask((0, 0, 4, 1), src=(0, 0, 2, 1))))
        self.assertEqual(alphas(out), [75, 125, 175, 150])

    def test_fractional_origin_truncates_toward_zero(self):
        # Origin 0.5: at pixel 0 floor(u) = -1 and trunc(0.5 - 1) = 0, so texels 0 and 1 by 0.25 and
        # 0.75 (flooring would give column -1 and 75); pixel 3: trunc(1.5) = 1.
        out = R.output(frame(4, 1, (3, 1, [100, 200, 60]), mask((0, 0, 4, 1), src=(0.5, 0, 2, 1))))
        self.assertEqual(alphas(out), [175, 125, 175, 165])

    def test_exponents(self):
        # Byte 128: c = 0.50196; c^1 -> 128, c^2 = 0.25197 -> 64.25 -> 64, c^0.5 = 0.70849 -> 180.7 -> 181,
        # c^2.2 = 0.21953 -> 55.98 -> 56.
        for exponent, alpha in ((1.0, 128), (2.0, 64), (0.5, 181), (2.2, 56)):
            with self.subTest(exponent=exponent):
                out = R.output(frame(2, 1, (1, 1, [128]), mask((0, 0, 2, 1), exponent=exponent)))
                self.assertEqual(alphas(out), [alpha, 0])

    def test_colour_through_the_mask(self):
        # Colour (0.5, 0, 0, 0.5) through texel 255 gives linear (0.5, 0, 0, 0.5): bytes 188, 0, 0, 128.
        out = R.output(frame(2, 1, (2, 1, [255, 0]), mask((0, 0, 2, 1), color=(0.5, 0.0, 0.0, 0.5))))
        self.assertEqual(list(out), [188, 0, 0, 128, 0, 0, 0, 0])

    def test_quarter_turn_permutes_pixels(self):
        # 4 x 4 destination at (8, 8), turned by the float32 nearest pi/2 (sine 1, cosine -4.4e-8) about
        # (10, 10): pixel (8 + i, 8 + j) shows the source point (8.5 + j, 11.5 - i), the centre of texel
        # (j, 3 - i) of a 4 x 4 source at the origin, with weights 0; every other pixel gets 0.
        atlas = (4, 4, [16 * y + 4 * x + 3 for y in range(4) for x in range(4)])
        out = R.output(frame(16, 16, atlas, mask((8, 8, 4, 4), angle=1.57079637)))
        want = [0] * 256
        for j in range(4):
            for i in range(4):
                want[(8 + j) * 16 + 8 + i] = 16 * (3 - i) + 4 * j + 3
        self.assertEqual(alphas(out), want)

    def test_sources_far_outside_the_atlas_read_zero(self):
        # Source rects reaching up to the field limit of 1e6: every texel there is 0, nothing is drawn.
        records = [mask((1, 1, 20, 12), src=s, angle=a)
                   for s in ((1e6, 1e6, 0, 0), (1e6, 0, 1e6, 1e6), (0, 1e6, 1e6, 1e6), (999999.5, 3, 0.5, 1e6))
                   for a in (0.0, 0.6)]
        self.assertEqual(R.output(frame(24, 16, (3, 2, [255] * 6), *records)), bytes(24 * 16 * 4))
        # A huge source over a small destination: u = (0.5 * 1e6) / 20 - 0.5 at the first column already
        # lies beyond a 3-wide atlas.
        self.assertEqual(R.output(frame(24, 16, (3, 2, [255] * 6), mask((0, 0, 20, 12), src=(0, 0, 1e6, 1e6)))),
                         bytes(24 * 16 * 4))

    def test_rotated_masks_across_replay_bands(self):
        # A top-level layer replays in bands of 65536 / 1024 = 64 rows; turned glyphs across the band
        # edges at rows 64 and 128 recompute their rotation in every band and give the bytes of the same
        # records drawn outside a layer.
        glyph = (8, 12, [(37 * i) & 0xFF if (i % 8) in (2, 3, 4, 5) or i // 8 in (0, 11) else 0 for i in range(96)])
        records = [mask((100 + 40 * k, 58 + 33 * k, 8, 12), angle=0.3 + 0.7 * k, exponent=(1.0, 2.2, 0.5)[k % 3],
                        src=(0, 0, 0, 0) if k % 2 else (0, 0, 4, 6)) for k in range(4)]
        plain = R.output(frame(1024, 150, glyph, *records))
        self.assertNotEqual(plain, bytes(len(plain)))
        s = Stream("VSS1", width=1024, height=150, atlas=glyph)
        s.record(kind="begin_layer", fields={11: 1.0})
        for r in records:
            s.record(**r)
        s.record(kind="end_layer")
        self.assertEqual(R.output(s.to_bytes()), plain)

    def test_kind_2_needs_an_atlas(self):
        s = Stream("legacy", width=4, height=4)
        s.record(**mask((0, 0, 2, 2)))
        R.check(s.to_bytes(), 64)


if __name__ == "__main__":
    main()
