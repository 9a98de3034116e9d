"""Box shadows and inset shadows drawn end to end. The expected bytes come from the shadow factors worked
out by hand from the formulas: a 100 x 100 box shadow with square corners and sigma 2 has the factor
0.99863112 deep inside (the four-point midpoint sum of the Gaussian over +-3 sigma), 0.49931556 on its
straight edge, 0.59784317 half a pixel inside it and 0.400787979 half a pixel outside, at any row
more than 3 sigma inside the box (the window and the sample rows are then those of the centre row). An
inset shadow whose inner shape is sharp gives 1 - the exact pixel area of the inner box. Each sample
is colour 1 times the factors (float32 products), blended over the frame: over transparent black the
colour byte is the sRGB encoding of the sample (rounded half up; the values are checked to lie clear of
a rounding boundary) and the alpha byte the alpha times 255."""
import unittest

import pixel_bytes
from e2e import Runner, Stream, main
from pixel_bytes import f32, srgb8
from vstream import Record

R = Runner()
COLOUR = (0.8, 0.4, 0.1, 0.8)
INTERIOR, EDGE, INSIDE, OUTSIDE = 0.99863112, 0.49931556, 0.59784317, 0.400787979


def over_clear(colour, *factors):
    """The bytes of colour 1 times the factors (each product in float32) over transparent black."""
    c = []
    for ch in colour:
        v = f32(ch)
        for k in factors:
            v = f32(v * f32(k))
        c.append(v)
    return pixel_bytes.over_clear(c)


def pixels(out):
    return [tuple(out[i:i + 4]) for i in range(0, len(out), 4)]


def render(width, height, *records, clear=None):
    s = Stream("VSS1", width=width, height=height, clear=clear)
    for r in records:
        s.add(r)
    return pixels(R.output(s.to_bytes()))


def shadow(x, y, w=100, h=100, sigma=2, colour=COLOUR, **fields):
    f = {18: sigma}
    f.update({int(k[1:]): v for k, v in fields.items()})
    return Record(kind="box_shadow", rect=(x, y, w, h), color1=colour, fields=f)


class BoxShadows(unittest.TestCase):
    def test_factors_at_the_edge_and_inside(self):
        # Pixel centres 0.5 and 1.5 at x = 49.5 and 50.5 from the centre (box from -99), row y = 0.
        self.assertEqual(render(2, 1, shadow(-99, -49.5)), [over_clear(COLOUR, INSIDE), over_clear(COLOUR, OUTSIDE)])
        # On the edge, and deep inside (x = 0 and 30 rows below the centre).
        self.assertEqual(render(1, 1, shadow(-99.5, -49.5)), [over_clear(COLOUR, EDGE)])
        self.assertEqual(render(1, 1, shadow(-49.5, -79.5)), [over_clear(COLOUR, INTERIOR)])

    def test_wide_row_interior_and_edge(self):
        # A 200-wide box from x = 28 in a 256-wide frame, centre row: more than 15.1 (7.57 sigma) inside
        # both edges every pixel takes the interior factor (one run of the row); columns 227 and 228 lie
        # 0.5 inside and outside the right edge at 228; from 235 on, beyond the padded box (3 sigma +
        # 1 = 7), nothing is drawn.
        px = render(256, 1, shadow(28, -49.5, w=200))
        interior = over_clear(COLOUR, INTERIOR)
        self.assertEqual(set(px[44:212]), {interior})
        self.assertEqual(px[227:229], [over_clear(COLOUR, INSIDE), over_clear(COLOUR, OUTSIDE)])
        self.assertEqual(set(px[235:]), {(0, 0, 0, 0)})
        self.assertEqual(set(px[:21]), {(0, 0, 0, 0)})
        self.assertNotIn((0, 0, 0, 0), px[21:235])

    def test_three_sigma_beyond_the_box_is_empty(self):
        # The box ends 6 (3 sigma) above the frame's only row: the window is empty, the factor 0.
        self.assertEqual(render(4, 1, shadow(-48, -105.5)), [(0, 0, 0, 0)] * 4)

    def test_cut_out_over_white(self):
        # A black shadow (alpha 0.5) over opaque white with a 60 x 60 cut-out whose left edge falls on
        # pixel 1's centre: pixel 0 is outside it (the interior factor), pixel 1 on its edge (half of
        # it), pixel 2 one pixel inside (0, white stays). Over white the colour byte encodes
        # 1 - 0.5 * factor, the alpha stays 255.
        rec = shadow(-18.5, -49.5, colour=(0, 0, 0, 0.5), f20=20, f21=20, f22=60, f23=60)

        def over_white(factor):
            v = srgb8(f32(1 - f32(0.5 * f32(factor))))
            return (v, v, v, 255)

        self.assertEqual(render(3, 1, rec, clear=(1, 1, 1, 1)),
                         [over_white(INTERIOR), over_white(EDGE), (255, 255, 255, 255)])

    def test_clip_box_limits_the_pixels(self):
        # Field 22 < 0: a clip box of the visited pixels from x = -48 + 50 to -48 + 51: only column 2.
        rec = shadow(-48, -49.5, f20=50, f21=-60, f22=-51, f23=200)
        px = render(4, 1, rec)
        self.assertEqual([p == (0, 0, 0, 0) for p in px], [True, True, False, True])


class InsetShadows(unittest.TestCase):
    def test_sharp_inner_box(self):
        # A 40 x 40 box from (-3.75, -3.75), spread 4: the inner box spans x from 0.25 (0.25 left of
        # column 0's centre) and likewise y. Column 0: 0.75 of each pixel is inner, the factor 0.25,
        # and at the corner (row 0) 0.5625, factor 0.4375; column 1 row 0 is 0.75 inner; the rest of
        # column 1 lies wholly inside the inner box (factor 0: nothing drawn). The box covers all.
        rec = Record(kind="inset_shadow", rect=(-3.75, -3.75, 40, 40), color1=COLOUR, fields={16: 4, 18: 0})
        px = render(2, 17, rec)
        quarter = over_clear(COLOUR, 1.0, 0.25)
        self.assertEqual(px[0], over_clear(COLOUR, 1.0, 0.4375))
        self.assertEqual(px[1], quarter)
        self.assertEqual(set(px[2::2]), {quarter})
        self.assertEqual(set(px[3::2]), {(0, 0, 0, 0)})

    def test_spread_beyond_the_half_size(self):
        # Spread 5 on a 2 x 1 box, blurred: no inner shape, factor 1, times the box's exact coverage:
        # 1 on its two pixels, 0 on the padded ones.
        rec = Record(kind="inset_shadow", rect=(1, 0, 2, 1), color1=COLOUR, fields={16: 5, 18: 2})
        full = over_clear(COLOUR, 1.0, 1.0)
        self.assertEqual(render(4, 1, rec), [(0, 0, 0, 0), full, full, (0, 0, 0, 0)])

    def test_box_edge_coverage(self):
        # The box's right edge at 2.25 (box from 0, width 2.25): pixel 2 is 0.25 covered, and the
        # inner shape (spread 10) is empty.
        rec = Record(kind="inset_shadow", rect=(0, 0, 2.25, 1), color1=COLOUR, fields={16: 10, 18: 0})
        px = render(4, 1, rec)
        self.assertEqual(px[:3], [over_clear(COLOUR, 1.0, 1.0)] * 2 + [over_clear(COLOUR, 0.25, 1.0)])
        self.assertEqual(px[3], (0, 0, 0, 0))


if __name__ == "__main__":
    main()
