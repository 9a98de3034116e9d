"""vstream: build renderer command streams for tests.

The renderer reads one binary stream on standard input:

    header (12 bytes)
    [magic streams]    extension (28 bytes), mask-atlas bytes
    [levels 4 and 5]   texture block (single texture, or u32 count + textures)
    records (128 bytes each), each kind-13 record with field 18 = 1 followed
    by its 80-byte colour-matrix payload

Everything is little-endian; floats are binary32.  This module writes such
streams from Python (``Stream`` and ``Record``) or from a JSON description
(``vstream DESCRIPTION.json > out.bin``).

Python use
----------

    from vstream import Stream, Record

    s = Stream("VSS1", width=16, height=8, clear=(0, 0, 0, 1))
    s.record(kind="rounded_rect", rect=(2, 2, 8, 4),
             color1=(0.5, 0, 0, 0.5),
             clip=dict(rect=(0, 0, 12, 8), feathers=(4, 0, 0, 0)))
    data = s.to_bytes()

Records also take the named fields of their kind, as keywords here and as
keys in JSON (docs/streams.md lists them; vstream_fields.py defines them):

    s.record(kind="line", rect=(0, 0, 20, 10), color=(1, 0, 0, 1),
             from_=(1, 1), to=(19, 9), half_width=1.5, caps="round")

A name and a numeric key that give one field different values raise
ValueError.  ``s.problems(profile)`` lists what the renderer would certainly
reject, each with the record's index and key; ``s.check(profile)`` raises
StreamError with them.

Revisions: "legacy" (no magic; header words width, height, count) or one of
"VSS1".."VSS6", "VSI1".."VSI5" (header words magic, width, height; the
count is extension word 0).  Levels 4 and 5 carry a texture block: a single
texture, or for "VSS6"/"VSI5" a texture array.

Defaults, so that a stream only states what a test is about:
  * the record count is the number of records added (``count`` overrides);
  * a magic stream gets a 1 x 1 mask atlas holding one 0 byte and the clear
    colour (0, 0, 0, 0);
  * a level-4 single texture defaults to one 1 x 1 texel (0, 0, 0, 0), a
    level-5 single texture to the 0 x 0 "no texture" header, a texture
    array to one 1 x 1 texture of texel (0, 0, 0, 0);
  * a record starts with all fields 0 (kind 0) and the no-clip block: clip
    rect (-1000000, -1000000, 1000000, 1000000) and bytes 112..127 zero.

Floats are rounded to binary32 by ``struct.pack('<f')`` (round to nearest
even; a value that rounds beyond the binary32 range becomes an infinity).
Wherever a float is accepted, ``Bits(u32)`` writes that bit pattern instead.

Malformed streams: ``count``, ``header_word``, ``ext_word``,
``set_texture_count`` and ``raw`` shape the stream itself; ``patch``,
``patch_u32``, ``patch_f32``, ``truncate`` and ``append`` edit the finished
bytes in the order they were called.  ``layout()`` gives the byte offset of
every block for precise patches.

JSON description
----------------

One object, every key optional ("revision" defaults to "legacy"); the
remarks after "#" explain the keys and are not part of the JSON:

    {
      "revision": "VSS6",
      "width": 16, "height": 8,
      "count": 3,                          # record-count override
      "atlas": {"width": 2, "height": 1, "data": [0, 255]},
                                           # or "hex": "00ff", or "fill": 7
      "clear": [0, 0, 0, 1],
      "header_words": {"0": "0x31535356"}, # header word overrides
      "ext_words": {"1": 2049},            # extension word overrides
      "texture": {"width": 1, "height": 1, "texels": [[255, 0, 0, 255]]},
                                           # or "texture": "none" (0 x 0)
      "textures": [{"width": 2, "height": 1, "hex": "0102030405060708"}],
      "texture_count": 11,                 # texture-array count override
      "records": [
        {"kind": "rounded_rect", "rect": [2, 2, 8, 4],
         "radii": [1, 1, 1, 1], "color1": [0.5, 0, 0, 0.5],
         "color2": [0, 0, 0, 0], "color3": [0, 0, 0, 0],
         "fields": {"16": 2.0, "19": "0x7fc00000"},
         "clip": {"rect": [0, 0, 12, 8], "feathers": [4, 0, 0, 0],
                  "feather_bits": [15360, 0, 0, 0],
                  "offsets": [51, 0, 0, 0],
                  "offset_fractions": [0.2, 0, 0, 0],
                  "radius": 10, "corner_radii": [2.5, 0, 0, 0],
                  "radii_word": "0x60000000"},
         "color_matrix": [[1, 0, 0, 0, 0], [0, 1, 0, 0, 0],
                          [0, 0, 1, 0, 0], [0, 0, 0, 1, 0]],
         "payload_hex": "..."},          # raw payload bytes instead
        {"raw_hex": "00ff"}                # raw bytes between records
      ],
      "ops": [{"patch": 12, "u32": 5}, {"patch": 16, "f32": 1.5},
              {"patch": 20, "hex": "ff"}, {"truncate": 100},
              {"append_hex": "00"}]
    }

Texels are given as "texels" (list of [r, g, b, a]), "hex" (raw bytes),
"fill" ([r, g, b, a]) or "pattern", a picture built at the texture's size:
"photo" (an opaque landscape: sky, sun, hills, grain) or "icon" (a white
star whose alpha is its antialiased coverage, transparent around it);
texels and atlas default to zero bytes.  In float
positions a string "0x..." is a raw bit pattern and "inf", "-inf", "nan"
are the special values; in integer positions "0x..." is read as hex.  A
record's clip keys are those of ``Record.clip``.

Records may use the named fields of their kind instead of "fields" (for
example "fill_color", "border_width", "vertices", "affine"); keys that start
with "#" are comments.  Unknown keys, malformed values and keys given twice
raise DescriptionError with their location.

Command line: ``vstream [-o OUT] [--layout] [--profile large|small]
[--unchecked] [--names] DESCRIPTION.json`` ("-" reads standard input); the
stream goes to OUT or standard output, ``--layout`` prints the block offsets
as JSON instead.  The stream is checked first (exit status 1 with located
messages, nothing written) unless ``--unchecked``; ``--names`` prints the
description with numeric fields turned into names.
"""

import argparse
import json
import struct
import sys

__all__ = [
    "Bits", "Record", "Stream", "KINDS", "REVISIONS", "NO_CLIP_RECT",
    "f32_bits", "bits_f32", "f32", "f16_bits", "radius_word",
    "pack_corner_radii", "edge_offset_value", "edge_offset_byte",
    "color_matrix_bytes", "from_description", "main", "KIND_NAMES", "StreamError",
    "DescriptionError", "load_description", "named_description",
    "photo_texels", "icon_texels", "PATTERNS",
]

U32_LIMIT = 1 << 32
_SLOT_START = {"rect": 0, "radii": 4, "color1": 8, "color2": 12, "color3": 20}

# The clip rect that covers everything; with a zero tail the clip is plain.
NO_CLIP_RECT = (-1000000.0, -1000000.0, 1000000.0, 1000000.0)

KINDS = {
    "rounded_rect": 0, "box_shadow": 1, "mask_image": 2, "inset_shadow": 3,
    "vertical_gradient_rect": 4, "line": 5, "triangle": 6,
    "textured_rect": 7, "begin_layer": 8, "end_layer": 9,
    "border_decoration": 10, "gradient": 11, "no_op": 12,
    "backdrop_filter": 13,
}

KIND_NAMES = {v: k for k, v in KINDS.items()}

# revision -> (feature level, family, texture block: None/"single"/"array")
REVISIONS = {
    "legacy": (0, "S", None),
    "VSS1": (1, "S", None), "VSS2": (2, "S", None), "VSS3": (3, "S", None),
    "VSS4": (4, "S", "single"), "VSS5": (5, "S", "single"),
    "VSS6": (5, "S", "array"),
    "VSI1": (2, "I", None), "VSI2": (3, "I", None),
    "VSI3": (4, "I", "single"), "VSI4": (5, "I", "single"),
    "VSI5": (5, "I", "array"),
}


class Bits:
    """A raw 32-bit pattern, accepted wherever a float is."""

    __slots__ = ("value",)

    def __init__(self, value):
        self.value = _u32(value)

    def __repr__(self):
        return "Bits(0x%08X)" % self.value


# ---------------------------------------------------------------- numbers

def _u32(v):
    v = int(v)
    if not 0 <= v < U32_LIMIT:
        raise ValueError("not a u32: %r" % v)
    return v


def f32_bits(x):
    """The binary32 bit pattern of x (rounded to nearest even); Bits pass."""
    if isinstance(x, Bits):
        return x.value
    x = float(x)
    try:
        return struct.unpack("<I", struct.pack("<f", x))[0]
    except OverflowError:
        # Finite, but rounds beyond the largest binary32: an infinity.
        return 0xFF800000 if x < 0 else 0x7F800000


def bits_f32(u):
    """The float whose binary32 bit pattern is u."""
    return struct.unpack("<f", struct.pack("<I", _u32(u)))[0]


def f32(x):
    """x rounded to binary32, as a Python float."""
    return bits_f32(f32_bits(x))


def f16_bits(x):
    """IEEE binary16 pattern of x, rounded to nearest, ties to even.

    x is first rounded to binary32 (Bits give the pattern directly); the
    double rounding is harmless because binary32 has more than twice the
    precision of binary16 plus two bits.  Values from 65520 up become an
    infinity; NaN gives 0x7E00.
    """
    u = f32_bits(x)
    sign = (u >> 16) & 0x8000
    a = u & 0x7FFFFFFF
    e = a >> 23
    if e == 255:
        return sign | 0x7C00 if a == 0x7F800000 else 0x7E00
    if e > 142:
        return sign | 0x7C00
    if e < 102:
        return sign
    if e < 113:
        v = 0x800000 | (a & 0x7FFFFF)
        s = 126 - e
    else:
        v = a - 0x38000000
        s = 13
    v = v + (1 << (s - 1)) - 1 + ((v >> s) & 1)
    return sign | (v >> s)


def radius_word(r):
    """Corner-radii word holding r as a float32, one radius for all corners.

    Raises ValueError when the pattern would be read as a packed word
    (bits 29 and 30 both set, i.e. |r| >= 2**65, infinities and NaNs);
    use Record.clip(radii_word=...) to write such words on purpose.
    """
    w = f32_bits(r)
    if (w >> 29) & 3 == 3:
        raise ValueError("radius %r reads as a packed corner-radii word" % r)
    return w


def pack_corner_radii(tl, tr, br, bl):
    """Packed corner-radii word for the radii top-left .. bottom-left.

    Bits 29 and 30 mark the packed form; corner c has the 7-bit lane
    q at bits 7c..7c+6, lane 0 meaning +0.0.  A lane gives q / 2, or q * 2
    when bit 28 is set, negated when bit 31 is set.  Bit 28 and bit 31 are
    shared by all four corners, so the non-zero radii must all be multiples
    of 0.5 up to 63.5, or all even up to 254, and must share one sign.
    Half steps are used when they fit.  Zero radii still give a non-zero
    word (0x60000000), which keeps the corner term of the clip active.
    """
    radii = [float(r) for r in (tl, tr, br, bl)]
    nonzero = [r for r in radii if r != 0.0]
    negative = bool(nonzero) and nonzero[0] < 0
    if any((r < 0) != negative for r in nonzero):
        raise ValueError("packed radii must share one sign: %r" % (radii,))
    for scale_bit, to_lane in ((0, lambda m: m * 2), (1, lambda m: m / 2)):
        lanes = []
        for r in radii:
            q = to_lane(abs(r))
            if q != int(q) or q > 127:
                break
            lanes.append(int(q))
        else:
            word = 0x60000000 | (scale_bit << 28) | (int(negative) << 31)
            for c, q in enumerate(lanes):
                word |= q << (7 * c)
            return word
    raise ValueError("radii %r do not fit the packed form" % (radii,))


def edge_offset_value(b, family):
    """The edge offset a clip edge-offset byte b stands for (as float32)."""
    if family == "I":
        return f32(b * bits_f32(0x3C010204))
    return f32(b / 255.0)


def edge_offset_byte(a, family):
    """The edge-offset byte whose decoded value lies nearest to a in [0, 1].

    S family (and legacy): a = b / 255; I family: a = b * (1/127), b <= 127.
    Ties go to the smaller byte.
    """
    a = float(a)
    if not 0.0 <= a <= 1.0:
        raise ValueError("edge offset %r outside [0, 1]" % a)
    top = 127 if family == "I" else 255
    return min(range(top + 1),
               key=lambda b: (abs(edge_offset_value(b, family) - a), b))


def color_matrix_bytes(matrix):
    """80 payload bytes from a 4 x 5 colour matrix (rows or 20 flat values).

    Row r (output R, G, B, A) holds the weights of the inputs R, G, B, A
    and then the row's offset.
    """
    values = list(matrix)
    if len(values) == 4 and all(isinstance(r, (list, tuple)) for r in values):
        if any(len(r) != 5 for r in values):
            raise ValueError("colour matrix rows need 5 values")
        values = [v for row in values for v in row]
    if len(values) != 20:
        raise ValueError("colour matrix needs 20 values, got %d" % len(values))
    return b"".join(struct.pack("<I", f32_bits(v)) for v in values)


def _four(value, name):
    values = list(value)
    if len(values) != 4:
        raise ValueError("%s needs 4 values, got %d" % (name, len(values)))
    return values


def _byte_data(data, n, what, check=True):
    """Bytes from bytes, a list of byte values (or rows of them) or a fill."""
    if data is None:
        data = 0
    if isinstance(data, int):
        out = bytes([data]) * n
    elif isinstance(data, (bytes, bytearray)):
        out = bytes(data)
    else:
        flat = []
        for item in data:
            if isinstance(item, (list, tuple)):
                flat.extend(item)
            else:
                flat.append(item)
        out = bytes(flat)
    if check and len(out) != n:
        raise ValueError("%s needs %d bytes, got %d" % (what, n, len(out)))
    return out


def _texel_data(texels, w, h, check=True):
    if isinstance(texels, tuple) and len(texels) == 4 and all(
            isinstance(c, int) for c in texels):
        return bytes(texels) * (w * h)
    return _byte_data(texels, 4 * w * h, "texels of %d x %d" % (w, h), check)


# ---------------------------------------------------------------- texture pictures
# Built with integer arithmetic only, so that the bytes are the same on every host.

def _bump(x, centre, half, height):
    """A parabola of the given height over [centre - half, centre + half], 0 elsewhere."""
    d = x - centre
    if half <= 0 or abs(d) >= half:
        return 0
    return height * (half * half - d * d) // (half * half)


def photo_texels(w, h):
    """An opaque landscape of w x h texels: a sky darkening upwards, a sun with a glow, two ranges of
    hills shaded with depth and a fine grain, as RGBA bytes."""
    out = bytearray()
    sun_x, sun_y, sun_r = w * 7 // 10, h * 3 // 10, max(1, min(w, h) // 9)
    for y in range(h):
        for x in range(w):
            far = h * 62 // 100 - _bump(x, w * 3 // 10, w * 4 // 10, h * 14 // 100) \
                - _bump(x, w * 8 // 10, w * 3 // 10, h * 9 // 100)
            near = h * 82 // 100 - _bump(x, w * 15 // 100, w * 35 // 100, h * 10 // 100) \
                - _bump(x, w * 75 // 100, w * 45 // 100, h * 6 // 100)
            if y < far:
                t = y * 256 // max(far, 1)
                c = [40 + 205 * t // 256, 80 + 120 * t // 256, 160 + 30 * t // 256]
                d2 = (x - sun_x) ** 2 + (y - sun_y) ** 2
                if d2 < sun_r * sun_r:
                    c = [255, 244, 214]
                elif d2 < 4 * sun_r * sun_r:
                    k = 4 * sun_r * sun_r - d2  # up to 3 r^2 at the disc's edge
                    glow = (255, 226, 170)
                    c = [v + (g - v) * k // (3 * sun_r * sun_r) for v, g in zip(c, glow)]
            elif y < near:
                t = (y - far) * 256 // max(near - far, 1)
                c = [70 - 20 * t // 256, 104 - 24 * t // 256, 118 - 40 * t // 256]
            else:
                t = (y - near) * 256 // max(h - near, 1)
                c = [66 - 36 * t // 256, 138 - 58 * t // 256, 48 - 18 * t // 256]
            grain = ((x * 7919 + y * 104729) ^ (x * y * 31)) % 17 - 8
            out += bytes([min(255, max(0, v + grain)) for v in c] + [255])
    return bytes(out)


# A five-pointed star in a 1000 x 1000 box.
_STAR = [(500, 60), (612, 376), (947, 385), (681, 589), (776, 910), (500, 720), (224, 910),
         (319, 589), (53, 385), (388, 376)]


def icon_texels(w, h):
    """A white star on transparent texels, w x h, alpha its coverage of 4 x 4 samples per texel
    (straight alpha, colour 255 everywhere), as RGBA bytes."""
    # Sample (x, y, i, j) lies at ((8x + 2i + 1) / 8w, (8y + 2j + 1) / 8h) of the box: in units of
    # 1 / (8000 w) and 1 / (8000 h) both the samples and the star's corners are integers.
    poly = [(px * 8 * w, py * 8 * h) for px, py in _STAR]
    edges = list(zip(poly, poly[1:] + poly[:1]))
    out = bytearray()
    for y in range(h):
        for x in range(w):
            inside = 0
            for j in range(4):
                sy = (8 * y + 2 * j + 1) * 1000
                for i in range(4):
                    sx = (8 * x + 2 * i + 1) * 1000
                    crossings = 0
                    for (x1, y1), (x2, y2) in edges:
                        if (y1 > sy) != (y2 > sy):
                            lhs, rhs = (sx - x1) * (y2 - y1), (sy - y1) * (x2 - x1)
                            if (lhs < rhs) == (y2 > y1):
                                crossings += 1
                    inside += crossings & 1
            out += bytes((255, 255, 255, inside * 255 // 16))
    return bytes(out)


PATTERNS = {"photo": photo_texels, "icon": icon_texels}


# ---------------------------------------------------------------- records

class Record:
    """One 128-byte command record: 32 little-endian words.

    Keyword arguments of the constructor call the setters of the same
    name: kind, rect, radii, color1, color2, color3, fields (dict index ->
    float or Bits), bits (dict index -> u32), clip (dict of Record.clip
    arguments), color_matrix, payload.  Setters return the record.

    Any other keyword is a named field of the kind (docs/streams.md), e.g.
    Record(kind="line", rect=(0, 0, 20, 10), color=(1, 0, 0, 1),
    half_width=1.5, caps="round"); a name and a numeric key that give one
    field two different values raise ValueError.
    """

    def __init__(self, kind=None, rect=None, radii=None, color1=None,
                 color2=None, color3=None, fields=None, bits=None,
                 clip=None, color_matrix=None, payload=None, **named):
        self.words = [0] * 32
        self.payload = None
        self._offset_fractions = None
        self.sources = {}      # field index -> the key that wrote it, for messages
        self.named = {}        # named fields as given
        self._named_keys = set()
        self.no_clip()
        if kind is not None:
            self.kind(kind)
            self.sources[17] = '"kind"'
        for name, value in (("rect", rect), ("radii", radii),
                            ("color1", color1), ("color2", color2),
                            ("color3", color3)):
            if value is not None:
                start = _SLOT_START[name]
                self.assign('"%s"' % name, [(start + i, v) for i, v in
                                            enumerate(_four(value, name))])
        for i, v in (fields or {}).items():
            self.assign('"fields" %d' % int(i), [(int(i), v)])
        for i, v in (bits or {}).items():
            self.assign('"bits" %d' % int(i), [(int(i), Bits(v))])
        if named:
            if kind is None:
                raise ValueError("named fields need a kind")
            self.apply_names(named)
        if clip is not None:
            self.clip(**clip)
        if color_matrix is not None:
            self.color_matrix(color_matrix)
        if payload is not None:
            self.set_payload(payload)

    def assign(self, key, writes, named=False):
        """Write (index, float or Bits) pairs for one key.  A named key that
        sets a field another key set to a different value (or the reverse)
        raises ValueError; numeric keys override each other as written."""
        if named:
            self._named_keys.add(key)
        for index, value in writes:
            bits = f32_bits(value)
            if not 0 <= index < 32:
                raise IndexError("record field %d" % index)
            old = self.sources.get(index)
            if (old is not None and old != key and self.words[index] != bits
                    and (old in self._named_keys or key in self._named_keys)):
                raise ValueError("%s and %s both set field %d, to different values"
                                 % (old, key, index))
            self.set_bits(index, bits)
            self.sources[index] = key
        return self

    def kind_number(self):
        """Field 17 as a kind number, or None when it is no kind 0..13."""
        k = self.get_float(17)
        if k == k and 0 <= k <= 13 and int(k) == k:
            return int(k)
        return None

    def apply_names(self, named, what=None):
        """Write named fields of the record's kind (docs/streams.md)."""
        import vstream_fields
        kind = self.kind_number()
        if what is None:
            def what(name):
                return '"%s"' % name
        if kind is None:
            raise ValueError('%s: named fields need a kind 0..13' % what(next(iter(named))))
        # Python keywords take a trailing underscore (from_=...).
        named = {(k[:-1] if k.endswith("_") else k): v for k, v in named.items()}
        for name, writes in vstream_fields.encode_record(kind, named, what):
            self.assign('"%s"' % name, writes, named=True)
        self.named.update(named)
        return self

    # -- fields
    def field(self, index, value):
        """Field index (0..31) as a float32 (or Bits)."""
        return self.set_bits(index, f32_bits(value))

    def set_bits(self, index, u32):
        """Field index (0..31) as a raw 32-bit word."""
        if not 0 <= index < 32:
            raise IndexError("record field %d" % index)
        self.words[index] = _u32(u32)
        if index == 30:
            self._offset_fractions = None
        return self

    def set_fields(self, start, *values):
        """Consecutive fields from start, as floats (or Bits)."""
        for i, v in enumerate(values):
            self.field(start + i, v)
        return self

    def get_bits(self, index):
        return self.words[index]

    def get_float(self, index):
        return bits_f32(self.words[index])

    def kind(self, kind):
        """Field 17: a kind name of KINDS or a number (written as float)."""
        if isinstance(kind, str):
            kind = KINDS[kind]
        return self.field(17, kind)

    def rect(self, x, y, w, h):
        return self.set_fields(0, x, y, w, h)

    def radii(self, tl, tr, br, bl):
        return self.set_fields(4, tl, tr, br, bl)

    def color1(self, r, g, b, a):
        return self.set_fields(8, r, g, b, a)

    def color2(self, r, g, b, a):
        return self.set_fields(12, r, g, b, a)

    def color3(self, r, g, b, a):
        """Fields 20..23 (the bottom colour of a vertical-gradient rect)."""
        return self.set_fields(20, r, g, b, a)

    # -- clip block
    def no_clip(self):
        """Clip rect covering everything, zero feathers, offsets, radii."""
        self.set_fields(24, *NO_CLIP_RECT)
        for i in range(28, 32):
            self.set_bits(i, 0)
        return self

    def clip(self, rect=None, feathers=None, feather_bits=None,
             offsets=None, offset_fractions=None, radius=None,
             corner_radii=None, radii_word=None):
        """Set parts of the clip block; parts not named stay as they are.

        rect: (x0, y0, x1, y1) floats, fields 24..27.
        feathers: four widths (left, top, right, bottom), encoded to binary16
            with round to nearest even, bytes 112..119.
        feather_bits: the same as four raw binary16 patterns.
        offsets: four raw edge-offset bytes (left, top, right, bottom).
        offset_fractions: four edge offsets in [0, 1]; each becomes the byte
            that decodes nearest to it in the stream's family (b / 255 in
            the S family and legacy, b * (1/127) in the I family), chosen
            when the record is written into a stream.
        radius: one float32 radius for all corners (field 31).
        corner_radii: (tl, tr, br, bl) packed, see pack_corner_radii.
        radii_word: field 31 as a raw u32.
        """
        if rect is not None:
            self.set_fields(24, *rect)
        if feathers is not None:
            feather_bits = [f16_bits(w) for w in feathers]
        if feather_bits is not None:
            h = [int(v) for v in feather_bits]
            if len(h) != 4 or any(not 0 <= v < 0x10000 for v in h):
                raise ValueError("four binary16 patterns needed: %r" % (h,))
            self.set_bits(28, h[0] | (h[1] << 16))
            self.set_bits(29, h[2] | (h[3] << 16))
        if offsets is not None:
            b = bytes(offsets)
            if len(b) != 4:
                raise ValueError("four edge-offset bytes needed")
            self.set_bits(30, struct.unpack("<I", b)[0])
        if offset_fractions is not None:
            fr = [float(a) for a in offset_fractions]
            if len(fr) != 4 or any(not 0.0 <= a <= 1.0 for a in fr):
                raise ValueError("four edge offsets in [0, 1] needed")
            self._offset_fractions = fr
        given = [v is not None for v in (radius, corner_radii, radii_word)]
        if sum(given) > 1:
            raise ValueError("give one of radius, corner_radii, radii_word")
        if radius is not None:
            self.set_bits(31, radius_word(radius))
        if corner_radii is not None:
            self.set_bits(31, pack_corner_radii(*corner_radii))
        if radii_word is not None:
            self.set_bits(31, radii_word)
        return self

    # -- payload
    def color_matrix(self, matrix, switch=True):
        """Attach a ColorMatrixPayload; switch=True also sets field 18 = 1."""
        self.payload = color_matrix_bytes(matrix)
        if switch:
            self.field(18, 1.0)
        return self

    def set_payload(self, data):
        """Raw bytes written right after the record (any length)."""
        self.payload = bytes(data)
        return self

    def copy(self):
        r = Record()
        r.words = list(self.words)
        r.payload = self.payload
        r._offset_fractions = (None if self._offset_fractions is None
                               else list(self._offset_fractions))
        r.sources = dict(self.sources)
        r.named = dict(self.named)
        r._named_keys = set(self._named_keys)
        return r

    def to_bytes(self, family="S"):
        """The 128 record bytes; family resolves offset_fractions."""
        words = list(self.words)
        if self._offset_fractions is not None:
            b = bytes(edge_offset_byte(a, family)
                      for a in self._offset_fractions)
            words[30] = struct.unpack("<I", b)[0]
        return struct.pack("<32I", *words)


# ---------------------------------------------------------------- streams

class _Raw:
    __slots__ = ("data",)

    def __init__(self, data):
        self.data = bytes(data)


class Stream:
    """A whole command stream.

    Stream(revision="legacy", width=1, height=1, count=None, atlas=None,
           clear=None, texture=None, textures=(), records=())
      revision: "legacy" or a magic of REVISIONS.
      count: record-count override (default: records added).
      atlas: (width, height) or (width, height, data) for set_atlas.
      clear: four floats (or Bits) for set_clear.
      texture: (width, height[, texels]) for set_texture, or "none".
      textures: (width, height[, texels]) tuples for add_texture.
    """

    def __init__(self, revision="legacy", width=1, height=1, count=None,
                 atlas=None, clear=None, texture=None, textures=(),
                 records=()):
        if revision is None:
            revision = "legacy"
        if revision not in REVISIONS:
            raise ValueError("unknown revision %r" % (revision,))
        self.revision = revision
        self.level, self.family, self.texture_mode = REVISIONS[revision]
        self.width = _u32(width)
        self.height = _u32(height)
        self.count = None if count is None else _u32(count)
        self.items = []
        self._header_over = {}
        self._ext_over = {}
        self._atlas = None
        self._clear = None
        self._single = None
        self._array = None
        self._texture_count = None
        self._ops = []
        if atlas is not None:
            self.set_atlas(*atlas)
        if clear is not None:
            self.set_clear(*clear)
        if texture == "none":
            self.no_texture()
        elif texture is not None:
            self.set_texture(*texture)
        for t in textures:
            self.add_texture(*t)
        for r in records:
            self.add(r)

    @property
    def has_extension(self):
        return self.level >= 1

    def _need_extension(self, what):
        if not self.has_extension:
            raise ValueError("%s needs a stream with a magic" % what)

    # -- header and extension
    def set_count(self, n):
        """Declared record count (header word 2 or extension word 0)."""
        self.count = _u32(n)
        return self

    def header_word(self, index, value):
        """Override header word 0..2 (u32, or a 4-byte ASCII string)."""
        if not 0 <= index < 3:
            raise IndexError("header word %d" % index)
        if isinstance(value, (str, bytes)):
            value = struct.unpack("<I", value.encode("ascii")
                                  if isinstance(value, str) else value)[0]
        self._header_over[index] = _u32(value)
        return self

    def ext_word(self, index, value):
        """Override extension word 0..6 (count, atlas w, h, clear RGBA)."""
        self._need_extension("an extension word")
        if not 0 <= index < 7:
            raise IndexError("extension word %d" % index)
        self._ext_over[index] = _u32(value)
        return self

    def set_atlas(self, width, height, data=0, check=True):
        """Mask atlas size and bytes (bytes, values, rows or a fill byte)."""
        self._need_extension("a mask atlas")
        width, height = _u32(width), _u32(height)
        self._atlas = (width, height,
                       _byte_data(data, width * height, "mask atlas", check))
        return self

    def set_clear(self, r, g, b, a):
        """Clear colour, premultiplied linear RGBA floats (or Bits)."""
        self._need_extension("a clear colour")
        self._clear = tuple(f32_bits(v) for v in (r, g, b, a))
        return self

    # -- texture block
    def set_texture(self, width, height, texels=0, check=True):
        """The single texture: size and texels.

        texels: bytes (4 per texel, RGBA, rows from the top), a list of
        (r, g, b, a), an (r, g, b, a) fill or a fill byte.
        check=False allows a texel byte count that does not match the size.
        """
        if self.texture_mode != "single":
            raise ValueError("%s has no single texture" % self.revision)
        width, height = _u32(width), _u32(height)
        self._single = (width, height,
                        _texel_data(texels, width, height, check))
        return self

    def no_texture(self):
        """The 0 x 0 single-texture header (no texture at level 5)."""
        return self.set_texture(0, 0, b"")

    def add_texture(self, width, height, texels=0, check=True):
        """Append a texture to the texture array (arguments as set_texture)."""
        if self.texture_mode != "array":
            raise ValueError("%s has no texture array" % self.revision)
        width, height = _u32(width), _u32(height)
        if self._array is None:
            self._array = []
        self._array.append((width, height,
                            _texel_data(texels, width, height, check)))
        return self

    def set_texture_count(self, n):
        """Override the texture-array count word."""
        if self.texture_mode != "array":
            raise ValueError("%s has no texture array" % self.revision)
        self._texture_count = _u32(n)
        return self

    # -- body
    def add(self, *records):
        """Append records (Record objects); returns the stream."""
        for r in records:
            if not isinstance(r, Record):
                raise TypeError("add() takes Record objects, use raw() for bytes")
            self.items.append(r)
        return self

    def record(self, **kwargs):
        """Create a Record from kwargs, append it and return the record."""
        r = Record(**kwargs)
        self.items.append(r)
        return r

    def raw(self, data):
        """Insert raw bytes at this point of the record sequence."""
        self.items.append(_Raw(data))
        return self

    @property
    def records(self):
        return [r for r in self.items if isinstance(r, Record)]

    # -- edits of the finished bytes, applied in call order
    def patch(self, offset, data):
        """Overwrite bytes at offset (extending the stream if needed)."""
        self._ops.append(("patch", int(offset), bytes(data)))
        return self

    def patch_u32(self, offset, value):
        return self.patch(offset, struct.pack("<I", _u32(value)))

    def patch_f32(self, offset, value):
        return self.patch(offset, struct.pack("<I", f32_bits(value)))

    def truncate(self, n):
        """Keep the first n bytes (a negative n drops -n bytes at the end)."""
        self._ops.append(("truncate", int(n), None))
        return self

    def append(self, data):
        """Add bytes at the end."""
        self._ops.append(("append", 0, bytes(data)))
        return self

    # -- output
    def _assemble(self):
        out = bytearray()
        lay = {}
        n = len(self.records) if self.count is None else self.count
        if self.has_extension:
            hdr = [struct.unpack("<I", self.revision.encode("ascii"))[0],
                   self.width, self.height]
        else:
            hdr = [self.width, self.height, n]
        for i, v in self._header_over.items():
            hdr[i] = v
        lay["header"] = 0
        out += struct.pack("<3I", *hdr)
        if self.has_extension:
            aw, ah, adata = self._atlas or (1, 1, b"\x00")
            clear = self._clear or (0, 0, 0, 0)
            ext = [n, aw, ah] + list(clear)
            for i, v in self._ext_over.items():
                ext[i] = v
            lay["extension"] = len(out)
            out += struct.pack("<7I", *ext)
            lay["atlas"] = len(out)
            out += adata
        if self.texture_mode == "single":
            if self._single is not None:
                w, h, t = self._single
            elif self.level >= 5:
                w, h, t = 0, 0, b""
            else:
                w, h, t = 1, 1, b"\x00" * 4
            lay["texture_block"] = len(out)
            lay["textures"] = [len(out)]
            out += struct.pack("<2I", w, h) + t
        elif self.texture_mode == "array":
            texs = self._array if self._array is not None \
                else [(1, 1, b"\x00" * 4)]
            cnt = len(texs) if self._texture_count is None \
                else self._texture_count
            lay["texture_block"] = len(out)
            out += struct.pack("<I", cnt)
            lay["textures"] = []
            for w, h, t in texs:
                lay["textures"].append(len(out))
                out += struct.pack("<2I", w, h) + t
        lay["records"] = []
        lay["payloads"] = []
        lay["raw"] = []
        for item in self.items:
            if isinstance(item, _Raw):
                lay["raw"].append(len(out))
                out += item.data
                continue
            lay["records"].append(len(out))
            out += item.to_bytes(self.family)
            if item.payload is not None:
                lay["payloads"].append(len(out))
                out += item.payload
        lay["end"] = len(out)
        return out, lay

    def layout(self):
        """Byte offsets of the blocks before patches and cuts: "header",
        "extension", "atlas", "texture_block", "textures" (each texture
        header), "records", "payloads", "raw" (lists), "end" (the length)."""
        return self._assemble()[1]

    def to_bytes(self):
        out, _ = self._assemble()
        for op, arg, data in self._ops:
            if op == "patch":
                if len(out) < arg + len(data):
                    out += bytes(arg + len(data) - len(out))
                out[arg:arg + len(data)] = data
            elif op == "truncate":
                del out[arg:]
            else:
                out += data
        return bytes(out)

    def write(self, path):
        with open(path, "wb") as f:
            f.write(self.to_bytes())

    # -- checks
    def problems(self, profile="large"):
        """Located messages for everything the renderer of the profile
        ("large" or "small") will certainly reject; [] when there is none."""
        import vstream_check
        return vstream_check.problems(self, profile)

    def check(self, profile="large"):
        """Raises StreamError listing problems(profile); returns the stream."""
        found = self.problems(profile)
        if found:
            raise StreamError(found)
        return self


class StreamError(ValueError):
    """A stream the renderer would reject; .problems lists the messages."""

    def __init__(self, problems):
        ValueError.__init__(self, "\n".join(problems))
        self.problems = list(problems)


# ---------------------------------------------------------------- JSON

class DescriptionError(ValueError):
    """A mistake in a JSON description: where it is and what is expected."""

    def __init__(self, where, message):
        ValueError.__init__(self, "%s: %s" % (where, message) if where else message)
        self.where = where
        self.message = message


class _Object(dict):
    """A JSON object that remembers keys given twice."""

    def __init__(self, pairs):
        dict.__init__(self)
        self.duplicates = []
        for k, v in pairs:
            if k in self:
                self.duplicates.append(k)
            self[k] = v


def _suggest(name, choices):
    import difflib
    guess = difflib.get_close_matches(name, list(choices), 1)
    return '; did you mean "%s"?' % guess[0] if guess else ""


def _object(d, where, allowed):
    if not isinstance(d, dict):
        raise DescriptionError(where, "expected an object {...}, got %s" % _shown(d))
    for k in getattr(d, "duplicates", []):
        raise DescriptionError(where, 'key "%s" is given twice' % k)
    for k in d:
        if k.startswith("#"):
            continue
        if k not in allowed:
            raise DescriptionError(where, 'unknown key "%s"%s (keys here: %s)'
                                   % (k, _suggest(k, allowed), ", ".join(sorted(allowed))))
    return {k: v for k, v in d.items() if not k.startswith("#")}


def _shown(v):
    text = json.dumps(v) if not isinstance(v, Bits) else repr(v)
    return text if len(text) <= 60 else text[:57] + "..."


def _at(where, key):
    return '%s, "%s"' % (where, key) if where else '"%s"' % key


_SPECIAL = {"inf": float("inf"), "-inf": float("-inf"), "nan": float("nan")}


def _num(v, where):
    """A float position: a number, "0x..." bits, "inf", "-inf" or "nan"."""
    if isinstance(v, bool) or not isinstance(v, (int, float, str)):
        raise DescriptionError(where, "expected a number, got %s" % _shown(v))
    if isinstance(v, str):
        low = v.lower()
        if low in _SPECIAL:
            return _SPECIAL[low]
        try:
            if low.startswith(("0x", "-0x")):
                return Bits(int(v, 16))
            return float(v)
        except ValueError:
            raise DescriptionError(where, 'expected a number or "0x..." bits, got %s' % _shown(v))
    return v


def _nums(v, n, where, labels=None):
    if not isinstance(v, list) or len(v) != n:
        form = "[" + ", ".join(labels) + "]" if labels else "%d numbers" % n
        raise DescriptionError(where, "expected %s, got %s" % (form, _shown(v)))
    return [_num(x, where) for x in v]


def _int(v, where="", lo=0, hi=U32_LIMIT - 1):
    try:
        if isinstance(v, bool):
            raise ValueError
        if isinstance(v, str):
            out = int(v, 0)
        elif isinstance(v, float):
            if v != int(v):
                raise ValueError
            out = int(v)
        elif isinstance(v, int):
            out = v
        else:
            raise ValueError
    except (ValueError, OverflowError):
        raise DescriptionError(where, "expected an integer, got %s" % _shown(v))
    if not lo <= out <= hi:
        raise DescriptionError(where, "%d is outside %d..%d" % (out, lo, hi))
    return out


def _float(v):
    return _num(v, "")


def _floats(vs):
    return [_float(v) for v in vs]


def _hex(s, where=""):
    try:
        return bytes.fromhex(s.replace(" ", ""))
    except (ValueError, AttributeError, TypeError):
        raise DescriptionError(where, "expected hex bytes, got %s" % _shown(s))


def _named_value(v, where):
    """Named values as given, with "0x..." bits and "inf"/"nan" read."""
    if isinstance(v, list):
        return [_named_value(x, where) for x in v]
    if isinstance(v, dict):
        return {k: _named_value(x, where) for k, x in v.items()}
    if isinstance(v, str) and (v.lower() in _SPECIAL or v.lower().startswith(("0x", "-0x"))):
        return _num(v, where)
    return v


def _texture_args(t, where):
    t = _object(t, where, {"width", "height", "hex", "texels", "fill", "check", "pattern"})
    for k in ("width", "height"):
        if k not in t:
            raise DescriptionError(where, 'missing key "%s"' % k)
    w, h = _int(t["width"], _at(where, "width")), _int(t["height"], _at(where, "height"))
    if "hex" in t:
        texels = _hex(t["hex"], _at(where, "hex"))
    elif "pattern" in t:
        if t["pattern"] not in PATTERNS:
            raise DescriptionError(_at(where, "pattern"), "unknown texture pattern %s (known: %s)"
                                   % (_shown(t["pattern"]), ", ".join(sorted(PATTERNS))))
        texels = PATTERNS[t["pattern"]](w, h)
    elif "texels" in t:
        tw = _at(where, "texels")
        if not isinstance(t["texels"], list):
            raise DescriptionError(tw, "expected a list of [r, g, b, a] texels")
        texels = []
        for px in t["texels"]:
            if not isinstance(px, list) or len(px) != 4:
                raise DescriptionError(tw, "expected [r, g, b, a] bytes, got %s" % _shown(px))
            texels.append([_int(c, tw, 0, 255) for c in px])
    else:
        fill = t.get("fill", [0, 0, 0, 0])
        if not isinstance(fill, list) or len(fill) != 4:
            raise DescriptionError(_at(where, "fill"), "expected [r, g, b, a] bytes")
        texels = tuple(_int(c, _at(where, "fill"), 0, 255) for c in fill)
    check = t.get("check", True)
    return w, h, texels, check


RECORD_KEYS = {"kind", "rect", "radii", "color1", "color2", "color3", "fields", "bits",
               "clip", "color_matrix", "matrix_switch", "payload_hex"}
CLIP_KEYS = {"rect", "feathers", "feather_bits", "offsets", "offset_fractions", "radius",
             "corner_radii", "radii_word"}


def _kind_value(k, where):
    if isinstance(k, str) and not k.lower().startswith(("0x", "-0x")) \
            and k.lower() not in _SPECIAL:
        if k not in KINDS:
            raise DescriptionError(where, 'unknown kind "%s"%s (kinds: %s)'
                                   % (k, _suggest(k, KINDS), ", ".join(KINDS)))
        return k
    return _num(k, where)


def _record_from(d, index=None):
    where = "record %d" % index if index is not None else "record"
    if isinstance(d, dict) and "raw_hex" in d:
        d = _object(d, where, {"raw_hex"})
        return _Raw(_hex(d["raw_hex"], _at(where, "raw_hex")))
    if not isinstance(d, dict):
        raise DescriptionError(where, "expected an object {...}, got %s" % _shown(d))
    r = Record()
    if "kind" in d:
        r.kind(_kind_value(d["kind"], _at(where, "kind")))
        r.sources[17] = '"kind"'
    kind = r.kind_number()
    if kind is not None:
        where = "%s (%s)" % (where, KIND_NAMES[kind])
    import vstream_fields
    allowed = set(RECORD_KEYS)
    if kind is not None:
        allowed |= set(vstream_fields.all_names(kind))
    d = _object(d, where, allowed)
    r.kind_given = "kind" in d
    for name in ("rect", "radii", "color1", "color2", "color3"):
        if name in d:
            if name == "rect" and d[name] == "auto" and kind in (5, 6):
                continue
            labels = {"rect": ("x", "y", "width", "height"),
                      "radii": ("top-left", "top-right", "bottom-right", "bottom-left")}.get(
                          name, ("r", "g", "b", "a"))
            vals = _nums(d[name], 4, _at(where, name), labels)
            r.assign('"%s"' % name, [(_SLOT_START[name] + i, v) for i, v in enumerate(vals)])
    for key, as_bits in (("fields", False), ("bits", True)):
        if key not in d:
            continue
        if not isinstance(d[key], dict):
            raise DescriptionError(_at(where, key), 'expected {"index": value, ...}')
        for i, v in _object(d[key], _at(where, key), {str(n) for n in range(32)}).items():
            fw = '%s %s' % (_at(where, key), i)
            value = Bits(_int(v, fw)) if as_bits else _num(v, fw)
            try:
                r.assign('"%s" %s' % (key, i), [(int(i), value)])
            except ValueError as e:
                raise DescriptionError(where, str(e))
    named = {k: _named_value(v, _at(where, k)) for k, v in d.items()
             if k not in RECORD_KEYS}
    if named:
        try:
            r.apply_names(named, what=lambda n: _at(where, n))
        except vstream_fields.NameError_ as e:
            raise DescriptionError(None, str(e))
        except ValueError as e:
            raise DescriptionError(where, str(e))
    if d.get("rect") == "auto" and kind in (5, 6):
        _auto_rect(r, kind)
        for i in range(4):
            r.sources[i] = '"rect"'
    elif d.get("rect") == "auto":
        raise DescriptionError(_at(where, "rect"), '"auto" fits lines and triangles only')
    if "clip" in d:
        cw = _at(where, "clip")
        c = _object(d["clip"], cw, CLIP_KEYS)
        for key in ("rect", "feathers", "offset_fractions", "corner_radii"):
            if key in c:
                c[key] = _nums(c[key], 4, '%s, "%s"' % (cw, key))
        for key in ("feather_bits", "offsets"):
            if key in c:
                if not isinstance(c[key], list) or len(c[key]) != 4:
                    raise DescriptionError('%s, "%s"' % (cw, key), "expected 4 integers")
                c[key] = [_int(v, '%s, "%s"' % (cw, key), 0, 0xFFFF if key == "feather_bits"
                               else 255) for v in c[key]]
        if "radius" in c:
            c["radius"] = _num(c["radius"], '%s, "radius"' % cw)
        if "radii_word" in c:
            c["radii_word"] = _int(c["radii_word"], '%s, "radii_word"' % cw)
        if "corner_radii" in c:
            c["corner_radii"] = [bits_f32(v.value) if isinstance(v, Bits) else v
                                 for v in c["corner_radii"]]
        try:
            r.clip(**c)
        except ValueError as e:
            raise DescriptionError(cw, str(e))
    if "color_matrix" in d:
        mw = _at(where, "color_matrix")
        m = d["color_matrix"]
        if isinstance(m, list) and len(m) == 4 and all(isinstance(row, list) for row in m):
            m = [_nums(row, 5, mw, ("R", "G", "B", "A", "offset")) for row in m]
        elif isinstance(m, list) and len(m) == 20:
            m = _nums(m, 20, mw)
        else:
            raise DescriptionError(mw, "expected 4 rows of 5 numbers (weights of R, G, B, A "
                                   "and an offset) or 20 numbers")
        switch = d.get("matrix_switch", True)
        if switch not in (True, False):
            raise DescriptionError(_at(where, "matrix_switch"), "expected true or false")
        r.color_matrix(m, switch=switch)
        if switch:
            r.sources[18] = '"color_matrix"'
    if "payload_hex" in d:
        r.set_payload(_hex(d["payload_hex"], _at(where, "payload_hex")))
    return r


def _auto_rect(r, kind):
    """The bounding rect of a line's or triangle's points."""
    if kind == 6:
        xs = [r.get_float(i) for i in (4, 6, 20)]
        ys = [r.get_float(i) for i in (5, 7, 21)]
        grow = 0.0
    else:
        xs = [r.get_float(i) for i in (4, 6)]
        ys = [r.get_float(i) for i in (5, 7)]
        grow = max(r.get_float(16), 0.5)
    x0, y0 = min(xs) - grow, min(ys) - grow
    r.rect(x0, y0, max(xs) + grow - x0, max(ys) + grow - y0)


TOP_KEYS = {"revision", "width", "height", "count", "atlas", "clear", "header_words",
            "ext_words", "texture", "textures", "texture_count", "records", "ops"}


def from_description(d):
    """A Stream from a JSON-style description (see the module docstring).

    Mistakes in the description raise DescriptionError (a ValueError) that
    says where; stream.problems() then lists what the renderer would reject.
    """
    d = _object(d, None, TOP_KEYS)
    revision = d.get("revision", "legacy")
    if revision not in REVISIONS:
        raise DescriptionError('"revision"', 'unknown revision %s%s (revisions: %s)'
                               % (_shown(revision), _suggest(str(revision), REVISIONS),
                                  ", ".join(REVISIONS)))
    s = Stream(revision, _int(d.get("width", 1), '"width"'), _int(d.get("height", 1), '"height"'))
    s.sources = {}
    if "count" in d:
        s.set_count(_int(d["count"], '"count"'))
    hw = _object(d.get("header_words", {}), '"header_words"', {"0", "1", "2"})
    for i, v in hw.items():
        if isinstance(v, str) and not v.lower().startswith("0x"):
            if len(v.encode("ascii", "replace")) != 4:
                raise DescriptionError('"header_words" %s' % i, "expected 4 ASCII bytes or a u32")
            s.header_word(int(i), v)
        else:
            s.header_word(int(i), _int(v, '"header_words" %s' % i))
    if not s.has_extension:
        for key in ("atlas", "clear", "ext_words"):
            if key in d:
                raise DescriptionError('"%s"' % key, 'a stream without a magic ("legacy") has no '
                                       'extension; choose a revision such as "VSS1"')
    if "atlas" in d:
        a = _object(d["atlas"], '"atlas"', {"width", "height", "hex", "data", "fill", "check"})
        for k in ("width", "height"):
            if k not in a:
                raise DescriptionError('"atlas"', 'missing key "%s"' % k)
        w, h = _int(a["width"], '"atlas", "width"'), _int(a["height"], '"atlas", "height"')
        if "hex" in a:
            data = _hex(a["hex"], '"atlas", "hex"')
        elif "data" in a:
            if not isinstance(a["data"], list):
                raise DescriptionError('"atlas", "data"', "expected a list of bytes")
            data = [_int(v, '"atlas", "data"', 0, 255) for v in a["data"]]
        else:
            data = _int(a.get("fill", 0), '"atlas", "fill"', 0, 255)
        try:
            s.set_atlas(w, h, data, a.get("check", True))
        except ValueError as e:
            raise DescriptionError('"atlas"', str(e))
    if "clear" in d:
        s.set_clear(*_nums(d["clear"], 4, '"clear"', ("r", "g", "b", "a")))
    for i, v in _object(d.get("ext_words", {}), '"ext_words"', {str(n) for n in range(7)}).items():
        s.ext_word(int(i), _int(v, '"ext_words" %s' % i))
    if "texture" in d:
        if s.texture_mode != "single":
            raise DescriptionError('"texture"', "%s has no single texture%s" % (
                revision, ' (use "textures")' if s.texture_mode == "array"
                else "; textures need revision VSS4, VSS5, VSI3 or VSI4"))
        t = d["texture"]
        if t == "none":
            s.no_texture()
        else:
            try:
                s.set_texture(*_texture_args(t, '"texture"'))
            except ValueError as e:
                raise DescriptionError('"texture"', str(e))
    if "textures" in d:
        if s.texture_mode != "array":
            raise DescriptionError('"textures"', "%s has no texture array; texture arrays need "
                                   "revision VSS6 or VSI5" % revision)
        if not isinstance(d["textures"], list):
            raise DescriptionError('"textures"', "expected a list of textures")
        for i, t in enumerate(d["textures"]):
            try:
                s.add_texture(*_texture_args(t, '"textures" %d' % i))
            except DescriptionError:
                raise
            except ValueError as e:
                raise DescriptionError('"textures" %d' % i, str(e))
    if "texture_count" in d:
        if s.texture_mode != "array":
            raise DescriptionError('"texture_count"', "%s has no texture array" % revision)
        s.set_texture_count(_int(d["texture_count"], '"texture_count"'))
    records = d.get("records", [])
    if not isinstance(records, list):
        raise DescriptionError('"records"', "expected a list of records")
    n = 0
    for rd in records:
        item = _record_from(rd, n)
        if isinstance(item, Record):
            n += 1
        s.items.append(item)
    ops = d.get("ops", [])
    if not isinstance(ops, list):
        raise DescriptionError('"ops"', "expected a list")
    for j, op in enumerate(ops):
        ow = '"ops" %d' % j
        op = _object(op, ow, {"truncate", "append_hex", "patch", "u32", "f32", "hex"})
        if "truncate" in op:
            s.truncate(_int(op["truncate"], ow, -(1 << 40), 1 << 40))
        elif "append_hex" in op:
            s.append(_hex(op["append_hex"], ow))
        elif "patch" in op:
            off = _int(op["patch"], ow)
            if "u32" in op:
                s.patch_u32(off, _int(op["u32"], ow))
            elif "f32" in op:
                s.patch_f32(off, _num(op["f32"], ow))
            elif "hex" in op:
                s.patch(off, _hex(op["hex"], ow))
            else:
                raise DescriptionError(ow, 'a patch needs "u32", "f32" or "hex"')
        else:
            raise DescriptionError(ow, 'expected "truncate", "append_hex" or "patch"')
    return s


def load_description(path, text=None):
    """Reads a JSON description; a syntax error becomes DescriptionError
    with the file, line and column."""
    if text is None:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    try:
        return json.loads(text, object_pairs_hook=_Object)
    except json.JSONDecodeError as e:
        raise DescriptionError("%s:%d:%d" % (path, e.lineno, e.colno),
                               "invalid JSON: %s" % e.msg)


def named_description(d):
    """The description with every record's numeric fields given by name
    where a name gives the same bytes; other records stay as they are."""
    import copy
    import vstream_fields
    out = copy.deepcopy(d)
    revision = d.get("revision", "legacy")
    family = REVISIONS.get(revision, (0, "S", None))[1]
    converted = []
    for i, rd in enumerate(out.get("records", [])):
        if not isinstance(rd, dict) or "raw_hex" in rd or "kind" not in rd:
            continue
        before = _record_from(rd, i)
        kind = before.kind_number()
        if kind is None:
            continue
        given = {}
        for name, start in _SLOT_START.items():
            if name in rd and rd[name] != "auto":
                for j, v in enumerate(rd[name]):
                    given[start + j] = v
        for k, v in rd.get("fields", {}).items():
            given[int(k)] = v
        new_named, rest = vstream_fields.decode(kind, given)
        candidate = {"kind": rd["kind"]}
        for slot, start in (("rect", 0), ("radii", 4), ("color1", 8), ("color2", 12),
                            ("color3", 20)):
            if any(start + j in rest for j in range(4)):
                candidate[slot] = [rest.pop(start + j, 0) for j in range(4)]
        candidate.update(new_named)
        if rest:
            candidate["fields"] = {str(k): v for k, v in sorted(rest.items())}
        for key in rd:
            if key not in ("kind", "rect", "radii", "color1", "color2", "color3", "fields"):
                candidate[key] = rd[key]
        try:
            after = _record_from(candidate, i)
        except ValueError:
            continue
        if after.to_bytes(family) == before.to_bytes(family) and after.payload == before.payload:
            out["records"][i] = candidate
            converted.append(i)
    return out, converted


def dump_description(d, indent=""):
    """JSON text with short lists and objects on one line."""
    flat = json.dumps(d)
    if len(flat) + len(indent) <= 96 or not isinstance(d, (list, dict)):
        return flat
    inner = indent + " "
    if isinstance(d, list):
        items = [inner + dump_description(v, inner) for v in d]
        return "[\n" + ",\n".join(items) + "\n" + indent + "]"
    items = [inner + json.dumps(k) + ": " + dump_description(v, inner) for k, v in d.items()]
    return "{\n" + ",\n".join(items) + "\n" + indent + "}"


def _kinds_help():
    import vstream_fields
    lines = []
    for name, number in KINDS.items():
        keys = vstream_fields.all_names(number)
        lines.append("  %2d %-23s %s" % (number, name, ", ".join(keys) if keys else "(no fields)"))
    return "\n".join(lines)


def main(argv=None):
    p = argparse.ArgumentParser(
        prog="vstream", formatter_class=argparse.RawDescriptionHelpFormatter,
        description="Write a renderer command stream from a JSON description. "
        "The format, every kind's named fields, the limits and the checks are "
        "described in docs/streams.md.",
        epilog="Record kinds and their named fields (besides rect, radii, color1..3, fields, "
        "clip):\n" + _kinds_help() + "\n\nRevisions: " + ", ".join(REVISIONS) +
        "\n\nExit status: 0 stream written; 1 a mistake in the description or a stream "
        "the renderer would reject (nothing written); 2 wrong command-line arguments.")
    p.add_argument("description", help="JSON file, or - for standard input")
    p.add_argument("-o", "--output", help="output file (default: standard output)")
    p.add_argument("--layout", action="store_true",
                   help="print the block offsets as JSON instead")
    p.add_argument("--profile", choices=("large", "small"), default="large",
                   help="the limits to check against (default large)")
    p.add_argument("--unchecked", action="store_true",
                   help="write the stream even when the renderer would reject it "
                   "(for malformed test streams)")
    p.add_argument("--names", action="store_true",
                   help="print the description with numeric fields turned into names "
                   "(same bytes) instead of a stream")
    args = p.parse_args(argv)
    name = "standard input" if args.description == "-" else args.description
    try:
        if args.description == "-":
            desc = load_description("<stdin>", sys.stdin.read())
        else:
            desc = load_description(args.description)
        if args.names:
            out, converted = named_description(desc)
            data = (dump_description(out) + "\n").encode()
            records = [r for r in desc.get("records", []) if isinstance(r, dict)]
            left = [i for i, r in enumerate(records) if "raw_hex" not in r and i not in converted
                    and ("fields" in r or "radii" in r or "color1" in r)]
            if left:
                print("vstream: %s: records %s keep their numeric keys (no names give the same "
                      "bytes)" % (name, ", ".join(map(str, left))), file=sys.stderr)
        else:
            s = from_description(desc)
            if not args.unchecked:
                s.check(args.profile)
            if args.layout:
                data = (json.dumps(s.layout()) + "\n").encode()
            else:
                data = s.to_bytes()
    except OSError as e:
        print("vstream: cannot read %s: %s" % (name, e.strerror or e), file=sys.stderr)
        return 1
    except StreamError as e:
        for line in e.problems:
            print("vstream: %s: %s" % (name, line), file=sys.stderr)
        print("vstream: nothing written; docs/streams.md lists what the renderer rejects "
              "(--unchecked writes the stream anyway)", file=sys.stderr)
        return 1
    except DescriptionError as e:
        if e.where and e.where.startswith(name + ":"):
            print("vstream: %s" % e, file=sys.stderr)
        else:
            print("vstream: %s: %s" % (name, e), file=sys.stderr)
        return 1
    except (ValueError, KeyError, TypeError, IndexError) as e:
        print("vstream: %s: %s" % (name, e), file=sys.stderr)
        return 1
    if args.output:
        try:
            with open(args.output, "wb") as f:
                f.write(data)
        except OSError as e:
            print("vstream: cannot write %s: %s" % (args.output, e.strerror or e), file=sys.stderr)
            return 1
    else:
        sys.stdout.buffer.write(data)
        sys.stdout.buffer.flush()
    return 0
