"""The picture tools: rgba2png (arguments, standard input, the straight-alpha conversion and the
compression, checked by decoding the PNG here with zlib) and tools/render (an example, a rejected
stream, a mistaken scene, the AArch64 build under qemu)."""
import json
import math
import os
import shutil
import struct
import subprocess
import tempfile
import unittest
import zlib

from e2e import ROOT, Runner, Stream, main

BUILD = os.environ.get("VOSH_BUILD") or os.path.join(ROOT, "build")
RGBA2PNG = os.path.join(BUILD, "rgba2png")
RENDER = os.path.join(ROOT, "tools", "render")


def decode_png(data):
    """(width, height, rows of RGBA bytes) of an 8-bit RGBA PNG, every chunk CRC checked."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG signature"
    at, idat, header = 8, b"", None
    while at < len(data):
        n, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + n]
        crc = struct.unpack_from(">I", data, at + 8 + n)[0]
        assert zlib.crc32(kind + body) & 0xFFFFFFFF == crc, "bad CRC in %r" % kind
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        at += 12 + n
    w, h, depth, colour, _, _, interlace = header
    assert (depth, colour, interlace) == (8, 6, 0)
    raw = zlib.decompress(idat)
    stride = 4 * w
    assert len(raw) == h * (stride + 1)
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            else:
                assert f == 0, "filter type %d" % f
        rows.append(bytes(line))
        prev = line
    return w, h, rows


def srgb_decode(v):
    return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4


def srgb_encode(v):
    return v * 12.92 if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055


def straight(pixel):
    """The straight-alpha sRGB pixel for a framebuffer pixel (premultiplied sRGB-encoded colour,
    linear alpha), through linear light."""
    r, g, b, a = pixel
    if a == 0:
        return (0, 0, 0, 0)
    out = []
    for c in (r, g, b):
        lin = min(1.0, srgb_decode(c / 255.0) / (a / 255.0))
        out.append(int(math.floor(srgb_encode(lin) * 255.0 + 0.5)))
    return tuple(out) + (a,)


def converted(raw, w):
    return [b"".join(bytes(straight(raw[i:i + 4])) for i in range(y, y + 4 * w, 4))
            for y in range(0, len(raw), 4 * w)]


class Rgba2pngTest(unittest.TestCase):
    def setUp(self):
        if not os.path.isfile(RGBA2PNG):
            self.skipTest("rgba2png is not built")
        self.tmp = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def path(self, name, data=None):
        p = os.path.join(self.tmp, name)
        if data is not None:
            with open(p, "wb") as f:
                f.write(data)
        return p

    def run_tool(self, args, stdin=b""):
        return subprocess.run([RGBA2PNG] + args, input=stdin, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)

    def test_argument_and_input_errors(self):
        good = self.path("in.rgba", bytes(4 * 4 * 4))
        out = self.path("out.png")
        cases = [
            ([], 2, "usage"),
            (["4", "4", good], 2, "usage"),
            (["0", "4", good, out], 2, 'WIDTH "0"'),
            (["4", "-3", good, out], 2, 'HEIGHT "-3"'),
            (["4.5", "4", good, out], 2, 'WIDTH "4.5"'),
            (["4", "4x", good, out], 2, 'HEIGHT "4x"'),
            (["", "4", good, out], 2, 'WIDTH ""'),
            (["4", "5", good, out], 1, "holds 64 bytes; 4 x 5 pixels need exactly 80"),
            (["4", "3", good, out], 1, "holds 64 bytes; 4 x 3 pixels need exactly 48"),
            (["4", "4", self.path("missing.rgba"), out], 1, "cannot read"),
            (["4", "4", good, os.path.join(self.tmp, "no", "such", "dir.png")], 1, "cannot write"),
        ]
        for args, status, text in cases:
            with self.subTest(args=args):
                done = self.run_tool(args)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertIn(text, done.stderr.decode())
                self.assertFalse(os.path.exists(out))
        done = self.run_tool(["--help"])
        self.assertEqual(done.returncode, 0)
        self.assertIn(b"usage: rgba2png", done.stdout)

    def test_translucent_pixels_round_trip_to_straight_alpha(self):
        # Every alpha class: transparent, faint, half, opaque; colour bytes up to the alpha's
        # encoding and above it (clamped), in an odd width so that rows do not align.
        pixels = []
        for a in (0, 1, 3, 64, 128, 200, 254, 255):
            for c in (0, 1, 13, 60, 128, 187, 255):
                pixels.append((c, (c * 7) % 256, 255 - c, a))
        w = 7
        h = len(pixels) // w
        raw = b"".join(bytes(p) for p in pixels)
        out = self.path("out.png")
        done = self.run_tool([str(w), str(h), self.path("in.rgba", raw), out])
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(out, "rb") as f:
            pw, ph, rows = decode_png(f.read())
        self.assertEqual((pw, ph), (w, h))
        self.assertEqual(rows, converted(raw, w))
        # By hand: byte 188 decodes to 0.5029 linear, which over alpha 128 / 255 clamps to 1.
        self.assertEqual(straight((0, 0, 0, 0)), (0, 0, 0, 0))
        self.assertEqual(straight((255, 255, 255, 255)), (255, 255, 255, 255))
        self.assertEqual(straight((188, 188, 188, 128))[0], 255)   # 188 -> 0.5029 linear, / 0.502

    def test_standard_input_gives_the_same_picture(self):
        raw = bytes(range(256)) * 4  # 16 x 16 pixels
        from_file = self.path("a.png")
        from_stdin = self.path("b.png")
        self.assertEqual(self.run_tool(["16", "16", self.path("in.rgba", raw), from_file]).returncode, 0)
        done = self.run_tool(["16", "16", "-", from_stdin], stdin=raw)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(from_file, "rb") as f, open(from_stdin, "rb") as g:
            self.assertEqual(f.read(), g.read())
        done = self.run_tool(["16", "16", "-", from_stdin], stdin=raw[:-1])
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"standard input holds 1023 bytes", done.stderr)

    def test_a_flat_frame_compresses_far_below_its_raw_size(self):
        w = h = 1024
        raw = bytes((30, 60, 90, 255)) * (w * h)
        out = self.path("flat.png")
        self.assertEqual(self.run_tool([str(w), str(h), self.path("flat.rgba", raw), out]).returncode, 0)
        size = os.path.getsize(out)
        self.assertLess(size, len(raw) // 200)
        with open(out, "rb") as f:
            pw, ph, rows = decode_png(f.read())
        self.assertEqual((pw, ph), (w, h))
        self.assertEqual(set(rows), {bytes(straight((30, 60, 90, 255))) * w})


class RenderTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def render(self, *args, stdin=None):
        return subprocess.run(["python3", RENDER, "--build", BUILD] + list(args), input=stdin,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env=dict(os.environ, VOSH_BUILD=BUILD))

    def test_an_example_becomes_its_picture(self):
        example = os.path.join(ROOT, "examples", "layers-nested-translucent.json")
        out = os.path.join(self.tmp, "x.png")
        done = self.render(example, out)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn(b"256x160, image written", done.stdout)
        # The same scene through the stream builder and the renderer directly, converted here.
        import vstream
        with open(example) as f:
            stream = vstream.from_description(json.load(f)).to_bytes()
        raw = Runner().output(stream, profiles=("large",), windows=False)
        with open(out, "rb") as f:
            w, h, rows = decode_png(f.read())
        self.assertEqual((w, h), (256, 160))
        self.assertEqual(rows, converted(raw, w))

    def test_a_rejected_stream_is_reported_and_draws_nothing(self):
        s = Stream("VSS1", width=8, height=8).append(b"\x00")   # a byte after the last record
        scene = os.path.join(self.tmp, "bad.vs")
        s.write(scene)
        out = os.path.join(self.tmp, "bad.png")
        done = self.render(scene, out)
        err = done.stderr.decode()
        self.assertEqual(done.returncode, 64, err)
        self.assertIn("status 64: invalid stream or limit exceeded", err)
        self.assertIn("docs/streams.md", err)
        self.assertFalse(os.path.exists(out))

    def test_a_mistaken_scene_is_located_and_draws_nothing(self):
        scene = os.path.join(self.tmp, "card.json")
        with open(scene, "w") as f:
            json.dump({"revision": "VSS1", "width": 8, "height": 8, "records": [
                {"kind": "rounded_rect", "rect": [0, 0, 4, 4], "fill_color": [1, 0, 0, 0.5]}]}, f)
        out = os.path.join(self.tmp, "card.png")
        done = self.render(scene, out)
        err = done.stderr.decode()
        self.assertEqual(done.returncode, 1, err)
        self.assertIn('record 0 (rounded_rect), "fill_color"', err)
        self.assertNotIn("Traceback", err)
        self.assertFalse(os.path.exists(out))
        done = self.render("--size", "9x8", os.path.join(ROOT, "examples", "empty-4x3.json"), out)
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"differs from the stream's header, 4x3", done.stderr)
        self.assertFalse(os.path.exists(out))

    def test_the_aarch64_build_under_qemu_gives_the_same_picture(self):
        if os.environ.get("VOSH_AARCH64", "1") in ("0", "OFF", "FALSE", "false") or \
                not os.path.isfile(os.path.join(BUILD, "aarch64", "bin", "render_small")):
            self.skipTest("no AArch64 build")
        example = os.path.join(ROOT, "examples", "transform-rotated.json")
        a, b = os.path.join(self.tmp, "a.png"), os.path.join(self.tmp, "b.png")
        self.assertEqual(self.render(example, a).returncode, 0)
        done = self.render("--arch", "aarch64", "--profile", "small", example, b)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(a, "rb") as f, open(b, "rb") as g:
            self.assertEqual(f.read(), g.read())


if __name__ == "__main__":
    main()
