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

// The encode buckets: the positive floats below 1 grouped by the top 16 bits of their pattern (exponent
// and 7 mantissa bits), from the group of threshold 0 up to the one below 1.0. Such a group never holds
// more than one threshold above its first float, so the count for x is its group's count at the group's
// first float plus one comparison with the next threshold. Floats below the first group hold no
// threshold and share the first group's entry.
constexpr uint32_t srgb_encode_bucket_first = 0x391Fu;  // top 16 bits of threshold 0 (0x391F22B4)
constexpr uint32_t srgb_encode_bucket_last = 0x3F7Fu;   // top 16 bits of the largest float below 1
constexpr uint32_t srgb_encode_bucket_count = srgb_encode_bucket_last - srgb_encode_bucket_first + 1;

#pragma GCC visibility push(hidden)
// Entry e: the number of thresholds at or below the group's first float, (first + e) << 16, capped at
// 254 (a group past the last threshold compares with it and adds the last step).
extern const uint8_t SrgbEncodeBuckets[srgb_encode_bucket_count];
// Entry i: float32(i) / 255, the value of alpha byte i (the quotients, so that the per-pixel blend
// needs no division).
extern const float UnitByteTable[256];
#pragma GCC visibility pop

// The value of alpha byte i, float32(i) / 255; i outside 0..255 traps.
inline F32 u8_to_unit(I64 i) { return F32(UnitByteTable[checked_index(i, 256)]); }

// The linear value of sRGB byte i; i outside 0..255 traps.
inline F32 srgb8_to_linear(I64 i) { return F32(SrgbDecodeTable[checked_index(i, 256)]); }

// The sRGB byte of a linear value: the number of thresholds at or below x; NaN and x <= 0 give 0,
// x >= 1 gives 255. The count is that of the bisection over all thresholds, found through the encode
// buckets with one comparison.
//
// Branch-free on the bit pattern b (NaN canonical): every b below that of 1.0 is a zero, a subnormal or
// a positive float below 1, whose count the buckets give (zeros and subnormals lie below the first
// group and count 0); from there on +1.0 up to +infinity give 255, and the NaN and all negative
// patterns (sign bit set), which lie above, give 0.
inline I64 linear_to_srgb8(F32 x) {
  uint32_t b = x.bits();
  uint32_t group = b >> 16;
  group = group < srgb_encode_bucket_first ? srgb_encode_bucket_first : group;
  group = group > srgb_encode_bucket_last ? srgb_encode_bucket_last : group;
  uint32_t base = SrgbEncodeBuckets[group - srgb_encode_bucket_first];  // at most 254
  uint32_t count = base + (x >= F32(SrgbEncodeThresholds[base]) ? 1u : 0u);
  uint32_t beyond = b <= 0x7F800000u ? 255u : 0u;  // b >= 1.0's: +1.0 .. +infinity, or NaN and negatives
  return I64(b >= 0x3F800000u ? beyond : count);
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
