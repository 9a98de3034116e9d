// e^x in float32 for x <= 0.
#pragma once
#include "support/f32.h"

// e^x for x <= 0: +0 at and below -103.972084, subnormal results down to 2^-149. Every x >= -2^-13,
// positive values included, gives 1 + x; the NaN gives the NaN.
F32 exp_nonpositive(F32 x);
