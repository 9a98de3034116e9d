"""Layers through every program: top-level replay accounting and nesting, bands, layer compositing.

Expected bytes are worked out from the blend rules with every step rounded to float32: a framebuffer
colour byte is the sRGB encoding of the premultiplied linear value times 255, rounded half up (the
helper refuses values too close to a rounding boundary, where only the stored thresholds decide), an
alpha byte is round-half-up of a * 255 in float32. Destinations are 0 or 255 bytes, whose decoded
values are exactly 0 and 1, unless a case says otherwise. Probes are axis-aligned rounded rects with
radius 0 and softness 0 on whole pixels: coverage 1 on the pixels they cover, 0 elsewhere.
"""
import math
import unittest

from e2e import Record, Runner, Stream, main
from pixel_bytes import alpha8, f32, over_clear, srgb8

R = Runner()
LARGE, SMALL = ("large",), ("small",)

WHITE = (1.0, 1.0, 1.0, 1.0)
GREY = (0.5, 0.5, 0.5, 0.5)
RED_75 = (0.75, 0.0, 0.0, 0.75)


def pixel(r, g, b, a):
    """Framebuffer bytes of a premultiplied linear sample blended over a zero pixel."""
    return over_clear((r, g, b, a))


def image(width, height, fill=(0, 0, 0, 0)):
    return [[fill] * width for _ in range(height)]


def paint(img, x0, y0, x1, y1, px):
    for y in range(y0, y1):
        for x in range(x0, x1):
            img[y][x] = px


def image_bytes(img):
    return b"".join(bytes(p) for row in img for p in row)


def layer(opacity=1.0, additive=0, clip=None, fields=None):
    f = {16: additive}
    f.update(fields or {})
    return Record(kind="begin_layer", color1=(0, 0, 0, opacity), fields=f, clip=clip)


def end():
    return Record(kind="end_layer")


def probe(x, y, w, h, color):
    return Record(kind="rounded_rect", rect=(x, y, w, h), color1=color)


def stream(width, height, *records, revision="VSS1", count=None):
    s = Stream(revision, width, height, count=count)
    s.add(*records)
    return s.to_bytes()


def nested(depth, inner, **layer_args):
    """depth nested layers around the records `inner`."""
    return [layer(**layer_args) for _ in range(depth)] + list(inner) + [end() for _ in range(depth)]


class ReplayAccounting(unittest.TestCase):
    def test_begin_then_end_consumes_two_records(self):
        # The probe after the group runs at the top level; had the group consumed one record more or
        # less, an end-layer record would run outside any layer or the probe would be lost.
        data = stream(4, 1, layer(0.5), end(), probe(1, 0, 1, 1, WHITE))
        want = image(4, 1)
        paint(want, 1, 0, 2, 1, (255, 255, 255, 255))
        R.check(data, 0, out=image_bytes(want))

    def test_group_must_close_within_the_declared_records(self):
        cases = {
            "only the begin-layer record declared": stream(4, 1, layer(0.5), end(), count=1),
            "stream ends inside the layer": stream(4, 1, layer(0.5), probe(0, 0, 1, 1, WHITE)),
            "nested layer left open": stream(4, 1, layer(0.5), layer(0.5), end()),
            "inner end declared, outer end not": stream(4, 1, layer(0.5), layer(0.5), end(), end(), count=3),
        }
        for name, data in cases.items():
            with self.subTest(name):
                R.check(data, 64)

    def test_end_layer_outside_any_layer_fails(self):
        R.check(stream(4, 1, end()), 64)
        R.check(stream(4, 1, layer(0.5), end(), end()), 64)

    def test_sixteen_open_layers_pass_seventeen_fail(self):
        # Additive layers of opacity 1 each carry the grey probe unchanged into their parent (plane 0
        # plus the clamped 0.5), so the pixel shows that all sixteen planes were composited.
        want = image(4, 1)
        paint(want, 0, 0, 2, 1, pixel(*GREY))
        for depth, status in ((16, 0), (17, 64)):
            with self.subTest(depth=depth):
                data = stream(4, 1, *nested(depth, [probe(0, 0, 2, 1, GREY)], additive=1))
                R.check(data, status, out=image_bytes(want) if status == 0 else None)


class Bands(unittest.TestCase):
    """A band holds at most 65536 pixels, so sixteen nested full-band planes fit the large plane store
    (1048576 pixels) exactly at width 4096 (16 rows) and width 16 (one band of 4096 rows), and at width
    3000 (21 rows, 1008000 pixels; 22 rows would not fit). The grey probe crosses band boundaries and
    must come out whole; the white probe after the group, in the top row, shows that the depth-0 rect
    is the whole frame again."""

    def banded(self, width, height, probe_rect, profiles):
        x, y, w, h = probe_rect
        inner = [probe(x, y, w, h, GREY)]
        data = stream(width, height, *nested(16, inner, additive=1), probe(0, 0, 1, 1, WHITE))
        want = image(width, height)
        paint(want, x, y, x + w, y + h, pixel(*GREY))
        want[0][0] = (255, 255, 255, 255)
        R.check(data, 0, profiles=profiles, out=image_bytes(want))

    def test_width_4096_bands_of_16_rows(self):
        self.banded(4096, 40, (100, 10, 50, 20), LARGE)  # bands 0..15, 16..31, 32..39

    def test_width_3000_bands_of_21_rows(self):
        self.banded(3000, 55, (10, 19, 30, 26), LARGE)  # bands 0..20, 21..41, 42..54

    def test_width_16_one_band(self):
        self.banded(16, 4096, (3, 1000, 5, 3000), LARGE)
        self.banded(16, 1024, (3, 10, 5, 1000), SMALL)  # 16 planes of 16384 pixels fill the small store


class PlaneStoreProfiles(unittest.TestCase):
    def test_nested_full_band_layers_fit_large_not_small(self):
        # Width 1024: one band of 64 rows, 65536 pixels a plane. The small store holds four.
        inner = [probe(0, 0, 4, 4, GREY)]
        for depth, small_status in ((4, 0), (5, 64)):
            with self.subTest(depth=depth):
                data = stream(1024, 64, *nested(depth, inner, opacity=0.5))
                want = image(1024, 64)
                v = 0.5 * 0.5 ** depth  # exact in float32
                paint(want, 0, 0, 4, 4, pixel(v, v, v, v))
                if small_status == 0:
                    R.check(data, 0, out=image_bytes(want))
                else:
                    R.check(data, 0, profiles=LARGE, out=image_bytes(want))
                    R.check(data, small_status, profiles=SMALL)


class Compositing(unittest.TestCase):
    def test_opacity_half_over_a_probe(self):
        # Red background at x 0..3, green in a layer of opacity 0.5 at x 2..5. Over red: R 0 + 1 * 0.5,
        # G 0.5, A 0.5 + 1 * 0.5 = 1. Over nothing: (0, 0.5, 0, 0.5).
        data = stream(6, 1, probe(0, 0, 4, 1, (1, 0, 0, 1)), layer(0.5), probe(2, 0, 4, 1, (0, 1, 0, 1)), end())
        want = image(6, 1)
        paint(want, 0, 0, 2, 1, (255, 0, 0, 255))
        paint(want, 2, 0, 4, 1, (srgb8(0.5), srgb8(0.5), 0, 255))
        paint(want, 4, 0, 6, 1, (0, srgb8(0.5), 0, alpha8(0.5)))
        R.check(data, 0, out=image_bytes(want))

    def test_nested_opacities(self):
        # Outer 0.5 holds white at x 0..1; inner 0.5 holds white at x 1..2: inner over the outer's
        # white gives 0.5 + 1 * 0.5 = 1 in the outer plane, alone 0.5; the outer halves everything.
        data = stream(4, 1, layer(0.5), probe(0, 0, 2, 1, WHITE), layer(0.5), probe(1, 0, 2, 1, WHITE), end(), end())
        want = image(4, 1)
        paint(want, 0, 0, 2, 1, pixel(0.5, 0.5, 0.5, 0.5))
        paint(want, 2, 0, 3, 1, pixel(0.25, 0.25, 0.25, 0.25))
        R.check(data, 0, out=image_bytes(want))

    def test_opacity_zero_draws_nothing(self):
        # The children of an empty layer are empty too, additive or not; the probe after it still draws.
        inner = [probe(0, 0, 4, 1, WHITE), layer(1.0, additive=1), probe(0, 0, 4, 1, WHITE), end()]
        data = stream(4, 1, layer(0.0), *inner, end(), probe(3, 0, 1, 1, WHITE))
        want = image(4, 1)
        want[0][3] = (255, 255, 255, 255)
        R.check(data, 0, out=image_bytes(want))

    def test_additive_layer_against_an_ordinary_one(self):
        # Two (0.75, 0, 0, 0.75) probes overlap at x 2..3, in a layer of opacity 0.5. Additive: the
        # plane holds 1.5 there, read as 1, times 0.5. Ordinary: 0.75 + 0.75 * 0.25 = 0.9375, times 0.5.
        # Alone: 0.375 either way.
        def run(additive):
            return stream(6, 1, layer(0.5, additive=additive), probe(0, 0, 4, 1, RED_75), probe(2, 0, 4, 1, RED_75),
                          end())

        for additive, overlap in ((1, 0.5), (0, f32(0.5 * f32(0.75 + f32(0.75 * 0.25))))):
            with self.subTest(additive=additive):
                want = image(6, 1)
                paint(want, 0, 0, 6, 1, pixel(0.375, 0, 0, 0.375))
                paint(want, 2, 0, 4, 1, pixel(overlap, 0, 0, overlap))
                R.check(run(additive), 0, out=image_bytes(want))

    def test_plain_child_of_an_additive_parent_keeps_its_own_plane(self):
        # The child (opacity 1, no clip, not additive) would be elided anywhere else. With a plane of its
        # own its probes blend source-over to 0.9375, which the parent adds to its zero plane; elided,
        # the parent would add them to 1.5 and read 1.
        data = stream(6, 1, layer(1.0, additive=1), layer(1.0), probe(0, 0, 4, 1, RED_75), probe(2, 0, 4, 1, RED_75),
                      end(), end())
        overlap = f32(0.75 + f32(0.75 * 0.25))
        want = image(6, 1)
        paint(want, 0, 0, 6, 1, pixel(0.75, 0, 0, 0.75))
        paint(want, 2, 0, 4, 1, pixel(overlap, 0, 0, overlap))
        R.check(data, 0, out=image_bytes(want))

    def test_radial_mask_rows(self):
        # Mask centre (8, 0.5), inner radius 2, outer 6: weight clamp(((dist - 4) / 4) + 0.5) over
        # white content, so every channel is the weight. Row 1 is 1 below the centre.
        cx, cy, inner, outer = 8.0, 0.5, 2.0, 6.0
        mean, ramp = f32((inner + outer) * 0.5), f32(max(outer - inner, 1.0))
        width, height = 16, 2
        data = stream(width, height, Record(kind="begin_layer", radii=(cx, cy, inner, outer), color1=(0, 0, 0, 1)),
                      probe(0, 0, width, height, WHITE), end())
        want = image(width, height)
        for y in range(height):
            for x in range(width):
                dx, dy = f32(x + 0.5 - cx), f32(y + 0.5 - cy)
                dist = f32(math.sqrt(f32(f32(dx * dx) + f32(dy * dy))))
                w = min(max(f32(f32(f32(dist - mean) / ramp) + 0.5), 0.0), 1.0)
                want[y][x] = pixel(w, w, w, w)
        R.check(data, 0, out=image_bytes(want))

    def test_own_rect_mode(self):
        # Field 19 = 1 bounds the layer by its own rect (1.5, 0, 2, 1): x from floor(1.5) = 1 to
        # ceil(3.5) = 4. Fields 4..7 describe a radial mask that own-rect mode never applies.
        rec = Record(kind="begin_layer", rect=(1.5, 0, 2, 1), radii=(2, 0, 0, 3), color1=(0, 0, 0, 1),
                     fields={19: 1})
        data = stream(6, 1, rec, probe(0, 0, 6, 1, WHITE), end())
        want = image(6, 1)
        paint(want, 1, 0, 4, 1, (255, 255, 255, 255))
        R.check(data, 0, out=image_bytes(want))

    def test_elision_at_clip_edges_near_whole_pixels(self):
        # Clip x0 = 10.0004 lies within 0.001 of 10: the layer is elided, its probe drawn straight into
        # the frame over x 10..19 at full coverage. At 10.002 it has a plane from x 10, and compositing
        # with the clip gives column 10 the coverage (10.5 - 10.002) + 0.5.
        def run(x0):
            return stream(24, 1, layer(1.0, clip=dict(rect=(x0, 0, 20, 20))), probe(0, 0, 24, 1, WHITE), end())

        aligned = image(24, 1)
        paint(aligned, 10, 0, 20, 1, (255, 255, 255, 255))
        R.check(run(10.0004), 0, out=image_bytes(aligned))
        c = f32(f32(10.5 - f32(10.002)) + 0.5)
        trimmed = [row[:] for row in aligned]
        trimmed[0][10] = pixel(c, c, c, c)
        self.assertEqual(trimmed[0][10][3], 254)
        R.check(run(10.002), 0, out=image_bytes(trimmed))


class WholeFrameGroups(unittest.TestCase):
    """Groups that need the whole frame at once (a blurred or transformed layer, a backdrop filter
    anywhere in them) run once over the whole frame; the same groups without that layer or record
    replay in bands."""

    def test_whole_frame(self):
        plain = [layer(0.5), probe(0, 0, 2, 1, WHITE)]
        cases = {
            "blurred top-level layer": ("VSS3", [layer(0.5, fields={18: 1.0}), end()]),
            "blurred nested layer": ("VSS3", plain + [layer(0.5, fields={18: 1.0}), end(), end()]),
            "rotation shorthand": ("VSS2", plain + [layer(0.5, fields={13: 0.5}), end(), end()]),
            "affine layer": ("VSS1", plain + [layer(0.5, fields={19: 3, 12: 1, 15: 1}), end(), end()]),
        }
        for name, (revision, records) in cases.items():
            with self.subTest(name):
                R.check(stream(4, 1, *records, revision=revision), 0)
        # The same streams with the layer made plain render.
        R.check(stream(4, 1, *plain, layer(0.5), end(), end(), revision="VSS3"), 0)
        # Below level 2 a non-zero field 13 is no rotation.
        R.check(stream(4, 1, *plain, layer(0.5, fields={13: 0.5}), end(), end(), revision="VSS1"), 0)

    def test_backdrop_filter_in_a_nested_layer(self):
        # The filter sees only its own (empty) plane: a zero matrix with alpha offset 1 makes its pixel
        # opaque black (coverage 1 at the centre of the 1 x 1 rect). Composited at 0.5 over the outer
        # white: (0.5, 0.5, 0.5, 1); the outer layer halves everything.
        black = [[0] * 5, [0] * 5, [0] * 5, [0, 0, 0, 0, 1]]
        backdrop = Record(kind="backdrop_filter", rect=(0, 0, 1, 1), color1=(0, 0, 0, 1), fields={19: 1},
                          color_matrix=black)
        data = stream(4, 1, layer(0.5), probe(0, 0, 2, 1, WHITE), layer(0.5), backdrop, end(), end(),
                      revision="VSS5")
        want = image(4, 1)
        want[0][0] = pixel(0.25, 0.25, 0.25, 0.5)
        want[0][1] = pixel(0.5, 0.5, 0.5, 0.5)
        R.check(data, 0, out=image_bytes(want))
        # Opacity 0 draws nothing: the group renders as without the filter.
        empty = Record(kind="backdrop_filter", rect=(0, 0, 1, 1), fields={19: 1})
        want[0][0] = pixel(0.5, 0.5, 0.5, 0.5)
        R.check(stream(4, 1, layer(0.5), probe(0, 0, 2, 1, WHITE), layer(0.5), empty, end(), end(), revision="VSS5"),
                0, out=image_bytes(want))


if __name__ == "__main__":
    main()
