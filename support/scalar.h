// Scalar helpers used by every drawing and validation formula.
//
// The comparison senses matter for NaN and signed zeros: min_f32 / max_f32 return b when the operands
// are unordered or equal, clamp_unit passes a NaN through, floor_f32 maps -0.0 to +0.0.
#pragma once
#include <stdint.h>
#include "support/f32.h"
#include "support/i64.h"
#include "support/trap.h"

// The float with bit pattern v, NaN canonicalised; v must lie in [0, 2^32).
inline F32 f32_from_bits(I64 v) {
  if (uint64_t(v.v) > 0xFFFFFFFFu) trap();
  return F32::from_bits(uint32_t(v.v));
}

// x <= 0 (also -0.0) gives +0.0, x >= 1 gives 1.0, anything else (NaN too) is returned as it is.
inline F32 clamp_unit(F32 x) {
  if (x <= 0.0f) return 0.0f;
  if (x >= 1.0f) return 1.0f;
  return x;
}

inline F32 min_f32(F32 a, F32 b) { return a < b ? a : b; }
inline F32 max_f32(F32 a, F32 b) { return a > b ? a : b; }

// Sign bit cleared; the absolute value of the NaN is the NaN.
inline F32 abs_f32(F32 x) { return F32(__builtin_fabsf(x.raw())); }

// a*(1 - t) + b*t with each step rounded; t is not clamped.
inline F32 lerp_f32(F32 a, F32 b, F32 t) {
  F32 u = 1.0f - t;
  F32 p = a * u;
  F32 q = b * t;
  return p + q;
}

// The largest integral float not above x; floor_f32(-0.0) is +0.0, floor_f32(NaN) the NaN.
inline F32 floor_f32(F32 x) {
  F32 m = abs_f32(x);
  if (m >= 8388608.0f) return x;  // 2^23 and beyond (infinities included) are already integral
  F32 r = (m + 8388608.0f) - 8388608.0f;  // m rounded to an integer, ties to even
  if (x < 0.0f) r = -r;
  if (r > x) return r - 1.0f;
  return r;
}

inline I64 min_i64(I64 a, I64 b) { return a < b ? a : b; }
inline I64 max_i64(I64 a, I64 b) { return a > b ? a : b; }
