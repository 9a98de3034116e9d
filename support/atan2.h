// Arctangent of non-negative float32 arguments in the fdlibm single-precision scheme: range reduction
// to five intervals with split constants hi + lo = atan(reduction point), and an odd polynomial.
#pragma once
#include "support/f32.h"

// The polynomial step: atan(x) when hi == 0, else the arctangent of the unreduced argument from its
// reduced argument x and the split constant (hi, lo) of its interval.
F32 atan_poly(F32 x, F32 hi, F32 lo);

// atan(x) in [0, pi/2] for x >= 0; the NaN gives the NaN.
F32 atan_nonneg(F32 x);

// The angle of the point (x, y) from the positive x axis, in [0, pi/2], for y >= 0 and x >= 0. The
// first argument is y.
F32 atan2_nonneg(F32 y, F32 x);
