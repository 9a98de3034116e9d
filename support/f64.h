// F64: the task's double-precision value type, for the few computations done in double.
//
// Same rules as F32 (f32.h): one rounded IEEE operation per operator, every NaN result replaced by the
// canonical quiet NaN 0x7FF8000000000000 with a branchless select, ordered comparisons, no fusing.
// F64 converts implicitly from double only; floats and integers go through convert.h.
#pragma once
#include <stdint.h>

#if __STDC_HOSTED__ == 0 && !defined(__NO_MATH_ERRNO__)
#error "task code needs -fno-math-errno: square roots must compile to the instruction, not to a libm call"
#endif

struct F64 {
  double v;

  static constexpr uint64_t canonical_nan_bits = 0x7FF8000000000000u;

  F64() = default;
  constexpr F64(double x) : v(x != x ? __builtin_bit_cast(double, canonical_nan_bits) : x) {}
  F64(float) = delete;
  F64(long double) = delete;
  F64(int) = delete;
  F64(long) = delete;
  F64(long long) = delete;
  F64(unsigned) = delete;
  F64(unsigned long) = delete;
  F64(unsigned long long) = delete;

  static constexpr F64 from_bits(uint64_t u) { return F64(__builtin_bit_cast(double, u)); }
  constexpr uint64_t bits() const { return __builtin_bit_cast(uint64_t, v); }

  constexpr bool is_nan() const { return v != v; }

  F64& operator+=(F64 b) { return *this = F64(v + b.v); }
  F64& operator-=(F64 b) { return *this = F64(v - b.v); }
  F64& operator*=(F64 b) { return *this = F64(v * b.v); }
  F64& operator/=(F64 b) { return *this = F64(v / b.v); }
};

inline constexpr F64 operator+(F64 a, F64 b) { return F64(a.v + b.v); }
inline constexpr F64 operator-(F64 a, F64 b) { return F64(a.v - b.v); }
inline constexpr F64 operator*(F64 a, F64 b) { return F64(a.v * b.v); }
inline constexpr F64 operator/(F64 a, F64 b) { return F64(a.v / b.v); }
inline constexpr F64 operator-(F64 a) { return F64(-a.v); }

inline constexpr bool operator<(F64 a, F64 b) { return a.v < b.v; }
inline constexpr bool operator<=(F64 a, F64 b) { return a.v <= b.v; }
inline constexpr bool operator>(F64 a, F64 b) { return a.v > b.v; }
inline constexpr bool operator>=(F64 a, F64 b) { return a.v >= b.v; }
inline constexpr bool operator==(F64 a, F64 b) { return a.v == b.v; }
inline constexpr bool operator!=(F64 a, F64 b) { return a.v != b.v; }

inline F64 sqrt_f64(F64 x) { return F64(__builtin_sqrt(x.v)); }
