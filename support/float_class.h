// Classification and integral rounding of floats, shared by validation and the drawing code.
#pragma once
#include "support/convert.h"
#include "support/f32.h"
#include "support/f64.h"
#include "support/i64.h"
#include "support/scalar.h"

// Finite: the exponent bits are not all ones.
inline bool is_finite_f32(F32 x) { return (x.bits() & 0x7F800000u) != 0x7F800000u; }
inline bool is_finite_f64(F64 x) { return (x.bits() & 0x7FF0000000000000u) != 0x7FF0000000000000u; }

// Integral: floor leaves it unchanged (false for NaN; the infinities count as integral).
inline bool is_integral_f32(F32 v) { return floor_f32(v) == v; }

// The smallest integral float not below v; -floor(-v), so ceil_f32(-0.5) is -0.0.
inline F32 ceil_f32(F32 v) { return -floor_f32(-v); }

// floor and ceiling as integers; they trap unless the result lies in the int64 range (and on NaN).
inline I64 floor_to_i64(F32 v) { return i64_from_f32(floor_f32(v)); }
inline I64 ceil_to_i64(F32 v) { return i64_from_f32(ceil_f32(v)); }
