"""The expected framebuffer bytes of the end-to-end tests: values rounded to float32, and the bytes a
premultiplied linear sample gives over a transparent black pixel (a colour byte is the sRGB encoding of
the value times 255 rounded half up, an alpha byte round-half-up of a * 255 in float32)."""
import math
import struct


def f32(x):
    """x rounded to float32."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


class NearBoundary(AssertionError):
    """A value too close to a rounding boundary of its byte, where only the stored thresholds decide."""


def srgb8(x):
    """The sRGB byte of a linear value; NearBoundary (a failed assertion) for a value whose byte the
    model cannot tell."""
    if not x > 0:
        return 0
    if x >= 1:
        return 255
    e = x * 12.92 if x <= 0.0031308 else 1.055 * x ** (5 / 12) - 0.055
    v = e * 255
    if abs(v - math.floor(v) - 0.5) <= 0.01:
        raise NearBoundary("too close to a rounding boundary: %r" % x)
    return int(math.floor(v + 0.5))


def alpha8(a):
    """unit_to_u8: clamp to [0, 1], times 255 in float32, round half up."""
    v = f32(min(max(a, 0.0), 1.0) * 255)
    return int(math.floor(v + 0.5))


def over_clear(c):
    """Bytes of a premultiplied linear sample (r, g, b, a) over a transparent black pixel."""
    return (srgb8(c[0]), srgb8(c[1]), srgb8(c[2]), alpha8(c[3]))
