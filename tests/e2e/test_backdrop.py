"""The backdrop filter (kind 13) end to end on every program.

Expected bytes are worked out by hand where the filtered value is fixed by a colour matrix of offsets
only: the inputs are then irrelevant and a covered pixel (coverage 1 inside the rect) becomes the
matrix's output, alpha included: offsets (1, 0, 0, 1) give (255, 0, 0, 255), a zero matrix with alpha
offset 1 opaque black, offsets 0.5 the colour srgb_to_linear(0.5) * 0.5 (sRGB byte 92) with alpha byte
128 (127.5 rounded half up). Where the blur itself shows, the tests compare relations that hold exactly:
a uniform frame comes out unchanged, rows of vertically uniform content come out identical, and a
filter's pixels do not depend on an earlier filter elsewhere.
"""
import unittest

from e2e import Record, Runner, Stream, main
from pixel_bytes import f32, srgb8

R = Runner()
LARGE, SMALL = ("large",), ("small",)

ZERO_BLACK = [[0] * 5, [0] * 5, [0] * 5, [0, 0, 0, 0, 1]]
RED = [[0, 0, 0, 0, 1], [0] * 5, [0] * 5, [0, 0, 0, 0, 1]]
GREEN = [[0] * 5, [0, 0, 0, 0, 1], [0] * 5, [0, 0, 0, 0, 1]]
BLUE = [[0] * 5, [0] * 5, [0, 0, 0, 0, 1], [0, 0, 0, 0, 1]]
HALVES = [[0, 0, 0, 0, 0.5], [0, 0, 0, 0, 0.5], [0, 0, 0, 0, 0.5], [0, 0, 0, 0, 0.5]]


def backdrop(rect, radius=0.0, opacity=1.0, matrix=None, radii=(0, 0, 0, 0), clip=None):
    return Record(kind="backdrop_filter", rect=rect, radii=radii, color1=(0, 0, 0, opacity), fields={16: radius, 19: 1},
                  color_matrix=matrix, clip=clip)


def probe(x, y, w, h, color):
    return Record(kind="rounded_rect", rect=(x, y, w, h), color1=color)


def layer(opacity):
    return Record(kind="begin_layer", color1=(0, 0, 0, opacity))


def end():
    return Record(kind="end_layer")


def stream(width, height, *records, clear=None, revision="VSS5"):
    s = Stream(revision, width, height, clear=clear)
    s.add(*records)
    return s.to_bytes()


def pixels(out):
    return [tuple(out[i:i + 4]) for i in range(0, len(out), 4)]


class ColorMatrix(unittest.TestCase):
    def test_offsets_fix_the_filtered_value(self):
        # White at x 0..8, black at 8..16 (both opaque), transparent below row 4. Filters with corner
        # radius 0 on whole pixels cover their rects fully.
        w, h = 24, 8
        base = [probe(0, 0, 8, 4, (1, 1, 1, 1)), probe(8, 0, 8, 4, (0, 0, 0, 1))]
        cases = {
            "zero matrix, alpha offset 1": (ZERO_BLACK, (0, 0, 0, 255)),
            "offsets (1, 0, 0, 1)": (RED, (255, 0, 0, 255)),
            "offsets 0.5": (HALVES, (srgb8(f32(0.21404114) * 0.5),) * 3 + (128,)),
        }
        for name, (matrix, inside) in cases.items():
            with self.subTest(name):
                out = pixels(R.output(stream(w, h, *base, backdrop((4, 2, 16, 4), radius=3, matrix=matrix))))
                for y in range(h):
                    for x in range(w):
                        if 4 <= x < 20 and 2 <= y < 6:
                            want = inside
                        elif y < 4 and x < 8:
                            want = (255, 255, 255, 255)
                        elif y < 4 and x < 16:
                            want = (0, 0, 0, 255)
                        else:
                            want = (0, 0, 0, 0)
                        self.assertEqual(out[y * w + x], want, (x, y))
        self.assertEqual(srgb8(f32(0.21404114) * 0.5), 92)  # 1.055 * 0.10702^(1/2.4) - 0.055 = 0.3608

    def test_payload_slots_in_a_group_and_outside(self):
        # Inside a group a filter reads the payload slot of its index (1 and 2 here), outside layers
        # slot 0. Over the transparent plane the matrices give opaque red and green, which the layer
        # composites at 0.5: (0.5, 0, 0, 0.5). The blue filter after the group reads slot 0.
        data = stream(16, 4, layer(0.5), backdrop((0, 0, 4, 4), matrix=RED), backdrop((4, 0, 4, 4), matrix=GREEN),
                      end(), backdrop((12, 0, 4, 4), radius=2, matrix=BLUE))
        half = srgb8(0.5)
        out = pixels(R.output(data))
        for y in range(4):
            for x in range(16):
                want = [(half, 0, 0, 128), (0, half, 0, 128), (0, 0, 0, 0), (0, 0, 255, 255)][x // 4]
                self.assertEqual(out[y * 16 + x], want, (x, y))


class Blur(unittest.TestCase):
    def test_uniform_frame_is_unchanged(self):
        # The clear colour everywhere: with level-0 sizes that are powers of two every texel and sample
        # of the pyramid is the pixel's decode truncated to binary16, which encodes back to its bytes.
        clear = (0.3, 0.12, 0.05, 0.8)
        plain = R.output(stream(256, 128, clear=clear))
        self.assertEqual(len(set(pixels(plain))), 1)
        for revision in ("VSS5", "VSI4"):
            for radius, opacity in ((0, 1), (6, 0.5), (40, 1), (200, 0.8)):
                with self.subTest(revision=revision, radius=radius):
                    f = backdrop((60.5, 30.25, 120, 60), radius=radius, opacity=opacity, radii=(20, -12, 0, 6.5),
                                 clip=dict(rect=(70, 20, 170.5, 80), feathers=(5, 0, -3, 2), radius=9))
                    R.check(stream(256, 128, f, clear=clear, revision=revision), 0, out=plain)

    def test_no_seams_across_band_boundaries(self):
        # Vertical stripes in a top-level layer over a 1024 x 128 frame, which would replay in bands of
        # 64 rows; the filter makes the group run over the whole frame at once. The stripes do not
        # change along y and every tap fraction along y is exact (128 rows, 64 level-0 rows), so every
        # filtered row is the same, across row 64 too, and differs from the stripes.
        w, h = 1024, 128
        stripes = [probe(16 * i, 0, 16, h, ((i * 37 % 10) / 10, (i * 61 % 10) / 10, 0.5, 1)) for i in range(w // 16)]
        rows = pixels(R.output(stream(w, h, layer(0.5), *stripes, backdrop((100, 40, 800, 50), radius=8), end())))
        plain = pixels(R.output(stream(w, h, layer(0.5), *stripes, end())))
        filtered = [tuple(rows[y * w:(y + 1) * w]) for y in range(40, 90)]
        self.assertEqual(len(set(filtered)), 1)
        self.assertNotEqual(filtered[0], tuple(plain[50 * w:51 * w]))
        self.assertEqual(rows[:40 * w], plain[:40 * w])
        self.assertEqual(rows[90 * w:], plain[90 * w:])

    def test_filter_after_a_disjoint_filter(self):
        # A filter's pixels depend only on the target under its source region, not on what an earlier
        # filter of another size left in the pyramid buffer or the tap tables.
        w, h = 512, 64
        scene = [probe(8 * i + (i % 3), (i * 7) % 40, 6 + i % 5, 20, ((i % 4) / 4, (i % 5) / 5, (i % 7) / 7, 1))
                 for i in range(60)]
        second = backdrop((330.5, 8, 150, 40), radius=5, radii=(10, 10, 10, 10))
        alone = pixels(R.output(stream(w, h, *scene, second)))
        both = pixels(R.output(stream(w, h, *scene, backdrop((0, 0, 200, 64), radius=60, opacity=0.7), second)))
        for y in range(h):
            self.assertEqual(both[y * w + 300:(y + 1) * w], alone[y * w + 300:(y + 1) * w], y)
        self.assertNotEqual(both[:300], alone[:300])

    def test_level_below_5_rejects_the_record(self):
        R.check(stream(8, 8, backdrop((0, 0, 4, 4), matrix=RED), revision="VSS4"), 64)


if __name__ == "__main__":
    main()
