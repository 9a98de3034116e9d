// Sine and cosine of a float32 angle, reduced and evaluated in double, rounded once to float32.
#pragma once
#include "support/f32.h"
#include "support/i64.h"

// Phase 0 gives sin(angle), phase 1 cos(angle) (the phase is added to the quadrant: 2 and 3 would give
// -sin and -cos). Traps for a NaN or infinite angle and for |angle| >= 1.44880393e19, where the
// quadrant count leaves the int64 range.
F32 sin_or_cos_f32(F32 angle, I64 phase);

// Both sin_or_cos_f32(angle, 0) and sin_or_cos_f32(angle, 1), bit for bit, from one reduction (the
// two share every step but the quadrant's polynomial and sign).
struct SinCos {
  F32 sin, cos;
};
SinCos sin_and_cos_f32(F32 angle);
