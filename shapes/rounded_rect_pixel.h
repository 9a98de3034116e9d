// Rounded rectangle and vertical-gradient rectangle (kinds 0 and 4), one pixel at a time: the shader
// as it reads the current record's fields, for the per-pixel path.
#pragma once
#include <stdint.h>
#include "support/mem.h"
#include "support/numeric.h"

// Channel i (0..3 = R, G, B, A) of the shaded colour before the clip coverage; t < 0 for kind 0, the
// gradient position for kind 4.
F32 rect_channel_value(Mem m, int64_t i, F32 t, F32 border_cov, F32 fill_cov);

// Shades and blends one pixel of a kind-0 or kind-4 record: py the pixel centre's y in frame
// coordinates, (x, y) the centre relative to the rect's centre. Returns 0.
int64_t rounded_rect_fill_border(Mem m, int64_t element, int64_t kind, F32 py, F32 x, F32 y, F32 half_w, F32 half_h,
                                 F32 clip);
