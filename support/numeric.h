// The task's numeric conventions in one include.
//
//   F32, F64 (f32.h, f64.h)  value types: one rounded operation per operator, every NaN that can be
//                            seen canonical (0x7FC00000 / 0x7FF8000000000000), ordered comparisons,
//                            no fusing; sqrt_f32, sqrt_f64; from_bits / bits().
//   float_memory.h           load_f32, store_f32, load_f64, store_f64.
//   I64 (i64.h)              checked int64: overflow, division by zero and INT64_MIN / -1 trap.
//   convert.h                f32_from_i64, f64_from_i64, f64_from_f32, f32_from_f64, and the exact
//                            i64_from_f32 / i64_from_f64 that trap unless integral and in range.
//   bounds.h                 checked_index, check_byte_range.
//   float_class.h            is_finite_f32, is_finite_f64, is_integral_f32, ceil_f32, floor_to_i64,
//                            ceil_to_i64.
//   scalar.h                 f32_from_bits, clamp_unit, min_f32, max_f32, abs_f32, lerp_f32, floor_f32,
//                            min_i64, max_i64.
// record_field (record_field.h) and the half-float codec (half_float.h) are included separately.
#pragma once
#include "support/bounds.h"
#include "support/convert.h"
#include "support/f32.h"
#include "support/f64.h"
#include "support/float_memory.h"
#include "support/i64.h"
#include "support/float_class.h"
#include "support/scalar.h"
