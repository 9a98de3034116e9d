// x^y in float32 for x >= 0, in the fdlibm single-precision scheme: log2(x) in extra precision as
// t1 + t2, y * log2(x) as hi + lo, then 2^(hi + lo). Its steps, not a library power, define the result
// bits (the sRGB tables are built from them).
#pragma once
#include "support/f32.h"

// The high part of v: its bit pattern with the low 12 bits cleared, so that products of two high
// parts are exact.
inline F32 float_bits_clear_low12(F32 v) { return F32::from_bits(v.bits() & 0xFFFFF000u); }

// 2^(hi + lo) for a high part hi and a small correction lo; +0 below 2^-150, +infinity from 2^128 on.
F32 pow_exp2_tail(F32 hi, F32 lo);

// x^y for x >= 0. Shortcuts: x == 0 (either sign), x == 1 or y == 1 give x; y == 2 gives x * x;
// y == 0.5 the square root. A negative or NaN x gives the NaN.
F32 pow_nonneg(F32 x, F32 y);
