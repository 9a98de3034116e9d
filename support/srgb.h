// sRGB byte <-> linear float conversions through two constant tables, and the analytic curves the
// tables are built from.
//
// The tables follow the analytic curves exactly (both evaluated with pow_nonneg): decoding byte i
// through SrgbDecodeTable equals srgb_to_linear(i / 255), and encoding through SrgbEncodeThresholds
// equals unit_to_u8(linear_to_srgb_signed(x)) for every x. Colour bytes go through the tables; alpha
// bytes are byte / 255 one way and unit_to_u8 the other.
#pragma once
#include <stdint.h>
#include "support/bounds.h"
#include "support/convert.h"
#include "support/f32.h"
#include "support/i64.h"
#include "support/scalar.h"

#pragma GCC visibility push(hidden)
// Entry i: srgb_to_linear(float32(i) / 255); 0.0 at 0, 1.0 at 255, strictly increasing.
extern const float SrgbDecodeTable[256];
// Threshold i: the least positive float32 whose encoding is byte i + 1; strictly increasing.
extern const float SrgbEncodeThresholds[255];
#pragma GCC visibility pop

// The linear value of sRGB byte i; i outside 0..255 traps.
inline F32 srgb8_to_linear(I64 i) { return F32(SrgbDecodeTable[checked_index(i, 256)]); }

// The sRGB byte of a linear value: the number of thresholds at or below x; NaN and x <= 0 give 0,
// x >= 1 gives 255. Eight comparisons of a branch-free bisection.
inline I64 linear_to_srgb8(F32 x) {
  if (!(x > 0.0f)) return 0;
  if (x >= 1.0f) return 255;
  uint32_t count = 0;  // thresholds [0, count) are <= x; count + step - 1 stays within 0..254
  for (uint32_t step = 128; step != 0; step >>= 1)
    if (x >= F32(SrgbEncodeThresholds[count + step - 1])) count += step;
  return I64(count);
}

// A value in [0, 1] (clamped) times 255, rounded to the nearest integer with halves going up; NaN
// gives 0.
inline I64 unit_to_u8(F32 x) {
  if (x.is_nan()) return 0;
  F32 v = clamp_unit(x) * 255.0f;
  F32 r = (v + 8388608.0f) - 8388608.0f;  // v rounded to an integer, ties to even
  I64 n = i64_from_f32(r);
  return v - r == 0.5f ? n + 1 : n;
}

// The sRGB decoding curve: x / 12.92 up to 0.04045, else ((x + 0.055) / 1.055)^2.4.
F32 srgb_to_linear(F32 x);

// The sRGB encoding curve, odd-symmetric: x * 12.92 up to |x| = 0.0031308, else
// 1.055 * |x|^(5/12) - 0.055 with the sign of x.
F32 linear_to_srgb_signed(F32 x);
