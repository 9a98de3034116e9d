// The per-pixel path of the shape renderer: every visited pixel with a positive clip coverage is shaded
// on its own by its kind's shader, which reads the record's fields and blends through
// blend_into_target. The row loops of draw_shape_record give exactly its bytes and charges; this path
// is their reference.
#pragma once
#include <stdint.h>
#include "support/mem.h"
#include "support/numeric.h"

// Draws the current record of a shape kind pixel by pixel; the status of draw_shape_record.
int64_t draw_shape_record_per_pixel(Mem m, int64_t kind);

// Shades the pixel at element index `element` of the current target, centre (px, py), half sizes of
// the record's rect, clip coverage clip (> 0). Nonzero when the record must fail.
int64_t draw_shape_pixel(Mem m, int64_t element, int64_t kind, F32 px, F32 py, F32 half_w, F32 half_h, F32 clip);

// Colour 1 of the record times ((f1 * f2) * cov) channel by channel, each product left to right, blended
// into the current target. Returns 0.
int64_t blend_record_color(Mem m, int64_t element, F32 f1, F32 f2, F32 cov);
