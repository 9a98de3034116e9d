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
                     radius_word)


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


if __name__ == "__main__":
    unittest.main()
