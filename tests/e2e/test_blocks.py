"""Header extension, mask atlas, clear colour and texture block through every program: truncation at
every block boundary, the limits of each profile, and the cleared frames of streams without records.

Expected clear-colour bytes are worked out by hand: colour bytes round 255 * enc(x) half up, with
enc(x) = 1.055 * x^(5/12) - 0.055 (x * 12.92 up to 0.0031308), for values well away from a half, or
come straight from the encode-threshold check values; the alpha byte is alpha * 255 rounded half up.
"""
import unittest

from e2e import Runner, Stream, Bits, main

R = Runner()
LARGE, SMALL = ("large",), ("small",)
BOTH = ("large", "small")
MAGICS = ("VSS1", "VSS2", "VSS3", "VSS4", "VSS5", "VSS6", "VSI1", "VSI2", "VSI3", "VSI4", "VSI5")
LIMITS = {"large": dict(atlas=2048, texture=2048, textures=10, store=41943040),
          "small": dict(atlas=512, texture=512, textures=4, store=4194304)}


def frame(pixel, w, h):
    return bytes(pixel) * (w * h)


def check_native(data, status, profiles=BOTH, out=None):
    """The x86-64 programs only: for big inputs and long sweeps (qemu is much slower)."""
    for p in R.select(profiles=profiles, arches=("x86_64",)):
        res = p.run(data)
        assert res.status == status, "%s: status %d, expected %d (%r)" % (p.name, res.status, status, res)
        assert not res.err, "%s: unexpected stderr %r" % (p.name, res.err)
        if status != 0:
            assert not res.out, "%s: wrote %d bytes on status %d" % (p.name, len(res.out), status)
        elif out is not None:
            assert res.out == out, "%s: output differs" % p.name


def textured_stream(revision, w=3, h=2, clear=(0, 0, 0, 1)):
    """A stream with every kind of block: a 3 x 2 atlas and, by revision, no texture block, a
    single 2 x 1 texture or an array of a 1 x 2 and a 2 x 1 texture."""
    s = Stream(revision, w, h, count=0, atlas=(3, 2, [1, 2, 3, 4, 5, 6]), clear=clear)
    if s.texture_mode == "single":
        s.set_texture(2, 1, [(1, 2, 3, 4), (5, 6, 7, 8)])
    elif s.texture_mode == "array":
        s.add_texture(1, 2, [(9, 9, 9, 9), (8, 8, 8, 8)])
        s.add_texture(2, 1, [(7, 7, 7, 7), (6, 6, 6, 6)])
    return s


class Truncation(unittest.TestCase):
    """The input may end at no byte before the last block is complete."""

    def boundaries(self, s):
        lay = s.layout()
        cuts = {0, 11, lay["end"] - 1}
        for key in ("extension", "atlas", "texture_block"):
            if key in lay:
                cuts |= {lay[key], lay[key] - 1, lay[key] + 1}
        for t in lay.get("textures", []):
            cuts |= {t, t - 1, t + 4, t + 7, t + 8}  # inside and just after each texture header
        return sorted(c for c in cuts if 0 <= c < lay["end"])

    def test_every_prefix_is_rejected(self):
        for rev in ("VSS1", "VSS4", "VSS5", "VSS6", "VSI3", "VSI5"):
            with self.subTest(rev=rev):
                s = textured_stream(rev)
                data = s.to_bytes()
                R.check(data, 0, out=frame((0, 0, 0, 255), 3, 2))
                for n in self.boundaries(s):
                    R.check(data[:n], 64)
                for n in range(len(data)):
                    check_native(data[:n], 64)

    def test_atlas_bytes_are_counted_exactly(self):
        s = Stream("VSS1", 2, 2, count=0, atlas=(3, 2, bytes(6)), clear=(0, 0, 0, 1))
        R.check(s.to_bytes(), 0, out=frame((0, 0, 0, 255), 2, 2))
        R.check(s.to_bytes() + b"\x00", 64)  # one atlas byte too many is a byte after the end
        R.check(s.to_bytes()[:-1], 64)


class AtlasLimits(unittest.TestCase):
    def atlas_stream(self, w, h, data=None):
        s = Stream("VSS2", 1, 1, count=0)
        s.set_atlas(w, h, data if data is not None else 0, check=data is None)
        return s.to_bytes()

    def test_sides_per_profile(self):
        for profile in BOTH:
            side = LIMITS[profile]["atlas"]
            with self.subTest(profile=profile):
                # Qemu only for the small profile's largest atlas (256 KiB).
                run = R.check if profile == "small" else check_native
                run(self.atlas_stream(side, 1), 0, profiles=(profile,), out=bytes(4))
                run(self.atlas_stream(1, side), 0, profiles=(profile,), out=bytes(4))
                R.check(self.atlas_stream(side + 1, 1, b""), 64, profiles=(profile,))
                R.check(self.atlas_stream(1, side + 1, b""), 64, profiles=(profile,))
        # The small profile's limit lies well inside the large one's.
        R.check(self.atlas_stream(513, 1), 0, profiles=LARGE, out=bytes(4))
        R.check(self.atlas_stream(513, 1), 64, profiles=SMALL)
        R.check(self.atlas_stream(512, 512), 0, profiles=SMALL, out=bytes(4))

    def test_largest_atlas_large_profile(self):
        check_native(self.atlas_stream(2048, 2048), 0, profiles=LARGE, out=bytes(4))
        check_native(self.atlas_stream(2048, 2048), 64, profiles=SMALL)

    def test_out_of_range_sides_are_refused_not_trapped(self):
        for w, h in ((0, 1), (1, 0), (0, 0), (0xFFFFFFFF, 1), (1, 0xFFFFFFFF), (0xFFFFFFFF, 0xFFFFFFFF),
                     (65536, 65536), (0x80000000, 2)):
            with self.subTest(w=w, h=h):
                R.check(self.atlas_stream(w, h, b""), 64)


class ClearColour(unittest.TestCase):
    def clear(self, colour, w=3, h=2, revision="VSS1"):
        return Stream(revision, w, h, count=0, clear=colour).to_bytes()

    def test_hand_computed_colours(self):
        cases = [
            ((0, 0, 0, 1), (0, 0, 0, 255)),
            ((1, 1, 1, 1), (255, 255, 255, 255)),
            # 255 * enc: 187.516, 136.960, 99.086.
            ((0.5, 0.25, 0.125, 1), (188, 137, 99, 255)),
            # 123.555, 89.044, 63.189; alpha 127.5 goes up.
            ((0.2, 0.1, 0.05, 0.5), (124, 89, 63, 128)),
            # A channel exactly at threshold 127 (0x3E5B2D99) is byte 128, the float below it 127;
            # threshold 0 (0x391F22B4) is byte 1; the linear part: 0.001 * 12.92 * 255 = 3.295.
            ((Bits(0x3E5B2D99), Bits(0x3E5B2D98), Bits(0x391F22B4), 1), (128, 127, 1, 255)),
            ((Bits(0x391F22B3), 0.001, 0, 0.25), (0, 3, 0, 64)),  # alpha 63.75
            # Colour equal to alpha, alpha 0.8: 0.8 * 255 = 204; enc(0.8) * 255 = 231.11.
            ((0.8, 0.8, 0.8, 0.8), (231, 231, 231, 204)),
        ]
        for colour, pixel in cases:
            with self.subTest(colour=colour):
                R.check(self.clear(colour), 0, out=frame(pixel, 3, 2))

    def test_every_revision_clears(self):
        for rev in MAGICS:
            with self.subTest(rev=rev):
                R.check(textured_stream(rev, 4, 3, clear=(0.5, 0.25, 0.125, 1)).to_bytes(), 0,
                        out=frame((188, 137, 99, 255), 4, 3))

    def test_colours_that_pack_to_zero_leave_the_frame_zero(self):
        for colour in ((0, 0, 0, 0), (0.0001, 0.0001, 0.0001, 0.0015), (-0.0, -0.0, 0, -0.0),
                       (Bits(0x391F22B3), 0, 0, 0.0019)):
            with self.subTest(colour=colour):
                R.check(self.clear(colour), 0, out=bytes(4 * 6))

    def test_invalid_colours(self):
        inf, nan = float("inf"), float("nan")
        for colour in ((0.5, 0.5, 0.5, 0.4), (0, 0, 0, Bits(0x3F800001)), (0, 0, 0, -0.25), (0, 0, 0, nan),
                       (0, 0, 0, inf), (-0.0001, 0, 0, 1), (0, nan, 0, 1), (0, 0, inf, 1), (0, 0, -inf, 1),
                       (0.0001, 0, 0, 0), (0, 0, 0, Bits(0x7F800001))):
            with self.subTest(colour=colour):
                R.check(self.clear(colour), 64)

    def test_large_frames(self):
        # The largest frame of each profile filled opaque; native only (64 MiB of output).
        check_native(self.clear((0, 0, 0, 1), 4096, 4096), 0, profiles=LARGE, out=frame((0, 0, 0, 255), 4096, 4096))
        check_native(self.clear((0, 0, 0, 1), 1024, 1024), 0, profiles=SMALL, out=frame((0, 0, 0, 255), 1024, 1024))
        R.check(self.clear((1, 1, 1, 1), 64, 64), 0, out=frame((255, 255, 255, 255), 64, 64))


class SingleTexture(unittest.TestCase):
    def single(self, rev, w, h, texels=None):
        s = Stream(rev, 2, 1, count=0, clear=(0, 0, 0, 1))
        s.set_texture(w, h, texels if texels is not None else 0, check=texels is None)
        return s.to_bytes()

    def test_no_texture_only_at_level_5(self):
        for rev, status in (("VSS4", 64), ("VSI3", 64), ("VSS5", 0), ("VSI4", 0)):
            with self.subTest(rev=rev):
                R.check(self.single(rev, 0, 0), status, out=frame((0, 0, 0, 255), 2, 1))
        for rev in ("VSS4", "VSS5"):
            for w, h in ((0, 1), (1, 0), (0, 0xFFFFFFFF)):
                R.check(self.single(rev, w, h, b""), 64)

    def test_sides_per_profile(self):
        for profile in BOTH:
            side = LIMITS[profile]["texture"]
            with self.subTest(profile=profile):
                R.check(self.single("VSS4", side, 1), 0, profiles=(profile,), out=frame((0, 0, 0, 255), 2, 1))
                R.check(self.single("VSS5", 1, side), 0, profiles=(profile,), out=frame((0, 0, 0, 255), 2, 1))
                R.check(self.single("VSS4", side + 1, 1, b""), 64, profiles=(profile,))
                R.check(self.single("VSS5", 1, side + 1, b""), 64, profiles=(profile,))
        R.check(self.single("VSI3", 513, 2), 0, profiles=LARGE)
        R.check(self.single("VSI3", 513, 2), 64, profiles=SMALL)
        for w, h in ((0xFFFFFFFF, 1), (1, 0xFFFFFFFF), (0xFFFFFFFF, 0xFFFFFFFF), (65536, 65536)):
            R.check(self.single("VSS4", w, h, b""), 64)

    def test_largest_texture(self):
        check_native(self.single("VSS4", 2048, 2048), 0, profiles=LARGE)
        R.check(self.single("VSS4", 512, 512), 0)  # the small profile's largest, the same in both


class TextureArray(unittest.TestCase):
    def array(self, sizes, count=None, rev="VSS6"):
        s = Stream(rev, 1, 1, count=0, clear=(0, 0, 0, 1))
        for w, h in sizes:
            s.add_texture(w, h, 0, check=True)
        if count is not None:
            s.set_texture_count(count)
        return s

    def test_count_limits_per_profile(self):
        for profile in BOTH:
            n = LIMITS[profile]["textures"]
            with self.subTest(profile=profile):
                R.check(self.array([(1, 1)] * n).to_bytes(), 0, profiles=(profile,), out=bytes((0, 0, 0, 255)))
                R.check(self.array([(1, 1)] * (n + 1)).to_bytes(), 64, profiles=(profile,))
        R.check(self.array([(1, 1)] * 5, rev="VSI5").to_bytes(), 0, profiles=LARGE)
        R.check(self.array([(1, 1)] * 5, rev="VSI5").to_bytes(), 64, profiles=SMALL)
        for count in (0, 0xFFFFFFFF, 0x80000000):
            with self.subTest(count=count):
                R.check(self.array([(1, 1)], count=count).to_bytes(), 64)

    def test_sizes_inside_an_array(self):
        for w, h in ((0, 0), (0, 1), (1, 0), (0xFFFFFFFF, 1), (1, 0xFFFFFFFF)):
            with self.subTest(w=w, h=h):
                s = Stream("VSS6", 1, 1, count=0)
                s.add_texture(1, 1)
                s.add_texture(w, h, b"", check=False)
                R.check(s.to_bytes(), 64)
        s = Stream("VSI5", 1, 1, count=0)
        s.add_texture(513, 1)
        R.check(s.to_bytes(), 0, profiles=LARGE)
        R.check(s.to_bytes(), 64, profiles=SMALL)

    def test_store_capacity_large(self):
        # Two 2048 x 2048 textures and one 2048 x 1024 fill the 41,943,040 bytes exactly.
        full = self.array([(2048, 2048), (2048, 2048), (2048, 1024)])
        check_native(full.to_bytes(), 0, profiles=LARGE, out=bytes((0, 0, 0, 255)))
        # One row more ends past the store: refused before its texels are read.
        over = self.array([(2048, 2048), (2048, 2048)])
        over.add_texture(2048, 1025, b"", check=False)
        check_native(over.to_bytes(), 64, profiles=LARGE)
        third = self.array([(2048, 2048), (2048, 2048)])
        third.add_texture(2048, 2048, b"", check=False)
        check_native(third.to_bytes(), 64, profiles=LARGE)

    def test_store_capacity_small(self):
        # Four 512 x 512 textures fill the small store exactly.
        R.check(self.array([(512, 512)] * 4).to_bytes(), 0, profiles=SMALL, out=bytes((0, 0, 0, 255)))


class StreamsWithoutRecords(unittest.TestCase):
    def test_count_zero_renders_in_every_revision(self):
        R.check(Stream("legacy", 5, 2).to_bytes(), 0, out=bytes(40))
        for rev in MAGICS:
            with self.subTest(rev=rev):
                R.check(Stream(rev, 5, 2, clear=(0, 0, 0, 1)).to_bytes(), 0, out=frame((0, 0, 0, 255), 5, 2))
                R.check(Stream(rev, 5, 2).to_bytes(), 0, out=bytes(40))


if __name__ == "__main__":
    main()
