// F32: the task's single-precision value type.
//
// Every F32 holds either a non-NaN float or the canonical quiet NaN 0x7FC00000; no other NaN pattern can
// be stored in one. Each operator is one IEEE operation rounded to nearest even, followed by a branchless
// canonicalisation of its result (a compare and a select). Because the select sits between every
// multiplication and the addition that consumes it, a*b + c can never be contracted into a fused
// multiply-add, whatever the compiler flags. Comparisons are ordered: <, <=, >, >=, == are false when
// either side is NaN, != is true.
//
// F32 converts implicitly from float (so 0.5f, 1.0f work in formulas) but not from double or int: a
// double literal or an integer must be converted explicitly (f32_from_f64, f32_from_i64 in convert.h),
// which keeps every rounding visible. `v` is the float itself; read it only to hand it to code that needs
// a plain float, never to do arithmetic around these operators.
#pragma once
#include <stdint.h>

#if __STDC_HOSTED__ == 0 && !defined(__NO_MATH_ERRNO__)
#error "task code needs -fno-math-errno: square roots must compile to the instruction, not to a libm call"
#endif

struct F32 {
  float v;

  static constexpr uint32_t canonical_nan_bits = 0x7FC00000u;

  F32() = default;
  constexpr F32(float x) : v(x != x ? __builtin_bit_cast(float, canonical_nan_bits) : x) {}
  F32(double) = delete;
  F32(long double) = delete;
  F32(int) = delete;
  F32(long) = delete;
  F32(long long) = delete;
  F32(unsigned) = delete;
  F32(unsigned long) = delete;
  F32(unsigned long long) = delete;

  // The float with this bit pattern; a NaN pattern (any sign or payload) becomes the canonical NaN.
  static constexpr F32 from_bits(uint32_t u) { return F32(__builtin_bit_cast(float, u)); }
  constexpr uint32_t bits() const { return __builtin_bit_cast(uint32_t, v); }

  constexpr bool is_nan() const { return v != v; }

  F32& operator+=(F32 b) { return *this = F32(v + b.v); }
  F32& operator-=(F32 b) { return *this = F32(v - b.v); }
  F32& operator*=(F32 b) { return *this = F32(v * b.v); }
  F32& operator/=(F32 b) { return *this = F32(v / b.v); }
};

inline constexpr F32 operator+(F32 a, F32 b) { return F32(a.v + b.v); }
inline constexpr F32 operator-(F32 a, F32 b) { return F32(a.v - b.v); }
inline constexpr F32 operator*(F32 a, F32 b) { return F32(a.v * b.v); }
inline constexpr F32 operator/(F32 a, F32 b) { return F32(a.v / b.v); }
// Negation flips the sign bit, so -NaN is canonicalised again.
inline constexpr F32 operator-(F32 a) { return F32(-a.v); }

inline constexpr bool operator<(F32 a, F32 b) { return a.v < b.v; }
inline constexpr bool operator<=(F32 a, F32 b) { return a.v <= b.v; }
inline constexpr bool operator>(F32 a, F32 b) { return a.v > b.v; }
inline constexpr bool operator>=(F32 a, F32 b) { return a.v >= b.v; }
inline constexpr bool operator==(F32 a, F32 b) { return a.v == b.v; }
inline constexpr bool operator!=(F32 a, F32 b) { return a.v != b.v; }

// Correctly rounded square root (sqrtss / fsqrt); the square root of a negative number is the NaN.
inline F32 sqrt_f32(F32 x) { return F32(__builtin_sqrtf(x.v)); }
