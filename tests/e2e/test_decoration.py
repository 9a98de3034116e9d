"""Border decorations (kind 10) through every program. Expected bytes are worked out by hand from the
coverage formulas: opaque red at coverage 1 gives (255, 0, 0, 255); at coverage 0.5 over transparent
black linear (0.5, 0, 0, 0.5), whose sRGB byte the encoder's thresholds round to 188, and the alpha
byte of 127.5 rounded half up, 128."""
import unittest

from e2e import Record, Runner, Stream, main

R = Runner()
RED = (1.0, 0.0, 0.0, 1.0)
FULL, HALF, NONE = (255, 0, 0, 255), (188, 0, 0, 128), (0, 0, 0, 0)


def pixels(out):
    return [tuple(out[i:i + 4]) for i in range(0, len(out), 4)]


def border(rect, stroke, dash, gap, offset=0.0, radii=(0, 0, 0, 0), softness=0.0, color1=RED, color2=RED):
    return Record(kind="border_decoration", rect=rect, radii=radii, color1=color1, color2=color2,
                  fields={16: stroke, 18: softness, 20: dash, 21: gap, 22: offset, 23: 0.0})


def line(rect, style, thickness, period, length, phase=0.0, color=RED):
    return Record(kind="border_decoration", rect=rect, color1=color,
                  fields={16: thickness, 20: period, 21: length, 22: phase, 23: style})


def render(width, height, *records, revision="VSS1", clear=None):
    s = Stream(revision, width, height, clear=clear) if clear else Stream(revision, width, height)
    s.add(*records)
    return pixels(R.output(s.to_bytes()))


class DashedBorder(unittest.TestCase):
    def test_pattern_that_fits_the_path_starts_with_the_top_edge(self):
        # 24 x 14, square corners, stroke 2, softness 0: the centre line is 22 + 12 + 22 + 12 = 68 long,
        # 4 periods of dash 10 and gap 7 exactly (no stretch). Row 0 lies 0.5 inside the outline and
        # row 1 1.5 inside: the ring is 1 on both. Along the top edge the position is x - 1: pixel 0 lies
        # in the corner beyond the arc centre, at the path's end (= its start, half the dash's box
        # filter); pixels 1..10 (s 0.5..9.5) in the first dash, 11..17 in the gap, 18..23 in the second
        # dash (pixel 23 again beyond the corner's centre, at the arc's position 22). In row 1 pixel 0
        # lies on the left edge just before the path's end (s = 67.5, the gap); pixel 1 ties x == y and
        # takes the top edge (s = 0.5).
        px = render(24, 14, border((0, 0, 24, 14), 2, 10, 7))
        row0, row1 = px[:24], px[24:48]
        self.assertEqual(row0, [HALF] + [FULL] * 10 + [NONE] * 7 + [FULL] * 6)
        self.assertEqual(row1[:12], [NONE] + [FULL] * 10 + [NONE])
        # Row 2 lies 2.5 inside: the stroke's inner edge covers it whole, the ring is 0 away from the
        # sides.
        self.assertEqual(set(px[2 * 24 + 2:2 * 24 + 22]), {NONE})

    def test_stroke_0_draws_nothing(self):
        px = render(24, 14, border((0, 0, 24, 14), 0, 3, 1, radii=(4, 4, 4, 4)))
        self.assertEqual(set(px), {NONE})

    def test_pattern_too_fine_to_stretch_leaves_every_pixel(self):
        # Dash and gap 1e-38 on 20 x 12: total / (dash + gap) overflows, the stretch factor is 0 and the
        # coverage of the pattern is not a number; it counts as 0, so nothing is drawn: the opaque
        # clear colour (1, 0, 0.25, 1) stays (bytes 255, 0, 137, 255), on the framebuffer and through
        # a layer, in every program.
        clear = (1.0, 0.0, 0.25, 1.0)
        tiny = border((2, 2, 20, 12), 2, 1e-38, 1e-38, radii=(3, 3, 3, 3), softness=1.0)
        layer = Record(kind="begin_layer", color1=(0, 0, 0, 0.5))
        end = Record(kind="end_layer")
        want = [(255, 0, 137, 255)] * (24 * 16)
        self.assertEqual(render(24, 16, clear=clear), want)
        self.assertEqual(render(24, 16, tiny, clear=clear), want)
        self.assertEqual(render(24, 16, layer, tiny, end, clear=clear), want)


class DecorationLines(unittest.TestCase):
    def test_dashed_line_box_filtered(self):
        # 8 x 2 at (0, 0), thickness 2, period 4, dash 2 (style 2): dashes over x in [0, 2] and [4, 6],
        # every pixel wholly in or out; the band covers both rows.
        px = render(8, 2, line((0, 0, 8, 2), 2.0, 2, 4, 2))
        self.assertEqual(px, [FULL, FULL, NONE, NONE, FULL, FULL, NONE, NONE] * 2)
        # Phase 1 shifts the pattern left by one pixel.
        px = render(8, 2, line((0, 0, 8, 2), 2.0, 2, 4, 2, phase=1))
        self.assertEqual(px[:8], [FULL, NONE, NONE, FULL, FULL, NONE, NONE, FULL])

    def test_solid_dash_and_half_covered_end(self):
        # Dash length at least the period: a solid line. It ends at x = 7.5: the pixel centred there is
        # half covered.
        px = render(8, 2, line((0, 0, 7.5, 2), 2.0, 2, 4, 4))
        self.assertEqual(px[:8], [FULL] * 7 + [HALF])

    def test_dotted_and_wavy_lines(self):
        # Dotted, thickness 3 (radius 1.5), period 8 on 16 x 4: discs centred at (4, 2) and (12, 2); the
        # four pixels around each centre lie 0.71 from it, fully inside; the pixels at x = 0.5 and 8.5
        # lie 3.5 from the nearest centre, outside.
        px = render(16, 4, line((0, 0, 16, 4), 1.0, 3, 8, 1))
        for x, y in ((3, 1), (4, 1), (3, 2), (4, 2), (11, 1), (12, 2)):
            self.assertEqual(px[y * 16 + x], FULL, (x, y))
        for x in (0, 8, 15):
            self.assertEqual(px[16 + x], NONE, x)
        # Wavy, thickness 3, period 16, amplitude 4 on 32 x 12 (axis y = 6): the wave crosses the axis
        # at x = 0, 8, 16 and 24, where the pixels beside the crossing lie within 0.5 of it; its crest
        # (x = 4, y = 10) and trough (x = 12, y = 2) are drawn, the axis far from a crossing is not.
        px = render(32, 12, line((0, 0, 32, 12), 3.0, 3, 16, 4))
        for x, y in ((7, 5), (8, 6), (15, 6), (16, 5), (3, 9), (4, 9), (11, 2), (12, 2)):
            self.assertEqual(px[y * 32 + x], FULL, (x, y))
        for x, y in ((4, 6), (12, 5), (20, 6)):
            self.assertEqual(px[y * 32 + x], NONE, (x, y))


if __name__ == "__main__":
    main()
