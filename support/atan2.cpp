// atan(x) for x >= 0, after the fdlibm single-precision arctangent:
//   [0, 2^-12)       atan(x) = x (the cubic term is below half an ulp)
//   [2^-12, 7/16)    atan(x) = x - x*P(x^2)
//   [7/16, 11/16)    atan(1/2) + atan((2x - 1)/(2 + x))
//   [11/16, 19/16)   atan(1)   + atan((x - 1)/(x + 1))
//   [19/16, 39/16)   atan(3/2) + atan((x - 1.5)/(1 + 1.5x))
//   [39/16, 2^26)    pi/2      + atan(-1/x)
//   [2^26, inf]      pi/2 (its high part)
// with each constant atan(point) = hi + lo. The range tests are made on the float values, which order
// non-negative floats as the bit-pattern tests of fdlibm do.
//
// Error: atan_nonneg is within 1 ulp of the true arctangent; atan2_nonneg, which rounds y / x first,
// within 2 ulp (1 ulp on every tested sample). Every step is one float32 operation in the order written.
#include "support/atan2.h"

#include "support/numeric.h"

namespace {

constexpr F32 A0 = F32::from_bits(0x3EAAAAA9u);  // odd polynomial in x^2, split into even and odd
constexpr F32 A1 = F32::from_bits(0x3E4CCA98u);  // powers of w = x^4
constexpr F32 A2 = F32::from_bits(0x3E11F50Du);
constexpr F32 A3 = F32::from_bits(0x3DDA1247u);
constexpr F32 A4 = F32::from_bits(0x3D7CAC25u);

constexpr F32 ATAN_HALF_HI = F32::from_bits(0x3EED6338u);
constexpr F32 ATAN_HALF_LO = F32::from_bits(0x31AC3769u);
constexpr F32 ATAN_ONE_HI = F32::from_bits(0x3F490FDAu);
constexpr F32 ATAN_ONE_LO = F32::from_bits(0x33222168u);
constexpr F32 ATAN_THREE_HALVES_HI = F32::from_bits(0x3F7B985Eu);
constexpr F32 ATAN_THREE_HALVES_LO = F32::from_bits(0x33140FB4u);
constexpr F32 PIO2_HI = F32::from_bits(0x3FC90FDAu);  // pi/2, high part
constexpr F32 PIO2_LO = F32::from_bits(0x33A22168u);
constexpr F32 PIO2 = F32::from_bits(0x3FC90FDBu);     // pi/2 rounded to nearest

}  // namespace

F32 atan_poly(F32 x, F32 hi, F32 lo) {
  F32 z = x * x;
  F32 w = z * z;
  F32 s1 = z * (A0 + w * (A2 + w * A4));
  F32 s2 = w * ((-A1) - w * A3);
  F32 v = x * (s1 + s2);
  if (hi == 0.0f) return x - v;
  return hi - ((v - lo) - x);
}

F32 atan_nonneg(F32 x) {
  if (x >= 67108864.0f) return PIO2_HI;  // 2^26
  if (x < 1.0f / 4096.0f) return x;
  if (x < 7.0f / 16.0f) return atan_poly(x, 0.0f, 0.0f);
  if (x < 11.0f / 16.0f) return atan_poly(((2.0f * x) - 1.0f) / (2.0f + x), ATAN_HALF_HI, ATAN_HALF_LO);
  if (x < 19.0f / 16.0f) return atan_poly((x - 1.0f) / (x + 1.0f), ATAN_ONE_HI, ATAN_ONE_LO);
  if (x < 39.0f / 16.0f)
    return atan_poly((x - 1.5f) / (1.0f + (1.5f * x)), ATAN_THREE_HALVES_HI, ATAN_THREE_HALVES_LO);
  return atan_poly(-1.0f / x, PIO2_HI, PIO2_LO);  // also the NaN
}

F32 atan2_nonneg(F32 y, F32 x) {
  if (y == 0.0f) return y;
  if (x == 0.0f) return PIO2;
  // y / x above about 2^26 (26 << 23 added to the exponent of x); x == 1 goes to the quotient.
  if (x != 1.0f && I64(x.bits()) + 0x0D000000 < I64(y.bits())) return PIO2;
  return atan_nonneg(y / x);
}
