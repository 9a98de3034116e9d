// Conversions between F32, F64 and I64.
//
// Integer to float rounds to nearest even. Float to integer truncates toward zero and must be exact:
// i64_from_f32 / i64_from_f64 trap unless the value is integral and lies in [-2^63, 2^63) (so also on
// NaN and the infinities). Validation code checks integrality before it converts.
#pragma once
#include <stdint.h>
#include "support/f32.h"
#include "support/f64.h"
#include "support/i64.h"
#include "support/trap.h"

inline F32 f32_from_i64(I64 i) { return F32(float(i.v)); }
inline F64 f64_from_i64(I64 i) { return F64(double(i.v)); }
inline F64 f64_from_f32(F32 x) { return F64(double(x.raw())); }
inline F32 f32_from_f64(F64 x) { return F32(float(x.raw())); }

inline I64 i64_from_f32(F32 x) {
  // Both bounds are powers of two, exact in float; a NaN fails the first test.
  if (!(x.raw() >= -9223372036854775808.0f && x.raw() < 9223372036854775808.0f)) trap();
  int64_t i = int64_t(x.raw());
  // In range, a non-integral value is below 2^23 in magnitude, so float(i) is exact and differs from x.
  if (float(i) != x.raw()) trap();
  return i;
}

inline I64 i64_from_f64(F64 x) {
  if (!(x.raw() >= -9223372036854775808.0 && x.raw() < 9223372036854775808.0)) trap();
  int64_t i = int64_t(x.raw());
  if (double(i) != x.raw()) trap();
  return i;
}
