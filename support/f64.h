// F64: the task's double-precision value type, for the few computations done in double.
//
// Same rules as F32 (f32.h): one rounded IEEE operation per operator, no fusing, ordered comparisons,
// and every NaN that can be seen (bits(), store_f64) is the canonical 0x7FF8000000000000. F64 converts
// implicitly from double only; floats and integers go through convert.h.
#pragma once
#include <stdint.h>

#if __STDC_HOSTED__ == 0 && !defined(__NO_MATH_ERRNO__)
#error "task code needs -fno-math-errno (after any -fno-fast-math): sqrt must be the instruction, not libm"
#endif

class F64 {
 public:
  static constexpr uint64_t canonical_nan_bits = 0x7FF8000000000000u;

  F64() = default;
  constexpr F64(double x) : v_(x) {}
  F64(float) = delete;
  F64(long double) = delete;
  F64(int) = delete;
  F64(long) = delete;
  F64(long long) = delete;
  F64(unsigned) = delete;
  F64(unsigned long) = delete;
  F64(unsigned long long) = delete;

  static constexpr F64 from_bits(uint64_t u) { return F64(__builtin_bit_cast(double, u)); }

  constexpr uint64_t bits() const {
    uint64_t u = __builtin_bit_cast(uint64_t, v_);
    uint64_t nan_mask = 0u - uint64_t(int64_t(u & 0x7FFFFFFFFFFFFFFFu) > int64_t(0x7FF0000000000000));
    return (u & ~nan_mask) | (canonical_nan_bits & nan_mask);
  }

  constexpr double raw() const { return v_; }
  constexpr bool is_nan() const { return v_ != v_; }

  F64& operator+=(F64 b) { return *this = F64(v_ + b.v_); }
  F64& operator-=(F64 b) { return *this = F64(v_ - b.v_); }
  F64& operator*=(F64 b) { return *this = F64(v_ * b.v_); }
  F64& operator/=(F64 b) { return *this = F64(v_ / b.v_); }

  friend constexpr F64 operator+(F64 a, F64 b) { return F64(a.v_ + b.v_); }
  friend constexpr F64 operator-(F64 a, F64 b) { return F64(a.v_ - b.v_); }
  friend constexpr F64 operator*(F64 a, F64 b) { return F64(a.v_ * b.v_); }
  friend constexpr F64 operator/(F64 a, F64 b) { return F64(a.v_ / b.v_); }
  friend constexpr F64 operator-(F64 a) { return F64(-a.v_); }

  friend constexpr bool operator<(F64 a, F64 b) { return a.v_ < b.v_; }
  friend constexpr bool operator<=(F64 a, F64 b) { return a.v_ <= b.v_; }
  friend constexpr bool operator>(F64 a, F64 b) { return a.v_ > b.v_; }
  friend constexpr bool operator>=(F64 a, F64 b) { return a.v_ >= b.v_; }
  friend constexpr bool operator==(F64 a, F64 b) { return a.v_ == b.v_; }
  friend constexpr bool operator!=(F64 a, F64 b) { return a.v_ != b.v_; }

 private:
  double v_;
};

inline F64 sqrt_f64(F64 x) { return F64(__builtin_sqrt(x.raw())); }
