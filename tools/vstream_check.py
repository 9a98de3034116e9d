"""Checks of the stream builder: what the renderer will certainly reject.

``problems(stream, profile)`` walks a Stream as the renderer reads it (header
limits, mask atlas, clear colour, texture block, every record's fields,
begin-layer rules, textured-rectangle rules, clip block, layer nesting and
colour-matrix payloads) and returns one located message per mistake, each
naming the record's index and the key that set the offending field.  It
rejects only what the renderer rejects in every case; a stream that passes
can still be refused for its work budget or plane store, which depend on
what the records cover (docs/streams.md, "Limits").
"""

import math
import struct

import vstream
import vstream_fields as names

PROFILES = {
    # frame side, records, atlas and texture side, textures in an array, texture store bytes
    "large": dict(side=4096, records=65536, atlas=2048, texture=2048, textures=10,
                  store=41943040),
    "small": dict(side=1024, records=4096, atlas=512, texture=512, textures=4, store=4194304),
}
PRODUCT_LIMIT = 67108864
FIELD_LIMIT = 1000000.0
MAX_DEPTH = 16

def revisions_from(level):
    """The revisions of at least a feature level, as text."""
    names = [r for r, (lv, _, _) in vstream.REVISIONS.items() if lv >= level]
    return "one of " + ", ".join(names)


LEVEL_NAMES = {n: revisions_from(n) for n in range(1, 6)}


def _finite(x):
    return math.isfinite(x)


def _integral(x):
    return math.isfinite(x) and math.floor(x) == x


def _f32_sum(a, b):
    return vstream.f32(a + b)


def _fmt(x):
    if x == int(x) and abs(x) < 1e15:
        return "%d" % x
    return "%.9g" % x


def _color_text(c):
    return "(" + ", ".join(_fmt(v) if _finite(v) else repr(v) for v in c) + ")"


def premultiplied_problem(c):
    """Why four floats are not a premultiplied colour, or None."""
    a = c[3]
    if not _finite(a) or a < 0 or a > 1:
        return "alpha %s must lie in [0, 1]" % (_fmt(a) if _finite(a) else a)
    for name, v in zip("RGB", c[:3]):
        if not _finite(v) or v < 0 or v > a:
            return ("%s = %s must lie in [0, alpha = %s]: colours are premultiplied "
                    "(each channel already multiplied by alpha)" % (name, _fmt(v) if _finite(v) else v, _fmt(a)))
    return None


class Located(Exception):
    def __init__(self, field, message):
        Exception.__init__(self, message)
        self.field = field       # a field index, or a key name
        self.message = message


def record_label(index, kind):
    return "record %d (%s)" % (index, vstream.KIND_NAMES.get(kind, "kind %s" % _fmt(kind)
                                                              if _finite(kind) else "kind ?"))


def key_of(record, kind, field):
    """The key that wrote a field, or how to write it when nothing did."""
    if isinstance(field, str):
        return '"%s"' % field
    src = record.sources.get(field)
    if src is not None:
        return src
    style = record.get_float(23) if kind == 10 else None
    name = names.field_name(kind, field, style) if kind is not None else None
    if name is None:
        for slot, idx in names.SLOT_KEYS.items():
            if field in idx and (slot != "color3" or kind == 4):
                name = slot
                break
    if name is None:
        return 'missing "fields": {"%d": ...}' % field
    return 'missing "%s"' % name


class Context:
    def __init__(self, stream, profile):
        self.level = stream.level
        self.family = stream.family
        self.magic = stream.has_extension
        self.array = stream.texture_mode == "array"
        self.limits = PROFILES[profile]
        self.profile = profile
        self.revision = stream.revision
        self.texture = None           # (w, h) of the single texture, None = none
        self.textures = []
        if stream.texture_mode == "single":
            if stream._single is not None:
                self.texture = stream._single[:2]
            elif stream.level < 5:
                self.texture = (1, 1)
            else:
                self.texture = (0, 0)
        elif self.array:
            texs = stream._array if stream._array is not None else [(1, 1, b"")]
            self.textures = [t[:2] for t in texs]

    def needs(self, level, what):
        if self.level < level:
            raise Located("kind" if what is None else what[0],
                          "%s needs %s; this stream is %s"
                          % (what[1] if what else "this kind", LEVEL_NAMES[level], self.revision))


def check_textured(f, ctx):
    """The textured-rectangle rules; the first that fails raises Located."""
    tw = th = 0
    if ctx.array:
        i = f[16]
        if i < 0 or i >= len(ctx.textures) or not _integral(i):
            raise Located(16, "texture index %s must be an integer 0..%d (the stream holds %d "
                          "texture%s)" % (_fmt(i), len(ctx.textures) - 1, len(ctx.textures),
                                          "" if len(ctx.textures) == 1 else "s"))
        tw, th = ctx.textures[int(i)]
    elif ctx.texture is not None:
        tw, th = ctx.texture
    if tw == 0:
        if ctx.level < 4:
            raise Located("kind", "a textured rect needs a texture block, %s; "
                          "this stream is %s" % (LEVEL_NAMES[4], ctx.revision))
        raise Located("kind", 'the stream has no texture (give "texture" or "textures")')
    if f[18] > 255:
        raise Located(18, "flags %s must lie in 0..255" % _fmt(f[18]))
    if f[19] < 0 or f[19] > 4:
        raise Located(19, "wrap mode %s must be 0..4" % _fmt(f[19]))
    for k in (18, 19, 20, 21, 22, 23):
        if not _integral(f[k]):
            raise Located(k, "must be an integer, got %s" % _fmt(f[k]))
    for k, lo in ((20, 0), (21, 0), (22, 1), (23, 1)):
        if f[k] < lo:
            raise Located(k, "source rect [x, y, width, height] = [%s]: x and y must be >= 0, "
                          "width and height >= 1 texels" % ", ".join(_fmt(f[j]) for j in range(20, 24)))
    if _f32_sum(f[20], f[22]) > tw or _f32_sum(f[21], f[23]) > th:
        raise Located(20 if _f32_sum(f[20], f[22]) > tw else 21,
                      "source rect [%s] reaches beyond the %d x %d texture"
                      % (", ".join(_fmt(f[j]) for j in range(20, 24)), tw, th))


def check_begin_layer(f, ctx):
    if ctx.level < 3 and f[18] != 0:
        ctx.needs(3, (18, "a blurred layer"))
    if f[16] not in (0.0, 1.0):
        raise Located(16, "additive must be 0 or 1, got %s" % _fmt(f[16]))
    if f[19] not in (0.0, 1.0, 3.0, 5.0):
        raise Located(19, "layer mode %s must be 0 (plain), 1 (own rect), 3 (affine) or 5 "
                      "(projective)" % _fmt(f[19]))
    if ctx.level >= 2 and f[19] == 0 and f[12] != 0:
        raise Located(12, "a plain or rotated layer needs field 12 = 0 (it is an affine entry), "
                      "got %s" % _fmt(f[12]))
    if f[19] == 1:
        for i in range(4):
            for k in (4 + i, 20 + i):
                if f[k] < 0 or f[k] > 65535 or not _integral(f[k]):
                    raise Located(k, "an own-rect layer needs fields 4..7 and 20..23 to be "
                                  "integers 0..65535, got %s" % _fmt(f[k]))
    else:
        if f[6] < 0:
            raise Located(6, "radial mask inner radius %s must be >= 0" % _fmt(f[6]))
        if f[7] < f[6]:
            raise Located(7, "radial mask outer radius %s must be >= the inner radius %s"
                          % (_fmt(f[7]), _fmt(f[6])))
    if ctx.level < 2 and f[19] in (0.0, 1.0):
        lo = min(f[12], f[13], f[14], f[15])
        hi = max(f[12], f[13], f[14], f[15])
        if lo < 0 and hi > 0:
            raise Located(12, "below revision VSS2 fields 12..15 of a plain layer may not mix "
                          "negative and positive values")


def check_clip(r, ctx):
    data = r.to_bytes(ctx.family)
    for i in range(4):
        h = data[112 + 2 * i] | (data[113 + 2 * i] << 8)
        if h & 0x7C00 == 0x7C00:
            raise Located("clip", "feather %d is not finite as a half float (at most 65504)" % i)
        if ctx.family == "I" and data[120 + i] > 127:
            raise Located("clip", "edge offset byte %d is %d; the I family allows 0..127"
                          % (i, data[120 + i]))
    word = struct.unpack_from("<I", data, 124)[0]
    if (word >> 29) & 3 != 3:
        rad = vstream.bits_f32(word)
        if not abs(rad) <= FIELD_LIMIT:
            raise Located("clip", "corner radius %s is beyond 1,000,000" % rad)


def check_record(r, ctx):
    """The renderer's rules for one record, in its order; raises Located."""
    f = [r.get_float(i) for i in range(28)]
    for i in range(28):
        if not _finite(f[i]) or abs(f[i]) > FIELD_LIMIT:
            raise Located(i, "field %d is %s: every value must be finite and at most "
                          "1,000,000 in magnitude" % (i, f[i] if not _finite(f[i]) else _fmt(f[i])))
    k = f[17]
    if k < 0 or k > 13 or not _integral(k):
        raise Located("kind", "kind %s must be an integer 0..13 or a kind name" % _fmt(k))
    kind = int(k)
    if not ctx.magic:
        if kind != 6:
            raise Located("kind", 'a stream without a magic ("legacy") holds triangles only; '
                          'choose a revision such as "VSS1"')
        if any(r.to_bytes(ctx.family)[112:128]):
            raise Located("clip", "a legacy stream allows no feathers, edge offsets or clip "
                          "corner radii")
    if kind == 7:
        check_textured(f, ctx)
    for i in (2, 3, 18):
        if f[i] < 0:
            raise Located(i, "%s must be >= 0, got %s"
                          % ({2: "width", 3: "height", 18: "field 18"}[i], _fmt(f[i])))
    if kind not in (6, 8, 9, 12) and (f[2] == 0 or f[3] == 0):
        raise Located(2 if f[2] == 0 else 3, "width and height must be > 0 (rect [x, y, width, "
                      "height] = [%s])" % ", ".join(_fmt(v) for v in f[0:4]))
    if kind not in (2, 3) and f[16] < 0:
        raise Located(16, "must be >= 0, got %s" % _fmt(f[16]))
    if kind == 8 and f[19] == 5:
        if not 0 <= f[11] <= 1:
            raise Located(11, "opacity %s must lie in [0, 1]" % _fmt(f[11]))
    else:
        p = premultiplied_problem(f[8:12])
        if p:
            raise Located(11 if "alpha" in p.split(" ")[0] else 8,
                          "colour %s: %s" % (_color_text(f[8:12]), p))
    if kind not in (7, 8, 12):
        p = premultiplied_problem(f[12:16])
        if p:
            raise Located(12, "colour %s: %s" % (_color_text(f[12:16]), p))
    if kind == 1 and f[22] > 0 and not f[23] > 0:
        raise Located(23, "a cut-out (width %s) needs a height > 0" % _fmt(f[22]))
    if kind == 2:
        if not ctx.magic:
            raise Located("kind", "a mask image needs a mask atlas (a revision with a magic)")
        if not f[19] > 0:
            raise Located(19, "the coverage exponent must be > 0 (1 leaves the mask as it is)")
        for i in (20, 21, 22, 23):
            if f[i] < 0:
                raise Located(i, "source rect values must be >= 0, got %s" % _fmt(f[i]))
    if kind == 4:
        p = premultiplied_problem(f[20:24])
        if p:
            raise Located(20, "colour %s: %s" % (_color_text(f[20:24]), p))
    if kind == 6 and (f[16] > 7 or not _integral(f[16])):
        raise Located(16, "antialias bits %s must be an integer 0..7" % _fmt(f[16]))
    if kind == 10:
        for i in (20, 21):
            if not f[i] > 0:
                raise Located(i, "fields 20 and 21 (dash and gap, or period and dash) must be "
                              "> 0, also where the style does not read them")
    if kind == 11:
        if f[22] < 0:
            raise Located(22, "must be >= 0 (0 linear, > 0 the radial x radius)")
        if f[22] > 0 and not f[23] > 0:
            raise Located(23, "a radial gradient needs a y radius > 0")
    if kind == 13:
        if ctx.level < 5:
            ctx.needs(5, ("kind", "a backdrop filter"))
        if f[18] not in (0.0, 1.0):
            raise Located(18, "the colour-matrix switch must be 0 or 1")
        if not f[19] > 0:
            raise Located(19, "field 19 must be > 0 (nothing reads it, but 0 is rejected)")
    if kind == 8:
        check_begin_layer(f, ctx)
    return kind


def check_named(r, kind, ctx):
    """Names whose feature the revision lacks or whose mode ignores them."""
    given = getattr(r, "named", {})
    if kind == 8:
        if "rotation" in given:
            ctx.needs(2, ("rotation", "a rotated layer"))
            if r.get_float(19) != 0:
                raise Located("rotation", "rotation applies to a plain layer only (mode 0); "
                              "use \"affine\" to combine it with other maps")
        if "radial_mask" in given and r.get_float(19) == 1:
            raise Located("radial_mask", "an own-rect layer has no radial mask")
    if kind == 7 and "texture" in given and not ctx.array and r.get_float(16) != 0:
        raise Located("texture", "a texture index needs a texture array (revision VSS6 or VSI5)")


def problems(stream, profile="large"):
    """Every certain rejection of a stream, as located messages."""
    out = []
    lim = PROFILES[profile]
    src = getattr(stream, "sources", {})

    def where(key):
        return '"%s"' % src.get(key, key)

    w, h = stream.width, stream.height
    side = lim["side"]
    for key, v in (("width", w), ("height", h)):
        if not 1 <= v <= side:
            out.append('%s: %d is outside 1..%d (the %s profile)' % (where(key), v, side, profile))
    n = len(stream.records) if stream.count is None else stream.count
    if n > lim["records"]:
        out.append("%d records: at most %d in the %s profile" % (n, lim["records"], profile))
    if w * h * n > PRODUCT_LIMIT:
        out.append("width x height x records = %d x %d x %d = %d is above 67,108,864 (a %d x %d "
                   "frame holds at most %d records)" % (w, h, n, w * h * n, w, h,
                                                        PRODUCT_LIMIT // max(1, w * h)))
    if stream.has_extension:
        aw, ah, adata = stream._atlas or (1, 1, b"\x00")
        if not (1 <= aw <= lim["atlas"] and 1 <= ah <= lim["atlas"]):
            out.append('"atlas": %d x %d is outside 1..%d a side (the %s profile)'
                       % (aw, ah, lim["atlas"], profile))
        elif len(adata) != aw * ah:
            out.append('"atlas": %d x %d needs %d bytes, got %d' % (aw, ah, aw * ah, len(adata)))
        if stream._clear is not None:
            c = [vstream.bits_f32(b) for b in stream._clear]
            p = premultiplied_problem(c)
            if p:
                out.append('"clear": colour %s: %s' % (_color_text(c), p))
    tex_side = lim["texture"]
    if stream.texture_mode == "single" and stream._single is not None:
        tw, th, data = stream._single
        if not (tw == th == 0 and stream.level >= 5):
            if not (1 <= tw <= tex_side and 1 <= th <= tex_side):
                out.append('"texture": %d x %d is outside 1..%d a side%s'
                           % (tw, th, tex_side, " (0 x 0, no texture, needs level 5)"
                              if tw == th == 0 else ""))
            elif len(data) != 4 * tw * th:
                out.append('"texture": %d x %d needs %d texel bytes, got %d'
                           % (tw, th, 4 * tw * th, len(data)))
    elif stream.texture_mode == "array":
        texs = stream._array if stream._array is not None else [(1, 1, b"\x00" * 4)]
        cnt = len(texs) if stream._texture_count is None else stream._texture_count
        if not 1 <= cnt <= lim["textures"]:
            out.append('"textures": %d textures, the %s profile allows 1..%d'
                       % (cnt, profile, lim["textures"]))
        total = 0
        for i, (tw, th, data) in enumerate(texs):
            if not (1 <= tw <= tex_side and 1 <= th <= tex_side):
                out.append('"textures" %d: %d x %d is outside 1..%d a side' % (i, tw, th, tex_side))
                continue
            if len(data) != 4 * tw * th:
                out.append('"textures" %d: %d x %d needs %d texel bytes, got %d'
                           % (i, tw, th, 4 * tw * th, len(data)))
            total += 4 * tw * th
            if total > lim["store"]:
                out.append('"textures" %d: the textures exceed the texture store of %d bytes'
                           % (i, lim["store"]))
                break
    elif stream.texture_mode is None and (stream._single or stream._array):
        out.append("%s has no texture block" % stream.revision)

    ctx = Context(stream, profile)
    depth = 0
    open_at = []
    for index, r in enumerate(stream.records):
        kind_value = r.get_float(17)
        kind = int(kind_value) if _integral(kind_value) and 0 <= kind_value <= 13 else None
        label = record_label(index, kind if kind is not None else kind_value)
        if getattr(r, "kind_given", True) is False:
            out.append('record %d, missing "kind" (%s)' % (index, ", ".join(vstream.KINDS)))
            continue
        if kind == 8:
            depth += 1
            open_at.append(index)
        elif kind == 9 and depth > 0:
            depth -= 1
            open_at.pop()
        elif kind == 9:
            out.append('%s, "kind": end_layer with no open layer' % label)
        try:
            kind = check_record(r, ctx)
            check_named(r, kind, ctx)
            check_clip(r, ctx)
            if kind == 13:
                switch = r.get_float(18) == 1
                if switch and r.payload is None:
                    raise Located(18, 'the colour-matrix switch is 1 but no "color_matrix" follows')
                if not switch and r.payload is not None:
                    raise Located("color_matrix", "a colour matrix needs the switch (field 18) "
                                  "at 1")
                if r.payload is not None:
                    if len(r.payload) != 80:
                        raise Located("color_matrix", "the payload must be 80 bytes")
                    vals = struct.unpack("<20f", r.payload)
                    for i, v in enumerate(vals):
                        if not _finite(v) or abs(v) > FIELD_LIMIT:
                            raise Located("color_matrix", "value %d is %s: every value must be "
                                          "finite and at most 1,000,000" % (i, v))
            elif r.payload is not None:
                raise Located("color_matrix", "only a backdrop filter carries a colour matrix")
            if kind == 8 and depth > MAX_DEPTH:
                raise Located("kind", "layers nest at most %d deep" % MAX_DEPTH)
        except Located as e:
            out.append("%s, %s: %s" % (label, key_of(r, kind, e.field), e.message))
    for index in open_at[-1:]:
        out.append("%s: the layer is never closed (add an end_layer record)"
                   % record_label(index, 8))
    return out
