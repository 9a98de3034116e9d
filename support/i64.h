// I64: the task's checked signed 64-bit integer.
//
// +, -, * and unary - trap on overflow; / truncates toward zero and % takes the sign of the dividend,
// both trapping on a zero divisor and on INT64_MIN / -1. Shifts trap on a count outside 0..63, and <<
// also when bits would be lost or the sign would change. &, | and comparisons cannot fail. I64 converts
// implicitly from the signed integer types and from 32-bit unsigned ones (a 64-bit unsigned value goes
// through i64_from_u64, which checks it), so `n * 4 + 1` works with plain literals; `v` is the raw value (for
// indexing, for passing to code that takes int64_t).
#pragma once
#include <stdint.h>
#include "support/trap.h"

struct I64 {
  int64_t v;

  I64() = default;
  constexpr I64(int x) : v(x) {}
  constexpr I64(long x) : v(x) {}
  constexpr I64(long long x) : v(x) {}
  constexpr I64(unsigned x) : v(x) {}
  // A 64-bit unsigned value may not fit: use i64_from_u64.
  I64(unsigned long) = delete;
  I64(unsigned long long) = delete;
  I64(float) = delete;
  I64(double) = delete;

  I64& operator+=(I64 b);
  I64& operator-=(I64 b);
  I64& operator*=(I64 b);
  I64& operator/=(I64 b);
  I64& operator%=(I64 b);
};

// An unsigned 64-bit value (a buffer size, a layout offset) as I64; traps at 2^63 and above.
inline constexpr I64 i64_from_u64(uint64_t u) {
  if (u > uint64_t(INT64_MAX)) trap();
  return I64(int64_t(u));
}

inline I64 operator+(I64 a, I64 b) {
  int64_t r;
  if (__builtin_add_overflow(a.v, b.v, &r)) trap();
  return r;
}
inline I64 operator-(I64 a, I64 b) {
  int64_t r;
  if (__builtin_sub_overflow(a.v, b.v, &r)) trap();
  return r;
}
inline I64 operator*(I64 a, I64 b) {
  int64_t r;
  if (__builtin_mul_overflow(a.v, b.v, &r)) trap();
  return r;
}
inline I64 operator-(I64 a) {
  int64_t r;
  if (__builtin_sub_overflow(int64_t(0), a.v, &r)) trap();
  return r;
}
inline I64 operator/(I64 a, I64 b) {
  if (b.v == 0 || (b.v == -1 && a.v == INT64_MIN)) trap();
  return a.v / b.v;
}
inline I64 operator%(I64 a, I64 b) {
  if (b.v == 0 || (b.v == -1 && a.v == INT64_MIN)) trap();
  return a.v % b.v;
}
inline I64 operator&(I64 a, I64 b) { return a.v & b.v; }
inline I64 operator|(I64 a, I64 b) { return a.v | b.v; }
// Arithmetic shift right (floor division by 2^s).
inline I64 operator>>(I64 a, I64 s) {
  if (uint64_t(s.v) > 63) trap();
  return a.v >> s.v;
}
// a * 2^s, trapping when that does not fit.
inline I64 operator<<(I64 a, I64 s) {
  if (uint64_t(s.v) > 63) trap();
  int64_t r = int64_t(uint64_t(a.v) << s.v);
  if ((r >> s.v) != a.v) trap();
  return r;
}

inline I64& I64::operator+=(I64 b) { return *this = *this + b; }
inline I64& I64::operator-=(I64 b) { return *this = *this - b; }
inline I64& I64::operator*=(I64 b) { return *this = *this * b; }
inline I64& I64::operator/=(I64 b) { return *this = *this / b; }
inline I64& I64::operator%=(I64 b) { return *this = *this % b; }

inline constexpr bool operator<(I64 a, I64 b) { return a.v < b.v; }
inline constexpr bool operator<=(I64 a, I64 b) { return a.v <= b.v; }
inline constexpr bool operator>(I64 a, I64 b) { return a.v > b.v; }
inline constexpr bool operator>=(I64 a, I64 b) { return a.v >= b.v; }
inline constexpr bool operator==(I64 a, I64 b) { return a.v == b.v; }
inline constexpr bool operator!=(I64 a, I64 b) { return a.v != b.v; }
