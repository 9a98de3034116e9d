// x^y = 2^(y * log2(x)) in float32, after the fdlibm single-precision power.
//
// x = 2^n * m with m in [sqrt(1/2)*b, sqrt(2)*b) for b = 1 or 1.5; s = (m - b)/(m + b);
// log2(m/b) = (2/ln 2) * (s + s^3/3 + ...) carried as a high and a low part (the high parts have their
// low 12 bits cleared so that their products are exact), plus log2(b) = DP_H + DP_L. Then
// y * log2(x) = hi + lo, split again, and 2^(hi + lo) = 2^n * e^r with a rational approximation on
// |r| <= ln(2)/2.
//
// Error: within 1 ulp of the correctly rounded power where the callers use it (x in [0, 1] with y > 0,
// y = 5/12 for any x); the result is not always correctly rounded, so the sRGB tables and every
// blend depend on these exact steps. Every step is one float32 operation in the order written.
#include "support/pow_nonneg.h"

#include "support/numeric.h"

namespace {

constexpr F32 DP_H = F32::from_bits(0x3F15C000u);   // log2(1.5), high part
constexpr F32 DP_L = F32::from_bits(0x35D1CFDCu);   // log2(1.5), low part
constexpr F32 L1 = F32::from_bits(0x3F19999Au);     // the series in s^2
constexpr F32 L2 = F32::from_bits(0x3EDB6DB7u);
constexpr F32 L3 = F32::from_bits(0x3EAAAAABu);
constexpr F32 L4 = F32::from_bits(0x3E8BA305u);
constexpr F32 L5 = F32::from_bits(0x3E6C3255u);
constexpr F32 L6 = F32::from_bits(0x3E53F142u);
constexpr F32 CP_H = F32::from_bits(0x3F764000u);   // 2/(3 ln 2), high and low part
constexpr F32 CP_L = F32::from_bits(0xB8F623C6u);
constexpr F32 CP = F32::from_bits(0x3F76384Fu);     // 2/(3 ln 2)
constexpr F32 LG2_H = F32::from_bits(0x3F317200u);  // ln 2, high part
constexpr F32 LG2 = F32::from_bits(0x3F317218u);
constexpr F32 LG2_L = F32::from_bits(0x35BFBE8Cu);
constexpr F32 P1 = F32::from_bits(0x3E2AAAABu);     // the rational step of 2^r
constexpr F32 P2 = F32::from_bits(0xBB360B61u);
constexpr F32 P3 = F32::from_bits(0x388AB355u);
constexpr F32 P4 = F32::from_bits(0xB5DDEA0Eu);
constexpr F32 P5 = F32::from_bits(0x3331BB4Cu);
constexpr F32 TWO_M64 = F32::from_bits(0x1F800000u);   // 2^-64
constexpr F32 TWO_P127 = F32::from_bits(0x7F000000u);  // 2^127

// 2^k as a float32, for k in -126..127.
F32 exp2_scale(I64 k) { return f32_from_bits((k + 127) << 23); }

}  // namespace

F32 pow_exp2_tail(F32 hi, F32 lo) {
  F32 z = hi + lo;
  if (z < -150.0f || (z == -150.0f && lo <= z - hi)) return 0.0f;
  // The callers stay below 2^127; beyond the float range the result is the infinity (and the integer
  // conversion below cannot meet a huge z).
  if (z >= 128.0f) return F32::from_bits(0x7F800000u);

  // n: z rounded to the nearest integer, ties away from zero.
  I64 n = 0;
  F32 az = abs_f32(z);
  if (az > 0.5f) {
    F32 f = floor_f32(az);
    n = i64_from_f32(f);
    if (az - f >= 0.5f) n = n + 1;
    if (z < 0.0f) n = -n;
  }
  hi = hi - f32_from_i64(n);

  F32 t = F32::from_bits((lo + hi).bits() & 0xFFFF8000u);
  F32 u = t * LG2_H;
  F32 v = ((lo - (t - hi)) * LG2) + (t * LG2_L);
  z = u + v;
  F32 w = v - (z - u);
  F32 q = z * z;
  F32 c = z - q * (P1 + q * (P2 + q * (P3 + q * (P4 + q * P5))));
  F32 r = ((z * c) / (c - 2.0f)) - (w + z * w);
  F32 e = 1.0f - (r - z);

  if (n < -126) return (e * exp2_scale(n + 64)) * TWO_M64;  // the subnormal range: one rounding, last
  if (n > 127) return (e * TWO_P127) * 2.0f;                 // z in [127.5, 128)
  return e * exp2_scale(n);
}

F32 pow_nonneg(F32 x, F32 y) {
  if (x == 0.0f || x == 1.0f || y == 1.0f) return x;
  if (y == 2.0f) return x * x;
  if (y == 1.0f / 2.0f) return sqrt_f32(x);
  if (!(x > 0.0f)) return F32::from_bits(F32::canonical_nan_bits);  // no caller passes these

  // x = 2^n * (1 + j / 2^23), a subnormal x scaled by 2^24 first.
  uint32_t ix = x.bits();
  I64 n = 0;
  if (ix < 0x00800000u) {
    ix = (x * 16777216.0f).bits();
    n = -24;
  }
  n = (n + I64(ix >> 23)) - 127;
  uint32_t j = ix & 0x007FFFFFu;
  ix = j + 0x3F800000u;

  // The mantissa's interval: near 1 (b = 1), near 1.5 (b = 1.5), or halved to lie near 1.
  F32 b = 1.0f, dph = 0.0f, dpl = 0.0f;
  uint32_t kb = 0;
  if (j >= 0x5DB3D7u) {
    n = n + 1;
    ix = ix - 0x00800000u;
  }
  if (0x1CC471u < j && j < 0x5DB3D7u) {
    b = 3.0f / 2.0f;
    kb = 0x00200000u;
    dph = DP_H;
    dpl = DP_L;
  }

  // s = (m - b) / (m + b) as sh + sl, with th + tl = m + b.
  F32 m = F32::from_bits(ix);
  F32 u = m - b;
  F32 v = 1.0f / (m + b);
  F32 s = u * v;
  F32 sh = float_bits_clear_low12(s);
  F32 th = F32::from_bits(((((ix >> 1) & 0xFFFFF000u) | 0x20000000u) + 0x00400000u) + kb);
  F32 tl = m - (th - b);
  F32 sl = v * ((u - sh * th) - sh * tl);

  // log2(m / b) / CP = 2s + (2/3)s^3 + ... as ph + pl.
  F32 s2 = s * s;
  F32 r = (s2 * s2) * (L1 + s2 * (L2 + s2 * (L3 + s2 * (L4 + s2 * (L5 + s2 * L6)))));
  r = r + sl * (sh + s);
  F32 q = sh * sh;
  th = float_bits_clear_low12((3.0f + q) + r);
  tl = r - ((th - 3.0f) - q);
  u = sh * th;
  v = (sl * th) + (tl * s);
  F32 ph = float_bits_clear_low12(u + v);
  F32 pl = v - (ph - u);

  // log2(x) = t1 + t2.
  F32 zh = CP_H * ph;
  F32 zl = ((CP_L * ph) + (pl * CP)) + dpl;
  F32 N = f32_from_i64(n);
  F32 t1 = float_bits_clear_low12(((zh + zl) + dph) + N);
  F32 t2 = zl - (((t1 - N) - dph) - zh);

  F32 y1 = float_bits_clear_low12(y);
  return pow_exp2_tail(y1 * t1, ((y - y1) * t1) + (y * t2));
}
