"""Gradient fills (kind 11) and lines (kind 5) through every program.

Expected bytes are worked out from the shaders' formulas with every step rounded to float32 (the
literal-step models below), and from the blend: over a transparent black or an opaque black pixel a
colour byte is the sRGB encoding of the premultiplied linear value times 255, rounded half up (the
helper refuses values too close to a rounding boundary, where only the stored thresholds decide), an
alpha byte is round-half-up of a * 255 in float32 (over opaque black the alpha byte stays 255).
"""
import math
import unittest

from e2e import Record, Runner, Stream, main
from pixel_bytes import NearBoundary, f32, over_clear

R = Runner()
RED = (1.0, 0.0, 0.0, 1.0)
BLUE = (0.0, 0.0, 1.0, 1.0)


def lerp(a, b, t):
    return f32(f32(a * f32(1 - t)) + f32(b * t))


def clamp_unit(x):
    return 0.0 if x <= 0 else 1.0 if x >= 1 else x


# ------------------------------------------------------------------ gradient model (unslanted, radii 0)

def gradient_sample(rec, px, py):
    """The colour-ramp sample of a gradient record (a dict of fields) at pixel centre (px, py), None
    when the pixel is left untouched. Rect radii 0 and no slant."""
    g = lambda k: f32(rec.get(k, 0.0))
    hw, hh = f32(g(2) * 0.5), f32(g(3) * 0.5)
    x, y = f32(px - f32(g(0) + hw)), f32(py - f32(g(1) + hh))
    t = f32(0.5 + f32(f32(x * g(20)) + f32(y * g(21))))
    if g(22) > 0:
        u = f32(f32(f32(px - g(0)) - g(20)) / g(22))
        v = f32(f32(f32(py - g(1)) - g(21)) / g(23))
        t = f32(math.sqrt(f32(f32(u * u) + f32(v * v))))
    s0, s1 = g(16), g(19)
    if s0 >= 1.5:
        s0 = f32(s0 - 2)
        if t < s0:
            return None
    if s1 >= 1.5:
        s1 = f32(s1 - 2)
        if t >= s1:
            return None
    if s1 <= f32(s0 + f32(1 / 1000000)):
        m = 1.0 if t >= s0 else 0.0
    else:
        m = clamp_unit(f32(f32(t - s0) / f32(s1 - s0)))
    # Distance to the unrounded box and the edge ramp.
    qx, qy = f32(abs(x) - hw), f32(abs(y) - hh)
    d = f32(min(max(qx, qy), 0.0) + f32(math.sqrt(f32(f32(max(qx, 0.0) ** 2) + f32(max(qy, 0.0) ** 2)))))
    cov = clamp_unit(f32(0.5 - f32(d / f32(max(g(18), 0.5) * 2))))
    return tuple(f32(lerp(g(8 + i), g(12 + i), m) * cov) for i in range(4))


def gradient(rect, color1=RED, color2=BLUE, **fields):
    f = {16: 0.0, 19: 1.0}
    f.update({int(k[1:]): v for k, v in fields.items()})
    return Record(kind="gradient", rect=rect, color1=color1, color2=color2, fields=f)


def fields_of(rect, color1=RED, color2=BLUE, **fields):
    d = {0: rect[0], 1: rect[1], 2: rect[2], 3: rect[3], 16: 0.0, 19: 1.0}
    for i in range(4):
        d[8 + i], d[12 + i] = color1[i], color2[i]
    d.update({int(k[1:]): v for k, v in fields.items()})
    return d


# ------------------------------------------------------------------ line model

def line_coverage(ax, ay, bx, by, h, round_caps, px, py):
    ax, ay, bx, by, h = map(f32, (ax, ay, bx, by, h))
    fade, w = min(f32(h * 2), 1.0), max(h, 0.5)
    dx, dy = f32(bx - ax), f32(by - ay)
    length = f32(math.sqrt(f32(f32(dx * dx) + f32(dy * dy))))
    qx, qy = f32(px - ax), f32(py - ay)
    ramp = lambda d: clamp_unit(f32(0.5 - d))
    if length < f32(1 / 10000):
        if not round_caps:
            return 0.0
        return f32(ramp(f32(f32(math.sqrt(f32(f32(qx * qx) + f32(qy * qy)))) - w)) * fade)
    ux, uy = f32(dx / length), f32(dy / length)
    t = f32(f32(qx * ux) + f32(qy * uy))
    if round_caps:
        s = min(length, max(0.0, t))
        ex, ey = f32(qx - f32(ux * s)), f32(qy - f32(uy * s))
        d = f32(f32(math.sqrt(f32(f32(ex * ex) + f32(ey * ey)))) - w)
        return f32(ramp(d) * fade)
    half_len = f32(length * 0.5)
    across = f32(abs(f32(f32(ux * qy) - f32(uy * qx))) - w)
    along = f32(abs(f32(t - half_len)) - half_len)
    m1, m2 = max(along, 0.0), max(across, 0.0)
    d = f32(min(max(along, across), 0.0) + f32(math.sqrt(f32(f32(m1 * m1) + f32(m2 * m2)))))
    return f32(ramp(d) * fade)


def line(a, b, h, round_caps, color=RED, rect=None):
    if rect is None:
        x0, y0 = min(a[0], b[0]) - h, min(a[1], b[1]) - h
        rect = (x0, y0, max(a[0], b[0]) + h - x0, max(a[1], b[1]) + h - y0)
    return Record(kind="line", rect=rect, radii=(a[0], a[1], b[0], b[1]), color1=color,
                  fields={16: h, 18: 1.0 if round_caps else 0.0})


def render(width, height, *records, clear=None):
    s = Stream("VSS1", width=width, height=height, clear=clear) if clear else Stream("VSS1", width=width, height=height)
    for r in records:
        s.add(r)
    results = R.check(s.to_bytes(), 0)
    outs = {r.out for r in results.values()}
    assert len(outs) == 1, "the programs differ: %r" % sorted(results)
    out = outs.pop()
    return lambda x, y: tuple(out[4 * (y * width + x):4 * (y * width + x) + 4])


class Gradients(unittest.TestCase):
    RECT = (0, 0, 100, 10)

    def test_linear(self):
        # t = 0.00500002503 at (0.5, 5.5): colour (0.995000005, 0, 0.00500002503, 1), bytes (254, 0, 16, 255);
        # t = 0.504999995 at (50.5, 5.5); t = 0.995000005 at (99.5, 5.5).
        at = render(100, 10, gradient(self.RECT, f20=0.01))
        self.assertEqual(at(0, 5), (254, 0, 16, 255))
        self.assertEqual(at(99, 5), (16, 0, 254, 255))
        rec = fields_of(self.RECT, f20=0.01)
        for x, y in ((50, 5), (50, 0), (25, 9), (75, 2)):
            with self.subTest(x=x, y=y):
                self.assertEqual(at(x, y), over_clear(gradient_sample(rec, x + 0.5, y + 0.5)))

    def test_stops_markers_and_hard_steps(self):
        cases = {
            "stops 0.25 and 0.75": dict(f20=0.01, f16=0.25, f19=0.75),
            "marked stops 2.25 and 2.75": dict(f20=0.01, f16=2.25, f19=2.75),
            "equal stops 0.5": dict(f20=0.01, f16=0.5, f19=0.5),
            "reversed stops 0.6 and 0.5": dict(f20=0.01, f16=0.6, f19=0.5),
        }
        black = (0, 0, 0, 255)
        for name, f in cases.items():
            with self.subTest(name):
                # Over opaque black a drawn opaque pixel gives the sample's bytes; an untouched one stays black.
                at = render(100, 10, gradient(self.RECT, **f), clear=(0, 0, 0, 1))
                rec = fields_of(self.RECT, **f)
                for x in (10, 24, 25, 49, 50, 59, 60, 74, 75, 90):
                    s = gradient_sample(rec, x + 0.5, 5.5)
                    self.assertEqual(at(x, 5), black if s is None else over_clear(s), "x = %d" % x)
        # The cases' anchors by hand: with marked stops x = 10 and x = 75 are untouched, x = 25 has
        # m = 0.00999999046 (bytes 254, 0, 25); equal stops step from red at 49 to blue at 50.
        at = render(100, 10, gradient(self.RECT, f20=0.01, f16=2.25, f19=2.75), clear=(0, 0, 0, 1))
        self.assertEqual([at(10, 5), at(25, 5), at(75, 5)], [black, (254, 0, 25, 255), black])
        at = render(100, 10, gradient(self.RECT, f20=0.01, f16=0.5, f19=0.5))
        self.assertEqual([at(49, 5), at(50, 5)], [(255, 0, 0, 255), (0, 0, 255, 255)])

    def test_radial(self):
        # Centre (50, 5), radii 50 and 5: t = 0.100498758 at (50.5, 5.5), 0.900055528 at (50.5, 9.5); the
        # corner (0.5, 0.5) lies beyond the ellipse (t > 1) inside the unslanted rect: colour 2.
        f = dict(f20=50, f21=5, f22=50, f23=5)
        at = render(100, 10, gradient(self.RECT, **f))
        rec = fields_of(self.RECT, **f)
        self.assertEqual(at(0, 0), (0, 0, 255, 255))
        for x, y in ((50, 5), (75, 5), (99, 5), (50, 9)):
            with self.subTest(x=x, y=y):
                self.assertEqual(at(x, y), over_clear(gradient_sample(rec, x + 0.5, y + 0.5)))

    def test_translucent_edge(self):
        # Rect from x = 0.25 with softness 0 (ramp 1): the first centre lies 0.25 inside, coverage 0.75;
        # no rate, so t = 0.5 everywhere: colour (0.25, 0, 0.25, 0.5) of half-alpha colours, times 0.75:
        # (0.1875, 0, 0.1875, 0.375), bytes (120, 0, 120, 96). Softness 1 (ramp 2) gives coverage 0.625.
        half_red, half_blue = (0.5, 0.0, 0.0, 0.5), (0.0, 0.0, 0.5, 0.5)
        at = render(8, 2, gradient((0.25, 0, 8, 2), half_red, half_blue))
        self.assertEqual(at(0, 0), (120, 0, 120, 96))
        self.assertEqual(at(1, 1), over_clear((0.25, 0.0, 0.25, 0.5)))
        at = render(8, 2, gradient((0.25, 0, 8, 2), half_red, half_blue, f18=1.0))
        self.assertEqual(at(0, 0), over_clear((0.15625, 0.0, 0.15625, 0.3125)))


class Lines(unittest.TestCase):
    def test_horizontal_cross_section_and_caps(self):
        # (10, 10.25) to (20, 10.25), half width 1: at column 15 rows 10, 9, 11 lie 0.25, 0.75, 1.25 away
        # (coverage 1, 0.75, 0.25) and row 8 1.75 (0). At (20.5, 10.5) the round cap covers 0.941, the butt
        # end nothing.
        for round_caps in (False, True):
            with self.subTest(round_caps=round_caps):
                at = render(32, 16, line((10, 10.25), (20, 10.25), 1.0, round_caps))
                self.assertEqual([at(15, y) for y in (10, 9, 11, 8)],
                                 [(255, 0, 0, 255), over_clear((0.75, 0, 0, 0.75)), (137, 0, 0, 64), (0, 0, 0, 0)])
                for x, y in ((20, 10), (9, 10), (10, 11), (20, 9), (21, 10)):
                    c = line_coverage(10, 10.25, 20, 10.25, 1.0, round_caps, x + 0.5, y + 0.5)
                    self.assertEqual(at(x, y), over_clear((c, 0, 0, c)), (x, y))
        self.assertEqual(render(32, 16, line((10, 10.25), (20, 10.25), 1.0, False))(20, 10), (0, 0, 0, 0))
        self.assertNotEqual(render(32, 16, line((10, 10.25), (20, 10.25), 1.0, True))(20, 10), (0, 0, 0, 0))

    def test_thin_lines_fade(self):
        # Half width 0.25 draws 1 pixel wide at half alpha: 0.375 and 0.125 on the rows 0.25 and 0.75 away.
        at = render(32, 16, line((10, 10.25), (20, 10.25), 0.25, True))
        self.assertEqual([at(15, 10), at(15, 9), at(15, 11)],
                         [over_clear((0.375, 0, 0, 0.375)), over_clear((0.125, 0, 0, 0.125)), (0, 0, 0, 0)])
        # Half width 0 draws nothing.
        at = render(32, 16, line((10, 10.25), (20, 10.25), 0.0, True, rect=(9, 9, 12, 3)))
        self.assertEqual(at(15, 10), (0, 0, 0, 0))

    def test_zero_length(self):
        # A = B = (5.5, 5.5), half width 1: a round dot (1 at its centre pixel, 0.5 one pixel away);
        # a butt line draws nothing at all.
        rect = (3, 3, 5, 5)
        at = render(12, 12, line((5.5, 5.5), (5.5, 5.5), 1.0, True, rect=rect))
        self.assertEqual([at(5, 5), at(6, 5), at(5, 4), at(7, 5)],
                         [(255, 0, 0, 255), (188, 0, 0, 128), (188, 0, 0, 128), (0, 0, 0, 0)])
        at = render(12, 12, line((5.5, 5.5), (5.5, 5.5), 1.0, False, rect=rect))
        self.assertEqual({at(x, y) for x in range(12) for y in range(12)}, {(0, 0, 0, 0)})

    def test_diagonal_and_visited_rect(self):
        # A diagonal through a 24 x 24 frame, drawn only where the record rect (6, 4, 8, 10) grown by 1
        # reaches: columns 5 to 14, rows 3 to 14. (Pixels whose expected bytes lie too close to a rounding
        # boundary are not compared.)
        a, b = (-10.3, -7.9), (40.7, 33.1)
        for round_caps in (False, True):
            at = render(24, 24, line(a, b, 1.5, round_caps, color=(0.5, 0.25, 0.0, 0.5), rect=(6, 4, 8, 10)))
            compared = partial = 0
            for y in range(24):
                for x in range(24):
                    c = line_coverage(a[0], a[1], b[0], b[1], 1.5, round_caps, x + 0.5, y + 0.5)
                    inside = 5 <= x < 15 and 3 <= y < 15
                    try:
                        want = over_clear((f32(0.5 * c), f32(0.25 * c), 0.0, f32(0.5 * c))) if inside else (0, 0, 0, 0)
                    except NearBoundary:
                        continue
                    self.assertEqual(at(x, y), want, (x, y, round_caps))
                    compared += 1
                    partial += inside and 0 < c < 1
            self.assertGreater(compared, 560)
            self.assertGreater(partial, 12)


if __name__ == "__main__":
    main()
