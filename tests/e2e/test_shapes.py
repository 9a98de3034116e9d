"""Shape records drawn end to end. Expected bytes are worked out by hand: an opaque red sample gives
(255, 0, 0, 255); linear 0.25 with alpha 0.5 over transparent black gives the sRGB byte of 0.25
(1.055 * 0.25^(1/2.4) - 0.055 = 0.5371, times 255 = 136.96, so 137) and the alpha byte of 127.5
rounded half up, 128."""
import unittest

from e2e import Runner, Stream, main

R = Runner()
RED = (1.0, 0.0, 0.0, 1.0)
HALF_RED = (0.25, 0.0, 0.0, 0.5)


def triangle(a, b, c, color, aa=0, bounds=(0, 0, 64, 64)):
    return dict(kind="triangle", rect=bounds, radii=(a[0], a[1], b[0], b[1]), color1=color,
                fields={16: aa, 20: c[0], 21: c[1]})


def pixels(out, width):
    return [tuple(out[i:i + 4]) for i in range(0, len(out), 4)]


class LegacyTriangles(unittest.TestCase):
    def test_square_from_two_triangles_covers_each_pixel_once(self):
        # The diagonal's pixel centres lie on the shared edge: blended twice they would differ.
        s = Stream("legacy", width=8, height=8)
        s.record(**triangle((0, 0), (8, 0), (8, 8), HALF_RED, bounds=(0, 0, 8, 8)))
        s.record(**triangle((0, 0), (8, 8), (0, 8), HALF_RED, bounds=(0, 0, 8, 8)))
        out = R.output(s.to_bytes())
        self.assertEqual(set(pixels(out, 8)), {(137, 0, 0, 128)})

    def test_triangle_fan_around_a_centre(self):
        s = Stream("legacy", width=16, height=16)
        ring = [(0, 0), (16, 0), (16, 16), (0, 16), (0, 0)]
        for a, b in zip(ring, ring[1:]):
            s.record(**triangle((7.25, 8.75), a, b, HALF_RED, bounds=(0, 0, 16, 16)))
        out = R.output(s.to_bytes())
        self.assertEqual(set(pixels(out, 16)), {(137, 0, 0, 128)})

    def test_hard_triangle_covers_centres_inside(self):
        # Right triangle (0,0) (4,0) (0,4): pixel centres with x + y < 4 are inside; those on the
        # hypotenuse (x + y = 4) belong to the side where the third vertex is: here outside, since the
        # reference (0, 0) lies on the negative side of the canonically ordered edge (0,4)-(4,0).
        s = Stream("legacy", width=4, height=4)
        s.record(**triangle((0, 0), (4, 0), (0, 4), RED, bounds=(0, 0, 4, 4)))
        px = pixels(R.output(s.to_bytes()), 4)
        for j in range(4):
            for i in range(4):
                inside = (i + 0.5) + (j + 0.5) < 4
                with self.subTest(i=i, j=j):
                    self.assertEqual(px[j * 4 + i], (255, 0, 0, 255) if inside else (0, 0, 0, 0))

    def test_degenerate_and_outside_triangles_draw_nothing(self):
        s = Stream("legacy", width=4, height=4)
        s.record(**triangle((1, 1), (1, 1), (3, 3), RED, bounds=(0, 0, 4, 4)))
        s.record(**triangle((10, 10), (20, 10), (10, 20), RED, bounds=(10, 10, 10, 10)))
        self.assertEqual(R.output(s.to_bytes()), bytes(64))

    def test_bounding_rect_cuts_the_triangle(self):
        # The padded box (fields 0..3 grown by one pixel) limits the pixels visited.
        s = Stream("legacy", width=8, height=1)
        s.record(**triangle((-100, -100), (100, -100), (0, 100), RED, bounds=(3, 0, 2, 1)))
        px = pixels(R.output(s.to_bytes()), 8)
        self.assertEqual([p[3] for p in px], [0, 0, 255, 255, 255, 255, 0, 0])

    def test_legacy_rejects_other_kinds_and_clip_bytes(self):
        s = Stream("legacy", width=4, height=4)
        s.record(kind="rounded_rect", rect=(0, 0, 2, 2), color1=RED)
        R.check(s.to_bytes(), 64)
        s = Stream("legacy", width=4, height=4)
        s.record(**triangle((0, 0), (4, 0), (0, 4), RED)).clip(offsets=(0, 0, 0, 1))
        R.check(s.to_bytes(), 64)


class MagicStreamShapes(unittest.TestCase):
    def row(self, rev, record, width=4):
        s = Stream(rev, width=width, height=1)
        s.add(record)
        return pixels(R.output(s.to_bytes()), width)

    def test_rounded_rect_edge_coverage(self):
        # Right edge at 1.5: pixel 1's centre lies on the outline, coverage 0.5, so linear (0.5, 0, 0,
        # 0.5): sRGB byte of 0.5 is 0.7354 * 255 = 187.5... rounded by the encoder's thresholds to 188.
        from vstream import Record
        rec = Record(kind="rounded_rect", rect=(0, 0, 1.5, 1), color1=RED, fields={19: 1})
        self.assertEqual(self.row("VSS1", rec), [(255, 0, 0, 255), (188, 0, 0, 128), (0, 0, 0, 0), (0, 0, 0, 0)])

    def test_clip_edges_scale_the_sample(self):
        # A clip from x = 1.75: pixel 1 (centre 1.5) has coverage clamp(-0.25 + 0.5) = 0.25, so linear
        # 0.25 (byte 137) and alpha 63.75 (byte 64); pixel 0 is outside.
        from vstream import Record
        rec = Record(kind="rounded_rect", rect=(0, 0, 4, 1), color1=RED, fields={19: 1}, clip=dict(rect=(1.75, -10, 10, 10)))
        self.assertEqual(self.row("VSS1", rec), [(0, 0, 0, 0), (137, 0, 0, 64), (255, 0, 0, 255), (255, 0, 0, 255)])

    def test_inverted_clip_is_empty_only_in_the_i_family(self):
        # Clip x from 2.75 to 2.5: in the S family the product still applies at pixel 2 (centre 2.5):
        # clamp(-0.25 + 0.5) * clamp(0 + 0.5) = 0.125, linear 0.125 gives sRGB 0.3886 * 255 = 99.1 -> 99
        # and alpha 31.875 -> 32. In the I family the inverted rect is empty.
        from vstream import Record
        rec = Record(kind="rounded_rect", rect=(0, 0, 4, 1), color1=RED, fields={19: 1}, clip=dict(rect=(2.75, -10, 2.5, 10)))
        self.assertEqual(self.row("VSS1", rec), [(0, 0, 0, 0), (0, 0, 0, 0), (99, 0, 0, 32), (0, 0, 0, 0)])
        self.assertEqual(self.row("VSI1", rec), [(0, 0, 0, 0)] * 4)

    def test_invalid_clip_block_rejected_when_run(self):
        from vstream import Record
        rec = Record(kind="rounded_rect", rect=(0, 0, 4, 1), color1=RED, fields={19: 1}, clip=dict(feather_bits=(0x7C00, 0, 0, 0)))
        s = Stream("VSS1", width=4, height=1)
        s.add(rec)
        R.check(s.to_bytes(), 64)
        rec = Record(kind="rounded_rect", rect=(0, 0, 4, 1), color1=RED, fields={19: 1}, clip=dict(offsets=(128, 0, 0, 0)))
        s = Stream("VSI1", width=4, height=1)
        s.add(rec)
        R.check(s.to_bytes(), 64)
        s = Stream("VSS1", width=4, height=1)
        s.add(rec)
        R.output(s.to_bytes())  # the same byte is valid in the S family

    def test_wide_rect_with_border_takes_the_interior_run(self):
        # A 300 x 20 rect with radii 6, border 2 of colour (0, 0, 0.5, 0.5), fill (0.25, 0, 0, 0.5),
        # softness 0. Row 10 (y relative to the centre 0.5): at columns 0 and 1 the distance is -0.5 and
        # -1.5, the border's inner distance 1.5 and 0.5, so fill coverage 1 and border coverage 1; k = 0.5
        # (border alpha 0.5, scale 1), no pull-in, fill 1 * (1 - 0.5) = 0.5: linear (0.125, 0, 0.5, 0.75),
        # bytes (99, 0, 188, 191). From column 2 on the border's inner distance is -0.5 or less: pure fill,
        # (137, 0, 0, 128), up to column 297; columns 298 and 299 mirror 0 and 1. Row 1 lies 1.5 inside the
        # top edge: the border colour all along its straight part.
        from vstream import Record
        rec = Record(kind="rounded_rect", rect=(0, 0, 300, 20), radii=(6, 6, 6, 6), color1=HALF_RED,
                     color2=(0.0, 0.0, 0.5, 0.5), fields={16: 2, 19: 1})
        s = Stream("VSS1", width=300, height=20)
        s.add(rec)
        px = pixels(R.output(s.to_bytes()), 300)
        border, fill = (99, 0, 188, 191), (137, 0, 0, 128)
        row = px[10 * 300:11 * 300]
        self.assertEqual(row[:2] + row[-2:], [border] * 4)
        self.assertEqual(set(row[2:-2]), {fill})
        self.assertEqual(set(px[300 + 6:300 + 294]), {border})

    def test_no_op_draws_nothing(self):
        from vstream import Record
        s = Stream("VSS1", width=4, height=1)
        s.add(Record(kind="no_op", rect=(0, 0, 4, 1)))
        self.assertEqual(R.output(s.to_bytes()), bytes(16))


if __name__ == "__main__":
    main()
