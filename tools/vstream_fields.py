"""Named record fields of the stream builder.

Every record kind reads its 32 fields in its own way; this module gives the
fields of each kind readable names (see docs/streams.md) and turns a named
value into the field values it stands for.  The same names serve the JSON
description and the Python API (``Record(kind="line", half_width=2, ...)``).

``KIND_KEYS[kind]`` lists the names of a kind in the order in which they are
applied; ``encode(kind, name, value, record_fields)`` returns the
``{field index: float}`` writes of one name; ``decode(kind, values)``
turns numeric field values back into names (used to convert descriptions
that still use the numeric ``fields`` map).
"""

import math

BORDER_STYLES = {"dashed_border": 0, "dotted": 1, "dashed": 2, "wavy": 3}
LAYER_MODES = {"plain": 0, "own_rect": 1, "affine": 3, "projective": 5}
WRAP_MODES = {"stretch": 0, "clamp": 2, "repeat": 3, "mirror": 4}
TEXTURE_FLAGS = {"premultiplied": 1, "tint": 2, "nearest": 4, "display_p3": 8,
                 "linear": 16, "rec2020": 32, "invert": 64}
CAPS = {"butt": 0, "round": 1}
TRIANGLE_EDGES = 3   # antialias: a list of edge numbers 0, 1, 2 (bits 1, 2, 4)


class NameError_(ValueError):
    """A named value that does not fit its name (message says what fits)."""


def _is_number(v):
    if isinstance(v, bool):
        return False
    return isinstance(v, (int, float)) or type(v).__name__ == "Bits"


def _number(v, what):
    if not _is_number(v):
        raise NameError_("%s: expected a number, got %s" % (what, _show(v)))
    return v


def _show(v):
    if isinstance(v, str):
        return '"%s"' % v
    return repr(v)


def _numbers(v, labels, what):
    if not isinstance(v, (list, tuple)) or len(v) != len(labels):
        raise NameError_("%s: expected %d numbers [%s], got %s"
                         % (what, len(labels), ", ".join(labels), _show(v)))
    for x in v:
        _number(x, what)
    return list(v)


def _value(v):
    """A plain float for arithmetic on a named value (Bits by their float)."""
    if type(v).__name__ == "Bits":
        import vstream
        return vstream.bits_f32(v.value)
    return float(v)


# ------------------------------------------------------------- encoders
# Each encoder takes (value, what) and returns a list of (field, value).

def _vec(fields, labels):
    def enc(v, what):
        return list(zip(fields, _numbers(v, labels, what)))
    enc.fields = tuple(fields)
    enc.form = "[" + ", ".join(labels) + "]"
    return enc


def _color(start):
    return _vec(range(start, start + 4), ("r", "g", "b", "a"))


def _scalar(field, form="number"):
    def enc(v, what):
        return [(field, _number(v, what))]
    enc.fields = (field,)
    enc.form = form
    return enc


def _boolean(field):
    def enc(v, what):
        if v in (True, False, 0, 1) and not isinstance(v, float):
            return [(field, 1.0 if v else 0.0)]
        raise NameError_("%s: expected true or false, got %s" % (what, _show(v)))
    enc.fields = (field,)
    enc.form = "true or false"
    return enc


def _enum(field, names):
    def enc(v, what):
        if isinstance(v, str):
            if v not in names:
                raise NameError_("%s: unknown value %s; expected one of %s"
                                 % (what, _show(v), ", ".join('"%s"' % n for n in names)))
            return [(field, float(names[v]))]
        return [(field, _number(v, what))]
    enc.fields = (field,)
    enc.form = " or ".join('"%s"' % n for n in names) + " (or the number)"
    return enc


def _flags(field, names):
    def enc(v, what):
        if isinstance(v, (list, tuple)):
            bits = 0
            for n in v:
                if n not in names:
                    raise NameError_("%s: unknown flag %s; flags are %s"
                                     % (what, _show(n), ", ".join('"%s"' % k for k in names)))
                bits |= names[n]
            return [(field, float(bits))]
        return [(field, _number(v, what))]
    enc.fields = (field,)
    enc.form = "a list of " + ", ".join('"%s"' % n for n in names) + " (or the number)"
    return enc


def _slant(v, what):
    # Field 20 is the slant when field 22 is 0 and field 23 is negative.
    return [(20, _number(v, what)), (22, 0.0), (23, -1.0)]


_slant.fields = (20, 22, 23)
_slant.form = "number (pixels of horizontal shear)"


def _clip_box(v, what):
    left, top, right, bottom = _numbers(v, ("left", "top", "right", "bottom"), what)
    if not _value(right) > 0:
        raise NameError_("%s: right must be > 0 (a clip box is marked by a negative field 22)" % what)
    return [(20, left), (21, top), (22, -_value(right)), (23, bottom)]


_clip_box.fields = (20, 21, 22, 23)
_clip_box.form = "[left, top, right, bottom] relative to the rect's origin"


def _cutout(v, what):
    x, y, w, h = _numbers(v, ("x", "y", "width", "height"), what)
    if not _value(w) > 0:
        raise NameError_("%s: width must be > 0 (a zero width means no cut-out)" % what)
    return [(20, x), (21, y), (22, w), (23, h)]


_cutout.fields = (20, 21, 22, 23)
_cutout.form = "[x, y, width, height], x and y relative to the rect's origin"


def _vertices(v, what):
    if (not isinstance(v, (list, tuple)) or len(v) != 3
            or any(not isinstance(p, (list, tuple)) or len(p) != 2 for p in v)):
        raise NameError_("%s: expected three points [[x0, y0], [x1, y1], [x2, y2]], got %s"
                         % (what, _show(v)))
    for p in v:
        for c in p:
            _number(c, what)
    (x0, y0), (x1, y1), (x2, y2) = v
    return [(4, x0), (5, y0), (6, x1), (7, y1), (20, x2), (21, y2)]


_vertices.fields = (4, 5, 6, 7, 20, 21)
_vertices.form = "[[x0, y0], [x1, y1], [x2, y2]]"


def _antialias(v, what):
    if v is True or v is False:
        return [(16, 7.0 if v else 0.0)]
    if isinstance(v, (list, tuple)):
        bits = 0
        for e in v:
            if e not in (0, 1, 2) or isinstance(e, bool):
                raise NameError_("%s: edges are 0 (vertex 0 to 1), 1 (1 to 2) and 2 (2 to 0), got %s"
                                 % (what, _show(e)))
            bits |= 1 << e
        return [(16, float(bits))]
    return [(16, _number(v, what))]


_antialias.fields = (16,)
_antialias.form = "true, false, a list of edges 0, 1, 2, or the bits 0..7"


def _affine(v, what):
    rows = v if isinstance(v, (list, tuple)) else None
    if rows is None or len(rows) != 2:
        raise NameError_("%s: expected two rows [[a, b, c], [d, e, f]] (x' = a x + b y + c, "
                         "y' = d x + e y + f), got %s" % (what, _show(v)))
    (a, b, c), (d, e, f) = [_numbers(r, ("a", "b", "c"), what) for r in rows]
    return [(12, a), (13, b), (20, c), (14, d), (15, e), (21, f), (19, 3.0)]


_affine.fields = (12, 13, 20, 14, 15, 21, 19)
_affine.form = "[[a, b, c], [d, e, f]]"


def _projective(v, what):
    rows = v if isinstance(v, (list, tuple)) else None
    if rows is None or len(rows) != 3:
        raise NameError_("%s: expected three rows [[a, b, c], [d, e, f], [g, h, i]], got %s"
                         % (what, _show(v)))
    (a, b, c), (d, e, f), (g, h, i) = [_numbers(r, ("a", "b", "c"), what) for r in rows]
    return [(12, a), (13, b), (20, c), (14, d), (15, e), (21, f), (8, g), (9, h), (10, i),
            (19, 5.0)]


_projective.fields = (12, 13, 20, 14, 15, 21, 8, 9, 10, 19)
_projective.form = "[[a, b, c], [d, e, f], [g, h, i]]"


def _own_rect(v, what):
    return _vec((0, 1, 2, 3), ("x", "y", "width", "height"))(v, what) + [(19, 1.0)]


_own_rect.fields = (0, 1, 2, 3, 19)
_own_rect.form = "[x, y, width, height]"


def _radial_mask(v, what):
    if not isinstance(v, dict) or set(v) - {"center", "inner", "outer"} or "center" not in v \
            or "outer" not in v:
        raise NameError_('%s: expected {"center": [x, y], "inner": r0, "outer": r1}, got %s'
                         % (what, _show(v)))
    cx, cy = _numbers(v["center"], ("x", "y"), what + ".center")
    inner = _number(v.get("inner", 0), what + ".inner")
    outer = _number(v["outer"], what + ".outer")
    return [(4, cx), (5, cy), (6, inner), (7, outer)]


_radial_mask.fields = (4, 5, 6, 7)
_radial_mask.form = '{"center": [x, y], "inner": r0, "outer": r1}'


def _stops(v, what, extend=(True, True)):
    s0, s1 = _numbers(v, ("start", "end"), what)
    out = []
    for field, s, ext, name in ((16, s0, extend[0], "start"), (19, s1, extend[1], "end")):
        if ext:
            if _value(s) >= 1.5:
                raise NameError_('%s: an extending %s stop must lie below 1.5 (from 1.5 on the '
                                 'value reads as a stop that does not extend)' % (what, name))
            out.append((field, s))
        else:
            if _value(s) < -0.5:
                raise NameError_("%s: a %s stop that does not extend must be at least -0.5"
                                 % (what, name))
            out.append((field, _value(s) + 2.0))
    return out


_stops.fields = (16, 19)
_stops.form = "[start, end]"


# ------------------------------------------------------------- the table

def _border_keys():
    return [("fill_color", _color(8)), ("border_color", _color(12)),
            ("border_width", _scalar(16, "pixels")), ("softness", _scalar(18, "pixels")),
            ("border_alpha_scale", _scalar(19))]


KIND_KEYS = {
    0: _border_keys() + [
        ("border_widths", _vec((20, 21, 22, 23), ("top", "right", "bottom", "left"))),
        ("slant", _slant), ("clip_box", _clip_box)],
    1: [("color", _color(8)), ("sigma", _scalar(18, "pixels")), ("cutout", _cutout),
        ("cutout_radius", _scalar(7, "pixels")), ("clip_box", _clip_box)],
    2: [("color", _color(8)), ("rotation", _scalar(16, "radians")),
        ("exponent", _scalar(19)),
        ("source_rect", _vec((20, 21, 22, 23), ("x", "y", "width", "height")))],
    3: [("color", _color(8)), ("spread", _scalar(16, "pixels")),
        ("sigma", _scalar(18, "pixels")), ("offset", _vec((20, 21), ("x", "y")))],
    4: [("top_color", _color(8)), ("border_color", _color(12)), ("bottom_color", _color(20)),
        ("border_width", _scalar(16, "pixels")), ("softness", _scalar(18, "pixels")),
        ("border_alpha_scale", _scalar(19))],
    5: [("color", _color(8)), ("from", _vec((4, 5), ("x", "y"))), ("to", _vec((6, 7), ("x", "y"))),
        ("half_width", _scalar(16, "pixels")), ("caps", _enum(18, CAPS))],
    6: [("color", _color(8)), ("vertices", _vertices), ("antialias", _antialias)],
    7: [("tint_color", _color(8)), ("opacity", _scalar(11, "0..1")),
        ("tile", _vec((12, 13, 14, 15), ("x", "y", "width", "height"))),
        ("texture", _scalar(16, "index")), ("flags", _flags(18, TEXTURE_FLAGS)),
        ("wrap", _enum(19, WRAP_MODES)),
        ("source_rect", _vec((20, 21, 22, 23), ("x", "y", "width", "height")))],
    8: [("opacity", _scalar(11, "0..1")), ("additive", _boolean(16)),
        ("sigma", _scalar(18, "pixels")), ("mode", _enum(19, LAYER_MODES)),
        ("own_rect", _own_rect), ("rotation", _scalar(13, "radians")),
        ("pivot", _vec((14, 15), ("x", "y"))), ("affine", _affine), ("projective", _projective),
        ("radial_mask", _radial_mask)],
    9: [],
    # Kind 10: the names of the dashed border, then those of the decoration lines (style > 0).
    10: [("style", _enum(23, BORDER_STYLES)),
         ("top_color", _color(8)), ("bottom_color", _color(12)),
         ("stroke_width", _scalar(16, "pixels")), ("softness", _scalar(18, "pixels")),
         ("dash", _scalar(20, "pixels")), ("gap", _scalar(21, "pixels")),
         ("dash_offset", _scalar(22, "pixels"))],
    11: [("start_color", _color(8)), ("end_color", _color(12)), ("stops", _stops),
         ("extend", None), ("softness", _scalar(18, "pixels")),
         ("rate", _vec((20, 21), ("per pixel in x", "per pixel in y"))),
         ("slant", _scalar(23, "pixels")), ("center", _vec((20, 21), ("x", "y"))),
         ("ellipse", _vec((22, 23), ("x radius", "y radius")))],
    12: [("pad", _scalar(18, "pixels"))],
    13: [("opacity", _scalar(11, "0..1")), ("blur_radius", _scalar(16, "pixels"))],
}

LINE_KEYS = [("style", _enum(23, BORDER_STYLES)), ("color", _color(8)),
             ("thickness", _scalar(16, "pixels")), ("softness", _scalar(18, "pixels")),
             ("period", _scalar(20, "pixels")), ("dash", _scalar(21, "pixels")),
             ("amplitude", _scalar(21, "pixels")), ("phase", _scalar(22, "pixels"))]

# Keys every kind takes: the field slots by their numeric layout.
SLOT_KEYS = {"rect": (0, 1, 2, 3), "radii": (4, 5, 6, 7), "color1": (8, 9, 10, 11),
             "color2": (12, 13, 14, 15), "color3": (20, 21, 22, 23)}


def is_line_style(style_value):
    return style_value is not None and _value(style_value) > 0.5


def keys_of(kind, style=None):
    """The (name, encoder) pairs of a kind (kind 10 by its style value)."""
    if kind == 10 and is_line_style(style):
        return LINE_KEYS
    return KIND_KEYS.get(kind, [])


def names_of(kind, style=None):
    return [n for n, _ in keys_of(kind, style)]


def all_names(kind):
    names = names_of(kind)
    if kind == 10:
        names += [n for n in names_of(10, 1) if n not in names]
    return names


def field_name(kind, index, style=None):
    """The name that writes field `index` of a kind, or None."""
    for name, enc in keys_of(kind, style):
        if enc is not None and index in enc.fields and name not in ("mode", "own_rect", "affine",
                                                                   "projective", "slant"):
            return name
    if kind == 8 and index == 19:
        return "mode"
    return None


def form_of(kind, name, style=None):
    for n, enc in keys_of(kind, style):
        if n == name:
            return "[true, false] per stop" if enc is None else enc.form
    return None


def encode_record(kind, named, what):
    """The field writes of a record's named values: a list of (name, [(field, value)]).

    named: {name: value}; what(name) gives the location text of a name for
    messages.  Raises NameError_ for an unknown name or a value that does not
    fit; the caller resolves conflicts between names.
    """
    style = named.get("style") if kind == 10 else None
    if style is not None:
        _enum(23, BORDER_STYLES)(style, what("style"))
        if isinstance(style, str):
            style = BORDER_STYLES[style]
    keys = dict(keys_of(kind, style))
    out = []
    for name, value in named.items():
        if name not in keys:
            raise NameError_(unknown_name_message(kind, name, style, what(name)))
    for name, enc in keys_of(kind, style):
        if name not in named:
            continue
        value = named[name]
        if kind == 11 and name == "stops":
            ext = named.get("extend", [True, True])
            if (not isinstance(ext, (list, tuple)) or len(ext) != 2
                    or any(e not in (True, False) for e in ext)):
                raise NameError_('%s: expected [true or false, true or false] (start, end), got %s'
                                 % (what("extend"), _show(ext)))
            out.append((name, _stops(value, what(name), ext)))
        elif kind == 11 and name == "extend":
            if "stops" not in named:
                raise NameError_('%s: "extend" goes with "stops"' % what(name))
        else:
            out.append((name, enc(value, what(name))))
    return out


def unknown_name_message(kind, name, style, where):
    import difflib
    import vstream
    names = names_of(kind, style)
    kname = vstream.KIND_NAMES.get(kind, str(kind))
    if kind == 10:
        label = "a decoration line" if is_line_style(style) else "a dashed border"
        other = names_of(10, 0 if is_line_style(style) else 1)
        if name in other:
            return ('%s: "%s" belongs to %s; this record is %s (style %s)'
                    % (where, name, "a dashed border" if is_line_style(style)
                       else "a decoration line", label, _show(style if style is not None else 0)))
    guess = difflib.get_close_matches(name, names + list(SLOT_KEYS) + ["fields", "clip"], 1)
    hint = '; did you mean "%s"?' % guess[0] if guess else ""
    return ('%s: %s has no key "%s"%s (its names: %s)'
            % (where, kname, name, hint, ", ".join(names) or "none"))


# ------------------------------------------------------------- decoding

def decode(kind, given):
    """Names for numeric field values: given is {field index: value} of the
    fields a description sets.  Returns ({name: value}, {index: value} left
    over).  The caller checks that the names give the same bytes."""
    vals = dict(given)

    def v(i):
        return vals.get(i, 0)

    def have(*idx):
        return any(i in vals for i in idx)

    def take(*idx):
        out = [v(i) for i in idx]
        for i in idx:
            vals.pop(i, None)
        return out

    named = {}

    def put(name, *idx):
        if have(*idx):
            out = take(*idx)
            named[name] = out if len(idx) > 1 else out[0]

    if kind in (0, 4):
        if kind == 0:
            put("fill_color", 8, 9, 10, 11)
        else:
            put("top_color", 8, 9, 10, 11)
        put("border_color", 12, 13, 14, 15)
        if kind == 4:
            put("bottom_color", 20, 21, 22, 23)
        put("border_width", 16)
        put("softness", 18)
        put("border_alpha_scale", 19)
        if kind == 0 and have(20, 21, 22, 23):
            f20, f21, f22, f23 = (_value(v(i)) for i in (20, 21, 22, 23))
            if f22 < 0:
                named["clip_box"] = [v(20), v(21), -f22, v(23)]
                take(20, 21, 22, 23)
            elif f22 == 0 and f23 == -1.0:
                named["slant"] = v(20)
                take(20, 22, 23)
            elif f22 >= 0 and not (f22 == 0 and f23 < 0):
                put("border_widths", 20, 21, 22, 23)
    elif kind == 1:
        put("color", 8, 9, 10, 11)
        put("sigma", 18)
        if have(20, 21, 22, 23):
            f22 = _value(v(22))
            if f22 < 0:
                named["clip_box"] = [v(20), v(21), -f22, v(23)]
                take(20, 21, 22, 23)
            elif f22 > 0:
                put("cutout", 20, 21, 22, 23)
    elif kind == 2:
        put("color", 8, 9, 10, 11)
        put("rotation", 16)
        put("exponent", 19)
        put("source_rect", 20, 21, 22, 23)
    elif kind == 3:
        put("color", 8, 9, 10, 11)
        put("spread", 16)
        put("sigma", 18)
        put("offset", 20, 21)
    elif kind == 5:
        put("color", 8, 9, 10, 11)
        put("from", 4, 5)
        put("to", 6, 7)
        put("half_width", 16)
        if have(18) and _value(v(18)) in (0.0, 1.0):
            named["caps"] = "round" if _value(take(18)[0]) == 1.0 else "butt"
    elif kind == 6:
        put("color", 8, 9, 10, 11)
        if have(4, 5, 6, 7, 20, 21):
            x0, y0, x1, y1, x2, y2 = take(4, 5, 6, 7, 20, 21)
            named["vertices"] = [[x0, y0], [x1, y1], [x2, y2]]
        if have(16) and _value(v(16)) in (0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0):
            bits = int(_value(take(16)[0]))
            named["antialias"] = [e for e in range(3) if bits >> e & 1]
        put("antialias", 16)
    elif kind == 7:
        if have(8, 9, 10) and any(_value(v(i)) != 0 for i in (8, 9, 10)):
            put("tint_color", 8, 9, 10, 11)
        else:
            take(8, 9, 10)
            put("opacity", 11)
        put("tile", 12, 13, 14, 15)
        put("texture", 16)
        put("flags", 18)
        put("wrap", 19)
        put("source_rect", 20, 21, 22, 23)
    elif kind == 8:
        mode = _value(v(19))
        if mode != 5 and all(_value(v(i)) == 0 for i in (8, 9, 10)):
            take(8, 9, 10)
            put("opacity", 11)
        elif mode == 5:
            put("opacity", 11)
        if have(16) and _value(v(16)) in (0.0, 1.0):
            named["additive"] = _value(take(16)[0]) == 1.0
        put("sigma", 18)
        if mode == 3:
            a, b, c, d, e, f = take(12, 13, 20, 14, 15, 21)
            named["affine"] = [[a, b, c], [d, e, f]]
            take(19)
        elif mode == 5:
            a, b, c, d, e, f, g, h, i = take(12, 13, 20, 14, 15, 21, 8, 9, 10)
            named["projective"] = [[a, b, c], [d, e, f], [g, h, i]]
            take(19)
        elif mode == 1:
            named["own_rect"] = take(0, 1, 2, 3)
            take(19)
        else:
            if have(19):
                take(19)
                named["mode"] = "plain"
            put("rotation", 13)
            put("pivot", 14, 15)
        if mode != 1 and have(4, 5, 6, 7):
            cx, cy, inner, outer = take(4, 5, 6, 7)
            named["radial_mask"] = {"center": [cx, cy], "inner": inner, "outer": outer}
    elif kind == 10:
        style = _value(v(23))
        if style > 0.5:
            for value, name in ((1, "dotted"), (2, "dashed"), (3, "wavy")):
                if style == value:
                    named["style"] = name
                    take(23)
            put("color", 8, 9, 10, 11)
            put("thickness", 16)
            put("softness", 18)
            put("period", 20)
            put("amplitude" if style >= 2.5 else "dash", 21)
            put("phase", 22)
        else:
            if have(23) and style == 0:
                take(23)
            put("top_color", 8, 9, 10, 11)
            put("bottom_color", 12, 13, 14, 15)
            put("stroke_width", 16)
            put("softness", 18)
            put("dash", 20)
            put("gap", 21)
            put("dash_offset", 22)
    elif kind == 11:
        put("start_color", 8, 9, 10, 11)
        put("end_color", 12, 13, 14, 15)
        if have(16, 19):
            s0, s1 = _value(v(16)), _value(v(19))
            ext = [s0 < 1.5, s1 < 1.5]
            named["stops"] = [v(16) if ext[0] else s0 - 2.0, v(19) if ext[1] else s1 - 2.0]
            if not all(ext):
                named["extend"] = ext
            take(16, 19)
        put("softness", 18)
        if _value(v(22)) > 0:
            put("center", 20, 21)
            put("ellipse", 22, 23)
        else:
            put("rate", 20, 21)
            put("slant", 23)
            if have(22):
                take(22)
    elif kind == 12:
        put("pad", 18)
    elif kind == 13:
        if all(_value(v(i)) == 0 for i in (8, 9, 10)):
            take(8, 9, 10)
            put("opacity", 11)
        put("blur_radius", 16)
    return named, vals


def is_integral(x):
    return math.isfinite(x) and math.floor(x) == x
