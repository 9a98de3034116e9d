// e^x for x <= 0, after the fdlibm single-precision exponential.
//
// x = -k*ln2 + r with |r| <= ln(2)/2 (k = 0 and 1 chosen by range, larger k from x*log2(e) rounded),
// ln 2 in a high and a low part so that k * LN2_HI is exact; then
//   e^r = 1 + r + r*c/(2 - c), c = r - r^2*(P1 - r^2*P2),
// and the scaling by 2^-k, in two steps below 2^-126 so that the only rounding into the subnormal
// range is the last product.
//
// Error: within 1 ulp of e^x (subnormal results included, counted in units of 2^-149). Every step is
// one float32 operation in the order written.
#include "support/exp_nonpositive.h"

#include "support/numeric.h"

namespace {

constexpr F32 UNDERFLOW = F32::from_bits(0x42CFF1B5u);       // 103.972084: e^-x below 2^-150
constexpr F32 TINY = F32::from_bits(0x39000000u);            // 2^-13: e^x = 1 + x to float32
constexpr F32 THREE_HALVES_LN2 = F32::from_bits(0x3F851592u);
constexpr F32 HALF_LN2 = F32::from_bits(0x3EB17218u);
constexpr F32 LOG2E = F32::from_bits(0x3FB8AA3Bu);
constexpr F32 LN2_HI = F32::from_bits(0x3F317200u);
constexpr F32 LN2_LO = F32::from_bits(0x35BFBE8Eu);
constexpr F32 P1 = F32::from_bits(0x3E2AAA8Fu);
constexpr F32 P2 = F32::from_bits(0x3B355215u);
constexpr F32 TWO_M102 = F32::from_bits(0x0C800000u);  // 2^-102

}  // namespace

F32 exp_nonpositive(F32 x) {
  if (x <= -UNDERFLOW) return 0.0f;
  if (x >= -TINY) return 1.0f + x;

  I64 k = 0;
  if (x < -THREE_HALVES_LN2) {
    F32 n = (-x) * LOG2E;
    n = n + 0.5f;
    k = i64_from_f32(floor_f32(n));  // 2..150
  } else if (x < -HALF_LN2) {
    k = 1;
  }
  F32 K = f32_from_i64(k);
  F32 hi = x + (K * LN2_HI);
  F32 lo = K * LN2_LO;
  F32 r = hi + lo;

  F32 t = r * r;
  F32 c = r - t * (P1 - t * P2);
  F32 y = 1.0f + ((((r * c) / (2.0f - c)) + lo) + hi);

  if (k > 126) return (y * TWO_M102) * f32_from_bits((229 - k) << 23);  // 2^(102 - k)
  return y * f32_from_bits((127 - k) << 23);                            // 2^-k
}
