"""Self-test of the stream builder (tools/vstream.py) against layouts worked
out by hand: every expected word below is written as its bit pattern."""

import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))

from vstream import (Bits, Record, Stream, f16_bits, pack_corner_radii,  # noqa: E402
                     radius_word, from_description, named_description, KINDS)


def u32s(*words):
    return struct.pack("<%dI" % len(words), *words)


def words_of(data, start, n):
    return list(struct.unpack_from("<%dI" % n, data, start))


ONE, TWO, THREE, FOUR, HALF = 0x3F800000, 0x40000000, 0x40400000, 0x40800000, 0x3F000000
NEG_1E6, POS_1E6 = 0xC9742400, 0x49742400
NO_CLIP = [NEG_1E6, NEG_1E6, POS_1E6, POS_1E6, 0, 0, 0, 0]


class HeaderTest(unittest.TestCase):
    def test_legacy_header(self):
        s = Stream("legacy", width=3, height=2)
        s.add(Record(kind="triangle"))
        data = s.to_bytes()
        self.assertEqual(data[:12], u32s(3, 2, 1))
        self.assertEqual(len(data), 12 + 128)
        self.assertEqual(words_of(data, 12 + 4 * 17, 1), [0x40C00000])  # 6.0
        self.assertEqual(words_of(data, 12 + 96, 8), NO_CLIP)

    def test_vss1_header_with_extension_and_atlas(self):
        s = Stream("VSS1", width=16, height=8)
        s.set_atlas(2, 1, [0, 255]).set_clear(0.0, 0.0, 0.0, 1.0)
        expected = (b"VSS1" + u32s(16, 8)
                    + u32s(0, 2, 1, 0, 0, 0, ONE) + b"\x00\xff")
        self.assertEqual(s.to_bytes(), expected)
        # Default extension of a magic stream: 1 x 1 atlas of one zero byte,
        # clear colour zero.
        self.assertEqual(Stream("VSI2", 1, 1).to_bytes(),
                         b"VSI2" + u32s(1, 1) + u32s(0, 1, 1, 0, 0, 0, 0) + b"\x00")

    def test_header_and_extension_overrides(self):
        s = Stream("VSS2", 4, 4).header_word(0, "VSS7").ext_word(1, 2049)
        s.add(Record(), Record())
        data = s.to_bytes()
        self.assertEqual(data[:4], b"VSS7")
        self.assertEqual(words_of(data, 12, 3), [2, 2049, 1])
        self.assertEqual(words_of(Stream("VSS3", 4, 4).set_count(9).to_bytes(), 12, 1), [9])


class RecordTest(unittest.TestCase):
    def test_field_placement(self):
        r = Record(kind="line", rect=(1, 2, 3, 4), radii=(0.5, -1, 0.25, -0.0),
                   color1=(0.5, 0, 0, 1), color2=(0, 0.25, 0, 0.5),
                   color3=(1, 1, 1, 1), fields={16: 2.0, 18: Bits(0x7FC00000)},
                   bits={19: 0xDEADBEEF})
        data = r.to_bytes()
        self.assertEqual(len(data), 128)
        expected = [ONE, TWO, THREE, FOUR,
                    HALF, 0xBF800000, 0x3E800000, 0x80000000,
                    HALF, 0, 0, ONE,
                    0, 0x3E800000, 0, HALF,
                    TWO, 0x40A00000, 0x7FC00000, 0xDEADBEEF,
                    ONE, ONE, ONE, ONE] + NO_CLIP
        self.assertEqual(words_of(data, 0, 32), expected)

    def test_float_encoding_edges(self):
        cases = [(1e39, 0x7F800000), (-1e39, 0xFF800000), (float("inf"), 0x7F800000),
                 (float("nan"), 0x7FC00000), (1000000.0625, 0x49742401),
                 (0.1, 0x3DCCCCCD)]
        for value, bits in cases:
            with self.subTest(value=value):
                self.assertEqual(Record().field(0, value).get_bits(0), bits)

    def test_half_float_encoding(self):
        cases = [(1.0, 0x3C00), (0.5, 0x3800), (-2.0, 0xC000), (-4.0, 0xC400),
                 (0.1, 0x2E66), (65504.0, 0x7BFF), (65519.0, 0x7BFF),
                 (65520.0, 0x7C00), (1e9, 0x7C00), (float("-inf"), 0xFC00),
                 (float("nan"), 0x7E00), (-0.0, 0x8000),
                 (2.0 ** -24, 0x0001), (2.0 ** -25, 0x0000),       # tie to even: 0
                 (3 * 2.0 ** -26, 0x0001), (2.0 ** -14, 0x0400),
                 (1 + 2.0 ** -11, 0x3C00), (1 + 3 * 2.0 ** -11, 0x3C02),  # ties
                 (6e-5, 0x03EF)]
        for value, bits in cases:
            with self.subTest(value=value):
                self.assertEqual(f16_bits(value), bits)

    def test_clip_block_packing(self):
        r = Record().clip(rect=(1, 2, 3, 4), feathers=(1.0, 0.5, -4.0, 0.1),
                          offsets=(51, 0, 127, 255), radius=10.0)
        data = r.to_bytes()
        self.assertEqual(words_of(data, 96, 4), [ONE, TWO, THREE, FOUR])
        self.assertEqual(data[112:120], bytes([0x00, 0x3C, 0x00, 0x38, 0x00, 0xC4, 0x66, 0x2E]))
        self.assertEqual(data[120:124], bytes([51, 0, 127, 255]))
        self.assertEqual(words_of(data, 124, 1), [0x41200000])
        raw = Record().clip(feather_bits=(0x7C00, 0xFC00, 0x7E00, 0x0001), radii_word=0x7FC00000)
        self.assertEqual(raw.to_bytes()[112:128],
                         bytes([0x00, 0x7C, 0x00, 0xFC, 0x00, 0x7E, 0x01, 0x00,
                                0, 0, 0, 0, 0x00, 0x00, 0xC0, 0x7F]))
        # no_clip restores the default block.
        self.assertEqual(words_of(raw.no_clip().to_bytes(), 96, 8), NO_CLIP)

    def test_edge_offset_fractions_follow_the_family(self):
        # S family: b / 255 (0.2 -> 51, 0.6 -> 153, 1 -> 255);
        # I family: b * (1/127) (0.2 -> 25, 0.6 -> 76, 1 -> 127).
        for revision, expected in (("legacy", [51, 153, 255, 0]), ("VSS1", [51, 153, 255, 0]),
                                   ("VSI1", [25, 76, 127, 0])):
            with self.subTest(revision=revision):
                r = Record(kind="triangle", clip=dict(offset_fractions=(0.2, 0.6, 1.0, 0.0)))
                s = Stream(revision, 1, 1).add(r)
                off = s.layout()["records"][0]
                self.assertEqual(list(s.to_bytes()[off + 120:off + 124]), expected)
        with self.assertRaises(ValueError):
            Record().clip(offset_fractions=(1.5, 0, 0, 0))

    def test_corner_radii_word(self):
        cases = [((2.5, 0, 63.5, 0.5), 0x603FC005),      # lanes 5, 0, 127, 1
                 ((10, 254, 2, 0), 0x70007F85),          # bit 28: lanes 5, 127, 1, 0
                 ((-2.5, -2.5, -2.5, -2.5), 0xE0A14285),  # bit 31, lanes 5
                 ((0, 0, 0, 0), 0x60000000),
                 ((0, -200, 0, 0), 0xF0003200)]          # bits 31 and 28, lane 100 at 7
        for radii, word in cases:
            with self.subTest(radii=radii):
                self.assertEqual(pack_corner_radii(*radii), word)
                data = Record().clip(corner_radii=radii).to_bytes()
                self.assertEqual(words_of(data, 124, 1), [word])
        for radii in [(1, -1, 0, 0), (0.25, 0, 0, 0), (2.5, 100, 0, 0), (256, 0, 0, 0)]:
            with self.subTest(radii=radii), self.assertRaises(ValueError):
                pack_corner_radii(*radii)
        self.assertEqual(radius_word(-3.0), 0xC0400000)
        with self.assertRaises(ValueError):
            radius_word(2.0 ** 65)                       # pattern 0x60000000


class PayloadAndTextureTest(unittest.TestCase):
    def test_backdrop_record_with_color_matrix(self):
        matrix = [[1, 0, 0, 0, 0.25], [0, 1, 0, 0, 0], [0, 0, 1, 0, 0], [0, 0, 0, 1, 0.5]]
        s = Stream("VSS5", 2, 2)
        s.record(kind="backdrop_filter", rect=(0, 0, 2, 2), color1=(0, 0, 0, 1),
                 fields={19: 1.0}, color_matrix=matrix)
        data = s.to_bytes()
        rec = 12 + 28 + 1 + 8            # header, extension, atlas, 0 x 0 texture
        self.assertEqual(data[:rec], b"VSS5" + u32s(2, 2) + u32s(1, 1, 1, 0, 0, 0, 0)
                         + b"\x00" + u32s(0, 0))
        self.assertEqual(words_of(data, rec + 4 * 17, 3), [0x41500000, ONE, ONE])  # 13, 1, 1
        payload = [0] * 20
        payload[0] = payload[6] = payload[12] = payload[18] = ONE
        payload[4] = 0x3E800000          # row 0 offset at byte 16
        payload[19] = HALF               # row 3 offset at byte 76
        self.assertEqual(words_of(data, rec + 128, 20), payload)
        self.assertEqual(len(data), rec + 128 + 80)
        self.assertEqual(s.layout()["payloads"], [rec + 128])
        quiet = Record(kind=13).color_matrix([0] * 20, switch=False)
        self.assertEqual(quiet.get_bits(18), 0)
        with self.assertRaises(ValueError):
            Record().color_matrix([0] * 19)

    def test_vss6_texture_array(self):
        s = Stream("VSS6", 2, 1)
        s.set_atlas(1, 1, [7])
        s.add_texture(1, 1, [(1, 2, 3, 4)]).add_texture(2, 1, bytes(range(5, 13)))
        expected = (b"VSS6" + u32s(2, 1) + u32s(0, 1, 1, 0, 0, 0, 0) + b"\x07"
                    + u32s(2) + u32s(1, 1) + bytes([1, 2, 3, 4])
                    + u32s(2, 1) + bytes(range(5, 13)))
        self.assertEqual(s.to_bytes(), expected)
        self.assertEqual(s.layout()["textures"], [45, 57])
        data = s.set_texture_count(11).to_bytes()
        self.assertEqual(words_of(data, 41, 1), [11])
        with self.assertRaises(ValueError):
            Stream("VSS6", 1, 1).add_texture(2, 2, b"\x00" * 4)   # 16 bytes needed

    def test_single_texture_defaults(self):
        head = 12 + 28 + 1
        cases = [("VSS4", None, u32s(1, 1) + bytes(4)),
                 ("VSI3", (2, 1, (9, 8, 7, 6)), u32s(2, 1) + bytes([9, 8, 7, 6]) * 2),
                 ("VSI4", None, u32s(0, 0)), ("VSS5", (0, 0, b""), u32s(0, 0))]
        for revision, texture, block in cases:
            with self.subTest(revision=revision):
                s = Stream(revision, 1, 1)
                if texture:
                    s.set_texture(*texture)
                self.assertEqual(s.to_bytes()[head:], block)
        with self.assertRaises(ValueError):
            Stream("VSS3", 1, 1).set_texture(1, 1)


class TexturePatternTest(unittest.TestCase):
    def test_pictures_built_at_the_texture_size(self):
        from vstream import icon_texels, photo_texels
        photo = photo_texels(40, 24)
        self.assertEqual(len(photo), 40 * 24 * 4)
        self.assertEqual(set(photo[3::4]), {255})                  # opaque
        self.assertGreater(len(set(photo[0::4])), 40)              # a picture, not a fill
        self.assertEqual(photo, photo_texels(40, 24))
        icon = icon_texels(32, 32)
        alpha = [icon[4 * k + 3] for k in range(32 * 32)]
        self.assertEqual(set(icon[0::4]) | set(icon[1::4]) | set(icon[2::4]), {255})
        self.assertEqual(alpha[16 * 32 + 16], 255)                 # inside the star
        self.assertEqual(alpha[0] + alpha[31] + alpha[31 * 32] + alpha[32 * 32 - 1], 0)
        self.assertEqual(alpha[31 * 32 + 16], 0)                   # between the two lower points
        self.assertTrue(0 < alpha[2 * 32 + 16] < 255)              # the top point's antialiased tip
        for y in range(32):                                        # symmetric about the vertical axis
            self.assertEqual(alpha[y * 32:y * 32 + 16], alpha[y * 32 + 16:y * 32 + 32][::-1])

    def test_json_pattern_key(self):
        from vstream import from_description, photo_texels
        s = from_description({"revision": "VSS5", "texture": {"width": 5, "height": 3, "pattern": "photo"}})
        self.assertEqual(s.to_bytes()[41:], u32s(5, 3) + photo_texels(5, 3))
        with self.assertRaises(ValueError):
            from_description({"revision": "VSS5", "texture": {"width": 1, "height": 1, "pattern": "sky"}})


class MalformedTest(unittest.TestCase):
    def test_edits_of_the_finished_bytes(self):
        base = u32s(2, 2, 1) + Record(kind=6).to_bytes()
        cases = [
            (lambda s: s.truncate(11), base[:11]),
            (lambda s: s.truncate(-1), base[:-1]),
            (lambda s: s.append(b"\x00"), base + b"\x00"),
            (lambda s: s.patch_u32(8, 5), u32s(2, 2, 5) + base[12:]),
            (lambda s: s.patch_f32(12, 1.0), base[:12] + u32s(ONE) + base[16:]),
            (lambda s: s.truncate(12).append(b"\xAA"), base[:12] + b"\xAA"),
            (lambda s: s.patch(140, b"\x01"), base + b"\x01"),
            (lambda s: s.raw(b"\x55\x66"), base + b"\x55\x66"),
            (lambda s: s.set_count(0), u32s(2, 2, 0) + base[12:]),
        ]
        for i, (edit, expected) in enumerate(cases):
            with self.subTest(case=i):
                s = Stream("legacy", 2, 2).add(Record(kind=6))
                edit(s)
                self.assertEqual(s.to_bytes(), expected)

    def test_extension_settings_need_a_magic(self):
        for call in (lambda s: s.set_atlas(1, 1), lambda s: s.set_clear(0, 0, 0, 0),
                     lambda s: s.ext_word(0, 1)):
            with self.assertRaises(ValueError):
                call(Stream("legacy", 1, 1))


class CommandLineTest(unittest.TestCase):
    def run_tool(self, description):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "d.json")
            with open(path, "w") as f:
                json.dump(description, f)
            done = subprocess.run([os.path.join(ROOT, "tools", "vstream"), path],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def test_json_description(self):
        out = self.run_tool({
            "revision": "VSI1", "width": 3, "height": 2, "clear": [0, 0, 0, "0x3f800000"],
            "atlas": {"width": 1, "height": 2, "hex": "0aff"},
            "records": [{"kind": "triangle", "rect": [1, 2, 3, 4], "fields": {"16": 7},
                         "clip": {"rect": [0, 0, 3, 2], "feathers": [0.5, 0, 0, 0],
                                  "offset_fractions": [1, 0, 0, 0],
                                  "corner_radii": [2.5, 0, 0, 0]}},
                        {"raw_hex": "beef"}],
            "ops": [{"append_hex": "01"}]})
        rec = b"".join([u32s(ONE, TWO, THREE, FOUR), bytes(48), u32s(0x40E00000, 0x40C00000),
                        bytes(24), u32s(0, 0, THREE, TWO),
                        bytes([0x00, 0x38, 0, 0, 0, 0, 0, 0, 127, 0, 0, 0]), u32s(0x60000005)])
        self.assertEqual(out, b"VSI1" + u32s(3, 2) + u32s(1, 1, 2, 0, 0, 0, ONE)
                         + b"\x0a\xff" + rec + b"\xbe\xef\x01")

    def test_legacy_default(self):
        self.assertEqual(self.run_tool({"width": 3, "height": 2}), u32s(3, 2, 0))



def build(description):
    return from_description(description).to_bytes()


def one_record(revision, record, **extra):
    d = {"revision": revision, "width": 64, "height": 48, "records": [record]}
    d.update(extra)
    return d


MATRIX = [[1, 0, 0, 0, 0.25], [0, 1, 0, 0, 0], [0, 0, 1, 0, 0], [0, 0, 0, 1, 0]]
RED, BLUE = [0.5, 0, 0, 0.5], [0, 0, 1, 1]

# (revision, named record, the same record by field number), the numbers worked out from the
# field table of each kind in docs/streams.md.
NAMED_AND_NUMERIC = [
    ("VSS1", {"kind": "rounded_rect", "rect": [1, 2, 30, 20], "radii": [4, 4, 4, 4],
              "fill_color": RED, "border_color": BLUE, "border_width": 2, "softness": 1.5,
              "border_alpha_scale": 0.5, "border_widths": [1, 2, 3, 4]},
     {"kind": 0, "rect": [1, 2, 30, 20], "radii": [4, 4, 4, 4], "color1": RED, "color2": BLUE,
      "fields": {"16": 2, "18": 1.5, "19": 0.5, "20": 1, "21": 2, "22": 3, "23": 4}}),
    ("VSS1", {"kind": "rounded_rect", "rect": [1, 2, 30, 20], "slant": 0.4},
     {"kind": 0, "rect": [1, 2, 30, 20], "fields": {"20": 0.4, "22": 0, "23": -1}}),
    ("VSS1", {"kind": "rounded_rect", "rect": [1, 2, 30, 20], "clip_box": [2, 3, 10, 12]},
     {"kind": 0, "rect": [1, 2, 30, 20], "fields": {"20": 2, "21": 3, "22": -10, "23": 12}}),
    ("VSS1", {"kind": "box_shadow", "rect": [4, 4, 20, 10], "color": RED, "sigma": 3,
              "cutout": [5, 5, 10, 8], "cutout_radius": 2},
     {"kind": 1, "rect": [4, 4, 20, 10], "radii": [0, 0, 0, 2], "color1": RED,
      "fields": {"18": 3, "20": 5, "21": 5, "22": 10, "23": 8}}),
    ("VSS1", {"kind": "mask_image", "rect": [4, 4, 8, 8], "color": RED, "rotation": 0.5,
              "exponent": 2, "source_rect": [1, 0, 2, 2]},
     {"kind": 2, "rect": [4, 4, 8, 8], "color1": RED,
      "fields": {"16": 0.5, "19": 2, "20": 1, "21": 0, "22": 2, "23": 2}}),
    ("VSS1", {"kind": "inset_shadow", "rect": [4, 4, 20, 10], "color": RED, "spread": -2,
              "sigma": 1.5, "offset": [1, 2]},
     {"kind": 3, "rect": [4, 4, 20, 10], "color1": RED,
      "fields": {"16": -2, "18": 1.5, "20": 1, "21": 2}}),
    ("VSS1", {"kind": "vertical_gradient_rect", "rect": [0, 0, 10, 10], "top_color": RED,
              "border_color": BLUE, "bottom_color": [0.25, 0, 0, 0.25], "border_width": 1,
              "softness": 0.5, "border_alpha_scale": 1},
     {"kind": 4, "rect": [0, 0, 10, 10], "color1": RED, "color2": BLUE,
      "color3": [0.25, 0, 0, 0.25], "fields": {"16": 1, "18": 0.5, "19": 1}}),
    ("VSS1", {"kind": "line", "rect": [0, 0, 22, 12], "color": BLUE, "from": [1, 2],
              "to": [20, 10], "half_width": 1.5, "caps": "round"},
     {"kind": 5, "rect": [0, 0, 22, 12], "radii": [1, 2, 20, 10], "color1": BLUE,
      "fields": {"16": 1.5, "18": 1}}),
    ("VSS1", {"kind": "line", "rect": "auto", "from": [1, 2], "to": [20, 10], "half_width": 1.5},
     {"kind": 5, "rect": [-0.5, 0.5, 22, 11], "radii": [1, 2, 20, 10], "fields": {"16": 1.5}}),
    ("legacy", {"kind": "triangle", "rect": "auto", "color": BLUE,
                "vertices": [[1, 2], [10, 2], [5, 9]], "antialias": [0, 2]},
     {"kind": 6, "rect": [1, 2, 9, 7], "radii": [1, 2, 10, 2], "color1": BLUE,
      "fields": {"20": 5, "21": 9, "16": 5}}),
    ("VSS6", {"kind": "textured_rect", "rect": [2, 2, 16, 16], "opacity": 0.75,
              "tile": [0, 0, 8, 8], "texture": 0, "flags": ["nearest", "linear"],
              "wrap": "repeat", "source_rect": [0, 0, 4, 4]},
     {"kind": 7, "rect": [2, 2, 16, 16], "color1": [0, 0, 0, 0.75],
      "fields": {"12": 0, "13": 0, "14": 8, "15": 8, "16": 0, "18": 20, "19": 3, "20": 0,
                 "21": 0, "22": 4, "23": 4}}),
    ("VSS3", {"kind": "begin_layer", "opacity": 0.5, "additive": True, "sigma": 2,
              "affine": [[1, 0.5, 3], [0, 1, -2]],
              "radial_mask": {"center": [5, 6], "inner": 1, "outer": 4}},
     {"kind": 8, "radii": [5, 6, 1, 4], "color1": [0, 0, 0, 0.5],
      "fields": {"16": 1, "18": 2, "12": 1, "13": 0.5, "20": 3, "14": 0, "15": 1, "21": -2,
                 "19": 3}}),
    ("VSS2", {"kind": "begin_layer", "opacity": 1, "rotation": 0.3, "pivot": [10, 20]},
     {"kind": 8, "color1": [0, 0, 0, 1], "fields": {"13": 0.3, "14": 10, "15": 20}}),
    ("VSS1", {"kind": "begin_layer", "opacity": 1, "projective": [[1, 0, 2], [0, 1, 3],
                                                                 [0.01, 0, 1]]},
     {"kind": 8, "color1": [0.01, 0, 1, 1],
      "fields": {"12": 1, "13": 0, "20": 2, "14": 0, "15": 1, "21": 3, "19": 5}}),
    ("VSS1", {"kind": "begin_layer", "opacity": 1, "own_rect": [2, 2, 10, 10], "mode": "own_rect"},
     {"kind": 8, "rect": [2, 2, 10, 10], "color1": [0, 0, 0, 1], "fields": {"19": 1}}),
    ("VSS1", {"kind": "end_layer"}, {"kind": 9}),
    ("VSS1", {"kind": "border_decoration", "rect": [2, 2, 40, 20], "style": "dashed_border",
              "top_color": RED, "bottom_color": BLUE, "stroke_width": 2, "softness": 0.5,
              "dash": 6, "gap": 4, "dash_offset": 1},
     {"kind": 10, "rect": [2, 2, 40, 20], "color1": RED, "color2": BLUE,
      "fields": {"23": 0, "16": 2, "18": 0.5, "20": 6, "21": 4, "22": 1}}),
    ("VSS1", {"kind": "border_decoration", "rect": [2, 2, 40, 6], "style": "wavy", "color": RED,
              "thickness": 1.5, "period": 8, "amplitude": 2, "phase": 1},
     {"kind": 10, "rect": [2, 2, 40, 6], "color1": RED,
      "fields": {"23": 3, "16": 1.5, "20": 8, "21": 2, "22": 1}}),
    ("VSS1", {"kind": "gradient", "rect": [0, 0, 50, 10], "start_color": RED, "end_color": BLUE,
              "stops": [0.25, 0.75], "extend": [False, True], "softness": 0, "rate": [0.01, 0],
              "slant": 0.5},
     {"kind": 11, "rect": [0, 0, 50, 10], "color1": RED, "color2": BLUE,
      "fields": {"16": 2.25, "19": 0.75, "18": 0, "20": 0.01, "21": 0, "23": 0.5}}),
    ("VSS1", {"kind": "gradient", "rect": [0, 0, 50, 10], "stops": [0, 1], "center": [25, 5],
              "ellipse": [25, 5]},
     {"kind": 11, "rect": [0, 0, 50, 10], "fields": {"16": 0, "19": 1, "20": 25, "21": 5,
                                                     "22": 25, "23": 5}}),
    ("VSS1", {"kind": "no_op", "pad": 3}, {"kind": 12, "fields": {"18": 3}}),
    ("VSS5", {"kind": "backdrop_filter", "rect": [0, 0, 20, 20], "opacity": 0.8,
              "blur_radius": 6, "color_matrix": MATRIX, "fields": {"19": 1}},
     {"kind": 13, "rect": [0, 0, 20, 20], "color1": [0, 0, 0, 0.8],
      "fields": {"16": 6, "18": 1, "19": 1}, "color_matrix": MATRIX}),
]


class NamedFieldsTest(unittest.TestCase):
    def extras(self, revision):
        if revision == "VSS6":
            return {"textures": [{"width": 4, "height": 4, "fill": [9, 9, 9, 255]}]}
        return {}

    def test_named_fields_give_the_bytes_of_the_numeric_form(self):
        kinds_seen = set()
        for revision, named, numeric in NAMED_AND_NUMERIC:
            with self.subTest(record=named):
                a = build(one_record(revision, named, **self.extras(revision)))
                b = build(one_record(revision, numeric, **self.extras(revision)))
                self.assertEqual(a, b)
                kinds_seen.add(numeric["kind"])
        self.assertEqual(kinds_seen, set(range(14)))

    def test_python_keywords_take_the_same_names(self):
        named = Record(kind="line", rect=(0, 0, 22, 12), color=BLUE, from_=(1, 2), to=(20, 10),
                       half_width=1.5, caps="round")
        numeric = Record(kind=5, rect=(0, 0, 22, 12), radii=(1, 2, 20, 10), color1=BLUE,
                         fields={16: 1.5, 18: 1})
        self.assertEqual(named.to_bytes(), numeric.to_bytes())
        with self.assertRaises(ValueError):
            Record(kind="line", half_width=1, fields={16: 2})     # one field, two values
        with self.assertRaises(ValueError):
            Record(kind="line", border_width=1)                  # not a name of lines

    def test_numeric_descriptions_convert_to_names_with_the_same_bytes(self):
        records = [numeric for revision, _, numeric in NAMED_AND_NUMERIC if revision == "VSS1"]
        d = {"revision": "VSS1", "width": 64, "height": 48, "records": records}
        named, converted = named_description(d)
        self.assertEqual(build(named), build(d))
        self.assertEqual(len(converted), len(records))
        for r in named["records"]:
            self.assertNotIn("fields", r, r)

    def test_the_scenes_of_the_reference_pass_the_checks(self):
        import re
        with open(os.path.join(ROOT, "docs", "streams.md")) as f:
            blocks = re.findall(r"```json\n(.*?)```", f.read(), re.S)
        self.assertGreaterEqual(len(blocks), 3)
        for text in blocks:
            with self.subTest(scene=text[:60]):
                self.assertEqual(from_description(json.loads(text)).problems("small"), [])

    def test_examples_pass_the_checks(self):
        folder = os.path.join(ROOT, "examples")
        for name in sorted(os.listdir(folder)):
            if name.endswith(".json"):
                with self.subTest(example=name), open(os.path.join(folder, name)) as f:
                    s = from_description(json.load(f))
                    self.assertEqual(s.problems("large"), [])


BAD_LAYER = {"kind": "begin_layer", "opacity": 1}
END = {"kind": "end_layer"}
CARD = {"kind": "rounded_rect", "rect": [0, 0, 8, 8], "fill_color": RED}

# (what is wrong, description, extra arguments, texts the message must hold)
MISTAKES = [
    ("unknown key", one_record("VSS1", dict(CARD, fill_colour=RED)), [],
     ['record 0 (rounded_rect)', '"fill_colour"', 'did you mean "fill_color"']),
    ("misspelt kind", {"revision": "VSS1", "records": [CARD, {"kind": "rounded_rectt"}]}, [],
     ['record 1', '"kind"', '"rounded_rect"']),
    ("three colour components", one_record("VSS1", dict(CARD, fill_color=[1, 0, 0])), [],
     ['record 0 (rounded_rect), "fill_color"', '4 numbers']),
    ("a name of another kind", one_record("VSS1", {"kind": "line", "rect": [0, 0, 4, 4],
                                                   "border_width": 2}), [],
     ['record 0 (line)', '"border_width"', 'half_width']),
    ("rotation before VSS2", {"revision": "VSS1", "records": [
        dict(BAD_LAYER, rotation=0.5), END]}, [], ['record 0 (begin_layer), "rotation"', 'VSS2']),
    ("blur before VSS3", {"revision": "VSI1", "records": [dict(BAD_LAYER, sigma=2), END]}, [],
     ['record 0 (begin_layer), "sigma"', 'VSS3', 'VSI1']),
    ("backdrop filter before level 5", one_record("VSS4", {
        "kind": "backdrop_filter", "rect": [0, 0, 4, 4], "fields": {"19": 1}}), [],
     ['record 0 (backdrop_filter), "kind"', 'VSS5']),
    ("textured rect without texture block", one_record("VSS3", {
        "kind": "textured_rect", "rect": [0, 0, 4, 4], "source_rect": [0, 0, 1, 1]}), [],
     ['record 0 (textured_rect)', 'texture block']),
    ("missing rect", one_record("VSS1", {"kind": "rounded_rect", "fill_color": RED}), [],
     ['record 0 (rounded_rect), missing "rect"', 'width and height must be > 0']),
    ("missing exponent", one_record("VSS1", {"kind": "mask_image", "rect": [0, 0, 4, 4]}), [],
     ['record 0 (mask_image), missing "exponent"']),
    ("colour not premultiplied", one_record("VSS1", dict(CARD, fill_color=[1, 0, 0, 0.5])), [],
     ['record 0 (rounded_rect), "fill_color"', 'premultiplied']),
    ("clear colour not premultiplied", {"revision": "VSS1", "clear": [0.5, 0.5, 0.5, 0.4]}, [],
     ['"clear"', 'premultiplied']),
    ("frame too wide", {"revision": "VSS1", "width": 4097, "height": 4}, [],
     ['"width"', '1..4096']),
    ("frame too wide for the small profile", {"revision": "VSS1", "width": 2000, "height": 4},
     ["--profile", "small"], ['"width"', '1..1024', 'small']),
    ("width x height x records", {"revision": "VSS1", "width": 4096, "height": 4096,
                                  "records": [{"kind": "no_op"}] * 5}, [],
     ['width x height x records', '67,108,864', 'at most 4 records']),
    ("end layer at the top", {"revision": "VSS1", "records": [CARD, END]}, [],
     ['record 1 (end_layer)', 'no open layer']),
    ("layer never closed", {"revision": "VSS1", "records": [BAD_LAYER, CARD]}, [],
     ['record 0 (begin_layer)', 'never closed']),
    ("named and numeric disagree", one_record("VSS1", dict(CARD, border_width=2,
                                                           fields={"16": 3})), [],
     ['record 0 (rounded_rect)', '"border_width"', '"fields" 16']),
    ("unknown top-level key", {"revision": "VSS1", "recods": []}, [],
     ['"recods"', 'did you mean "records"']),
    ("I-family edge offset above 127", one_record("VSI2", dict(CARD, clip={"offsets": [128, 0, 0, 0]})),
     [], ['record 0 (rounded_rect), "clip"', '128']),
    ("legacy stream with a rounded rect", one_record("legacy", CARD), [],
     ['record 0 (rounded_rect), "kind"', 'triangles']),
    ("source rect beyond the texture", one_record("VSS4", {
        "kind": "textured_rect", "rect": [0, 0, 4, 4], "opacity": 1,
        "source_rect": [0, 0, 2, 1]}), [], ['record 0 (textured_rect), "source_rect"', '1 x 1']),
    ("unknown revision", {"revision": "VSS7"}, [], ['"revision"', '"VSS7"']),
    ("missing kind", one_record("VSS1", {"rect": [0, 0, 4, 4]}), [],
     ['record 0, missing "kind"']),
    ("field beyond 1,000,000", one_record("VSS1", dict(CARD, rect=[0, 0, 8, 1000001])), [],
     ['record 0 (rounded_rect), "rect"', '1,000,000']),
]


class CheckedCommandLineTest(unittest.TestCase):
    def run_cli(self, description, extra=(), text=None):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "d.json")
            out = os.path.join(tmp, "out.vs")
            with open(path, "w") as f:
                f.write(text if text is not None else json.dumps(description))
            done = subprocess.run([os.path.join(ROOT, "tools", "vstream"), "-o", out] + list(extra)
                                  + [path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            written = os.path.exists(out)
        return done, written

    def test_each_mistake_is_located_and_nothing_is_written(self):
        for what, description, extra, texts in MISTAKES:
            with self.subTest(mistake=what):
                done, written = self.run_cli(description, extra)
                err = done.stderr.decode()
                self.assertEqual(done.returncode, 1, err)
                self.assertFalse(written)
                self.assertEqual(done.stdout, b"")
                self.assertNotIn("Traceback", err)
                for text in texts:
                    self.assertIn(text, err)

    def test_json_syntax_error_names_file_line_and_column(self):
        text = '{"revision": "VSS1",\n "width": 4,\n "height" 4}\n'
        done, written = self.run_cli(None, text=text)
        err = done.stderr.decode()
        self.assertEqual(done.returncode, 1)
        self.assertFalse(written)
        self.assertIn("d.json:3:11: invalid JSON", err)
        self.assertNotIn("Traceback", err)

    def test_unchecked_writes_what_the_renderer_would_reject(self):
        done, written = self.run_cli({"revision": "VSS1", "width": 5000, "height": 1},
                                     ["--unchecked"])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(written)

    def test_help_lists_the_kinds_and_the_reference(self):
        done = subprocess.run([os.path.join(ROOT, "tools", "vstream"), "--help"],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(done.returncode, 0)
        text = done.stdout.decode()
        self.assertIn("docs/streams.md", text)
        for name in KINDS:
            self.assertIn(name, text)


# Streams at the edges of the rules: the checks find nothing and the renderer draws them.
ACCEPTED = [
    ("records up to the product limit", {"revision": "VSS1", "width": 1024, "height": 1024,
                                         "records": [{"kind": "no_op"}] * 64}),
    ("colour equal to its alpha, fields at 1,000,000, kind -0.0", one_record("VSS1", {
        "kind": "0x80000000", "rect": [-1000000, 0, 1000000, 4],
        "fill_color": [0.5, 0.5, 0.5, 0.5]})),
    ("own-rect layer and a radial mask one pixel wide", {"revision": "VSS2", "records": [
        {"kind": "begin_layer", "opacity": 1, "own_rect": [1, 1, 6, 6]}, CARD, END,
        {"kind": "begin_layer", "opacity": 0.5, "radial_mask": {"center": [4, 4], "inner": 3,
                                                                "outer": 3}}, CARD, END]}),
    ("legacy triangle with an empty rect", one_record("legacy", {
        "kind": "triangle", "rect": [0, 0, 0, 0], "color": BLUE,
        "vertices": [[0, 0], [4, 0], [0, 4]]})),
    ("I-family edge offset 127", one_record("VSI2", dict(CARD, clip={
        "feathers": [2, 0, 0, 0], "offsets": [127, 0, 0, 0]}))),
    ("sixteen nested layers", {"revision": "VSS1", "width": 8, "height": 8, "records":
                               [BAD_LAYER] * 16 + [CARD] + [END] * 16}),
]

# Mistakes the renderer itself rejects (kinds it draws; a rotation before VSS2 is only ignored
# there): with the checks off it answers 64.
REJECTED_BY_RENDERER = ["colour not premultiplied", "clear colour not premultiplied",
                        "frame too wide", "end layer at the top", "layer never closed",
                        "I-family edge offset above 127", "legacy stream with a rounded rect",
                        "field beyond 1,000,000", "missing rect", "width x height x records",
                        "blur before VSS3"]


class ChecksAgreeWithTheRendererTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        from runner import Runner
        cls.runner = Runner()

    def test_streams_at_the_edges_pass_and_render(self):
        for what, description in ACCEPTED:
            with self.subTest(stream=what):
                s = from_description(description)
                self.assertEqual(s.problems("large"), [])
                self.assertEqual(s.problems("small"), [])
                self.runner.check(s.to_bytes(), 0, windows=False)

    def test_rejected_mistakes_are_rejected_by_the_renderer(self):
        table = {what: description for what, description, _, _ in MISTAKES}
        for what in REJECTED_BY_RENDERER:
            with self.subTest(mistake=what):
                s = from_description(table[what])
                self.assertNotEqual(s.problems("large"), [])
                self.runner.check(s.to_bytes(), 64, windows=False)


if __name__ == "__main__":
    unittest.main()
