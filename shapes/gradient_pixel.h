// Gradient fill (kind 11), one pixel at a time: the shader as it reads the current record's fields, for
// the per-pixel path. A linear or elliptical radial parameter t at the pixel centre, mapped through two
// stops to the mix factor of the colour ramp, over the record's rounded rect.
#pragma once
#include <stdint.h>
#include "support/mem.h"
#include "support/numeric.h"

// The gradient parameter t at pixel centre (px, py), (x, y) the same point relative to the rect centre,
// and the slant of the outline (field 23 for a linear gradient, 0 for a radial one).
struct GradientPoint {
  F32 t, slant;
};
GradientPoint gradient_parameter(Mem m, F32 px, F32 py, F32 x, F32 y);

// The mix factor of parameter t between the stops (fields 16 and 19, a stop of 1.5 or more being the
// stop minus 2 without extension beyond it). False when the pixel lies beyond such a stop and is left
// untouched; mix is then not written.
bool gradient_stop_mix(Mem m, F32 t, F32& mix);

// Shades and blends one pixel of a kind-11 record through the colour ramp. Returns 0, also when the
// pixel is left untouched.
int64_t gradient_fill(Mem m, int64_t element, F32 px, F32 py, F32 x, F32 y, F32 half_w, F32 half_h, F32 clip);
