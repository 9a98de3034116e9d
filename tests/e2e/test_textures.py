"""Textured rectangles through every program.

Expected bytes are worked out by hand: drawn 1:1 (every pixel centre on a texel centre) with opacity 1
over transparent black, an opaque texel is decoded and encoded again, which gives its bytes back;
nearest sampling copies the texel holding the mapped point, so opaque red, green and blue stay
(255, 0, 0, 255) and so on; a plane of opacity 0.5 composites opaque red as linear (0.5, 0, 0, 0.5),
whose bytes are 255 * enc(0.5) = 187.5 -> 188 and 127.5 -> 128.
"""
import unittest

from e2e import Record, Runner, Stream, main

R = Runner()
LARGE, SMALL = ("large",), ("small",)
MAX_SIDE = {"large": 2048, "small": 512}

RED, GREEN, BLUE = (255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255)
NEAREST, TINT, INVERT = 4, 2, 64


def all_bytes_texels():
    """16 x 16 texels holding every byte value in every colour channel, opaque."""
    return bytes(b for k in range(256) for b in (k, (k + 85) & 255, (k + 170) & 255, 255))


def photo_texels(w, h):
    """An opaque picture with smooth gradients, a disc and some grain."""
    out = bytearray()
    for y in range(h):
        for x in range(w):
            d = (x - w * 0.6) ** 2 + (y - h * 0.3) ** 2
            sun = 255 if d < (w * 0.12) ** 2 else 0
            grain = ((x * 7919 + y * 104729) >> 3) & 15
            out += bytes((min(255, sun + (x * 200) // w + grain), (y * 230) // h, min(255, 60 + grain * 4), 255))
    return bytes(out)


def textured(rect, source, flags=0, wrap=0, tile=(0, 0, 0, 0), index=0, color=(0, 0, 0, 1), radii=None,
             clip=None):
    sx, sy, sw, sh = source
    f = {16: index, 18: flags, 19: wrap, 20: sx, 21: sy, 22: sw, 23: sh,
         12: tile[0], 13: tile[1], 14: tile[2], 15: tile[3]}
    return Record(kind="textured_rect", rect=rect, radii=radii, color1=color, fields=f, clip=clip)


def layer(opacity=1.0):
    return Record(kind="begin_layer", color1=(0, 0, 0, opacity))


def end():
    return Record(kind="end_layer")


def pixels(out):
    return [tuple(out[i:i + 4]) for i in range(0, len(out), 4)]


def same_in_both_profiles(data):
    """The output of every program, one stream valid in both profiles: identical everywhere."""
    results = R.check(data, 0)
    outs = {res.out for res in results.values()}
    assert len(outs) == 1, "the profiles' outputs differ"
    return outs.pop()


class OneToOne(unittest.TestCase):
    def test_all_bytes_reproduced(self):
        t = all_bytes_texels()
        for flags in (0, NEAREST, 1):  # bilinear, nearest, premultiplied (alpha 1)
            with self.subTest(flags=flags):
                s = Stream("VSS5", 16, 16, texture=(16, 16, t))
                s.add(textured((0, 0, 16, 16), (0, 0, 16, 16), flags=flags))
                self.assertEqual(same_in_both_profiles(s.to_bytes()), t)
        # From a texture array, as its second texture, through a repeated tile placed on the rect.
        s = Stream("VSS6", 16, 16, textures=[(2, 2, bytes(16)), (16, 16, t)])
        s.add(textured((0, 0, 16, 16), (0, 0, 16, 16), wrap=3, tile=(0, 0, 16, 16), index=1))
        self.assertEqual(same_in_both_profiles(s.to_bytes()), t)

    def test_photo_1to1_in_a_wide_frame(self):
        # 200 x 40 texels: rows wider than a pass of the row loops, drawn at (3, 2) in a 210 x 44 frame.
        w, h = 200, 40
        t = photo_texels(w, h)
        s = Stream("VSS5", 210, 44, texture=(w, h, t))
        s.add(textured((3, 2, w, h), (0, 0, w, h)))
        px = pixels(same_in_both_profiles(s.to_bytes()))
        for y in (0, 1, 17, 39):
            row = px[(y + 2) * 210 + 3:(y + 2) * 210 + 3 + w]
            self.assertEqual(b"".join(bytes(p) for p in row), t[y * w * 4:(y + 1) * w * 4])
        self.assertEqual(px[2 * 210 + 2], (0, 0, 0, 0))


class Tiles(unittest.TestCase):
    def test_clamped_repeated_and_mirrored(self):
        # Source A B C, nearest, tiles 3 x 1 pixels from x = 2: pixel i maps to texel floor(i - 1.5).
        A, B, C = RED, GREEN, BLUE
        want = {2: [A, A, A, B, C, C, C, C, C, C], 3: [B, C, A, B, C, A, B, C, A, B],
                4: [B, A, A, B, C, C, B, A, A, B]}
        for wrap, row in want.items():
            with self.subTest(wrap=wrap):
                s = Stream("VSS5", 10, 1, texture=(3, 1, [A, B, C]))
                s.add(textured((0, 0, 10, 1), (0, 0, 3, 1), flags=NEAREST, wrap=wrap, tile=(2, 0, 3, 1)))
                self.assertEqual(pixels(same_in_both_profiles(s.to_bytes())), row)


class Failure(unittest.TestCase):
    def test_coordinate_out_of_range_ends_the_run(self):
        # A destination 1e-7 wide against the widest source: u = (-0.5 * side) / 1e-7 at pixel 9,
        # beyond 2147483520. The record before it was drawn; nothing is written.
        for profile, side in MAX_SIDE.items():
            with self.subTest(profile=profile):
                def stream(clip=None, wrap=0):
                    s = Stream("VSS5", 20, 8, texture=(side, 1, RED))
                    s.record(kind="rounded_rect", rect=(0, 0, 4, 4), color1=(1, 0, 0, 1))
                    s.add(textured((10, 2, 1e-7, 4), (0, 0, side, 1), wrap=wrap, tile=(10, 2, 1e-7, 4), clip=clip))
                    return s.to_bytes()
                R.check(stream(), 64, profiles=(profile,))
                # Clipped away entirely it draws nothing; in mode 2 the coordinate is clamped.
                for data in (stream(clip=dict(rect=(0, 0, 5, 8))), stream(wrap=2)):
                    px = pixels(R.output(data, profiles=(profile,)))
                    self.assertEqual(px[0], RED)
                    self.assertEqual(px[3 * 20 + 5], (0, 0, 0, 0))


class TextureArrays(unittest.TestCase):
    def test_replayed_group_draws_each_records_texture(self):
        # A top-level layer holds records of textures 0 (red) and 1 (blue); the group is replayed after
        # all its records were read, in bands of 65536 / 512 = 128 rows, and each record selects its
        # texture again each time it runs. A record after the group selects texture 2 (green).
        w, h = 512, 300
        s = Stream("VSS6", w, h, textures=[(1, 1, RED), (1, 1, BLUE), (2, 1, [GREEN, GREEN])])
        s.add(layer(),
              textured((0, 0, 256, h), (0, 0, 1, 1), flags=NEAREST, index=0),
              textured((256, 0, 256, h), (0, 0, 1, 1), flags=NEAREST, index=1),
              end(),
              textured((500, 290, 12, 10), (0, 0, 2, 1), flags=NEAREST, index=2))
        px = pixels(same_in_both_profiles(s.to_bytes()))
        for y in (0, 127, 128, 255, 256, 289):
            with self.subTest(y=y):
                row = px[y * w:(y + 1) * w]
                self.assertEqual(set(row[:256]), {RED})
                self.assertEqual(set(row[256:]), {BLUE})
        self.assertEqual(set(px[295 * w + 500:296 * w]), {GREEN})
        self.assertEqual(px[295 * w + 499], BLUE)

    def test_translucent_layer_plane(self):
        s = Stream("VSS6", 8, 2, textures=[(1, 1, GREEN), (1, 1, RED)])
        s.add(layer(0.5), textured((0, 0, 8, 2), (0, 0, 1, 1), flags=NEAREST, index=1), end())
        self.assertEqual(set(pixels(same_in_both_profiles(s.to_bytes()))), {(188, 0, 0, 128)})


class ColourFlags(unittest.TestCase):
    def test_tint_and_inversion(self):
        # Tint: alpha 51 (0.2) scales colour 1 (0.5, 0.25, 0, 0.5) to (0.1, 0.05, 0, 0.1): bytes
        # 255 * enc(0.1) = 89.04, 255 * enc(0.05) = 63.19, 25.5 rounded up.
        s = Stream("VSS5", 4, 1, texture=(1, 1, [(9, 200, 77, 51)]))
        s.add(textured((0, 0, 4, 1), (0, 0, 1, 1), flags=TINT | NEAREST, color=(0.5, 0.25, 0, 0.5)))
        self.assertEqual(set(pixels(same_in_both_profiles(s.to_bytes()))), {(89, 63, 0, 26)})
        # Inversion: opaque black becomes white, opaque white black.
        s = Stream("VSS5", 2, 1, texture=(2, 1, [(0, 0, 0, 255), (255, 255, 255, 255)]))
        s.add(textured((0, 0, 2, 1), (0, 0, 2, 1), flags=INVERT | NEAREST))
        self.assertEqual(pixels(same_in_both_profiles(s.to_bytes())), [(255, 255, 255, 255), (0, 0, 0, 255)])


if __name__ == "__main__":
    main()
