// sin and cos of a float32 angle, after the FreeBSD single-precision kernels.
//
// The angle is widened to double (exact) and reduced by one Cody-Waite step: n = nearest integer to
// x * 2/pi, r = (x - n*PIO2_1) - n*PIO2_1T with pi/2 split into 25 + 53 bits, so |r| <= ~pi/4. The
// quadrant (n + phase) & 3 picks the sine or cosine polynomial of r and the sign:
//   sin(r) ~ r + r^3*(S1 + S2*r^2) + r^7*(S3 + S4*r^2)
//   cos(r) ~ 1 + C0*r^2 + C1*r^4 + r^6*(C2 + C3*r^2)
// evaluated in double; only the result is rounded to float32.
//
// Error: within 1 ulp of the correctly rounded sine or cosine while n * PIO2_1 is exact, that is for
// |angle| up to about 2^28 * pi/2 (4.2e8); beyond that no further reduction is made and the result
// drifts from the true value. The quadrant count must convert to int64 exactly: NaN, the infinities and
// |angle| >= 1.44880393e19 trap. It is not always the correctly rounded value, so no library function
// can stand in for it. Every step is one double operation in the order written.
#include "support/sin_cos.h"

#include "support/numeric.h"

namespace {

constexpr F64 TOINT = 0x1.8p+52;  // 1.5 * 2^52: adding and subtracting it rounds to an integer
constexpr F64 INVPIO2 = 0x1.45f306dc9c883p-1;
constexpr F64 PIO2_1 = 0x1.921fb5p+0;           // the first 25 bits of pi/2
constexpr F64 PIO2_1T = 0x1.110b4611a6263p-26;  // pi/2 - PIO2_1
constexpr F64 S1 = -0x1.5555554cbac77p-3;
constexpr F64 S2 = 0x1.11110896efbb2p-7;
constexpr F64 S3 = -0x1.a00f9e2cae774p-13;
constexpr F64 S4 = 0x1.6cd878c3b46a7p-19;
constexpr F64 C0 = -0x1.ffffffd0c5e81p-2;
constexpr F64 C1 = 0x1.55553e1053a42p-5;
constexpr F64 C2 = -0x1.6c087e80f1e27p-10;
constexpr F64 C3 = 0x1.99342e0ee5069p-16;

// The reduced angle r and the quadrant count n of steps 2 to 4.
struct Reduced {
  F64 r, n;
};

Reduced reduce(F32 angle) {
  F64 x = f64_from_f32(angle);
  F64 p = x * INVPIO2;
  F64 n = (p + TOINT) - TOINT;
  // For p in (-2^52, -2^51) the sum with TOINT lies in [2^51, 2^52), where doubles step by 0.5: it is
  // exact and n = p, which can be a half integer there. Round it to even, so that only angles beyond the
  // int64 range trap (an integral p keeps its value).
  if (p < -0x1p51 && p > -0x1p52) n = (p - 0x1p52) + 0x1p52;
  F64 r = (x - (n * PIO2_1)) - (n * PIO2_1T);
  return Reduced{r, n};
}

F64 sine_poly(F64 r, F64 z, F64 w) {
  F64 s = z * r;
  return (r + (s * (S1 + (z * S2)))) + ((s * w) * (S3 + (z * S4)));
}

F64 cosine_poly(F64 z, F64 w) { return ((1.0 + (z * C0)) + (w * C1)) + ((w * z) * (C2 + (z * C3))); }

// The result of quadrant q from the two polynomials' values.
F32 quadrant_result(I64 q, F64 sine, F64 cosine) {
  F32 f = f32_from_f64((q & 1) == 0 ? sine : cosine);
  return q >= 2 ? -f : f;
}

}  // namespace

F32 sin_or_cos_f32(F32 angle, I64 phase) {
  if (angle == 0.0f && phase == 0) return angle;  // sin(-0.0) is -0.0
  Reduced a = reduce(angle);
  I64 q = (i64_from_f64(a.n) + phase) & 3;
  F64 z = a.r * a.r;
  F64 w = z * z;
  F32 f = f32_from_f64((q & 1) == 0 ? sine_poly(a.r, z, w) : cosine_poly(z, w));
  return q >= 2 ? -f : f;
}

SinCos sin_and_cos_f32(F32 angle) {
  Reduced a = reduce(angle);
  I64 n = i64_from_f64(a.n);
  F64 z = a.r * a.r;
  F64 w = z * z;
  F64 sine = sine_poly(a.r, z, w), cosine = cosine_poly(z, w);
  F32 s = angle == 0.0f ? angle : quadrant_result(n & 3, sine, cosine);
  return SinCos{s, quadrant_result((n + 1) & 3, sine, cosine)};
}
