// F32: the task's single-precision value type.
//
// Each operator is one IEEE operation rounded to nearest even; no operation is fused (that needs
// -ffp-contract=off, which every build sets). Comparisons are ordered: <, <=, >, >=, == are false when
// either side is NaN, != is true.
//
// NaN: every NaN that can be seen is the canonical pattern 0x7FC00000. bits() and store_f32 (f32_memory.h)
// canonicalise, and they are the only ways to reach a float's bit pattern. Between them a register may
// hold another NaN (x86-64 produces 0xFFC00000 for an invalid operation): no operation or comparison can
// tell NaNs apart, so the result is exactly as if every NaN result had been canonicalised at once, without
// a select after every operation in the hot loops.
//
// F32 converts implicitly from float (so 0.5f, 1.0f work in formulas) but not from double or int: a
// double value or an integer is converted explicitly (f32_from_f64, f32_from_i64 in convert.h), which
// keeps every rounding visible. raw() gives the float for code that needs a plain float; never bit-cast
// or store it directly and never test its sign bit (a NaN's sign differs by ISA): use bits(), store_f32,
// and bits() >> 31 for the sign.
#pragma once
#include <stdint.h>

#if __STDC_HOSTED__ == 0 && !defined(__NO_MATH_ERRNO__)
#error "task code needs -fno-math-errno (after any -fno-fast-math): sqrt must be the instruction, not libm"
#endif

class F32 {
 public:
  static constexpr uint32_t canonical_nan_bits = 0x7FC00000u;

  F32() = default;
  constexpr F32(float x) : v_(x) {}
  F32(double) = delete;
  F32(long double) = delete;
  F32(int) = delete;
  F32(long) = delete;
  F32(long long) = delete;
  F32(unsigned) = delete;
  F32(unsigned long) = delete;
  F32(unsigned long long) = delete;

  // The float with this bit pattern (a NaN pattern of any sign or payload reads back as the canonical NaN).
  static constexpr F32 from_bits(uint32_t u) { return F32(__builtin_bit_cast(float, u)); }

  // The bit pattern, NaN canonicalised (branchless, so that stores of several channels vectorise).
  constexpr uint32_t bits() const {
    uint32_t u = __builtin_bit_cast(uint32_t, v_);
    uint32_t nan_mask = 0u - uint32_t(int32_t(u & 0x7FFFFFFFu) > int32_t(0x7F800000));
    return (u & ~nan_mask) | (canonical_nan_bits & nan_mask);
  }

  constexpr float raw() const { return v_; }
  constexpr bool is_nan() const { return v_ != v_; }

  F32& operator+=(F32 b) { return *this = F32(v_ + b.v_); }
  F32& operator-=(F32 b) { return *this = F32(v_ - b.v_); }
  F32& operator*=(F32 b) { return *this = F32(v_ * b.v_); }
  F32& operator/=(F32 b) { return *this = F32(v_ / b.v_); }

  friend constexpr F32 operator+(F32 a, F32 b) { return F32(a.v_ + b.v_); }
  friend constexpr F32 operator-(F32 a, F32 b) { return F32(a.v_ - b.v_); }
  friend constexpr F32 operator*(F32 a, F32 b) { return F32(a.v_ * b.v_); }
  friend constexpr F32 operator/(F32 a, F32 b) { return F32(a.v_ / b.v_); }
  friend constexpr F32 operator-(F32 a) { return F32(-a.v_); }

  friend constexpr bool operator<(F32 a, F32 b) { return a.v_ < b.v_; }
  friend constexpr bool operator<=(F32 a, F32 b) { return a.v_ <= b.v_; }
  friend constexpr bool operator>(F32 a, F32 b) { return a.v_ > b.v_; }
  friend constexpr bool operator>=(F32 a, F32 b) { return a.v_ >= b.v_; }
  friend constexpr bool operator==(F32 a, F32 b) { return a.v_ == b.v_; }
  friend constexpr bool operator!=(F32 a, F32 b) { return a.v_ != b.v_; }

 private:
  float v_;
};

// Correctly rounded square root (sqrtss / fsqrt); the square root of a negative number is the NaN.
inline F32 sqrt_f32(F32 x) { return F32(__builtin_sqrtf(x.raw())); }
