// The row loops of each drawn shape kind: the record's visited pixels (already charged) shaded row by
// row into the current target, with the bytes of the per-pixel path. f holds the record's fields.
#pragma once
#include <stdint.h>
#include "shapes/pixel_runs.h"
#include "shapes/record_fields.h"
#include "support/mem.h"

// Kinds 0 and 4.
void draw_rounded_rect_rows(Mem m, const PixelRange& r, const RecordFields& f, int64_t kind);
// Kind 6.
void draw_triangle_rows(Mem m, const PixelRange& r, const RecordFields& f);
// Kind 2.
void draw_mask_image_rows(Mem m, const PixelRange& r, const RecordFields& f);
// Kind 11.
void draw_gradient_rows(Mem m, const PixelRange& r, const RecordFields& f);
// Kind 5.
void draw_line_rows(Mem m, const PixelRange& r, const RecordFields& f);
// Kind 1.
void draw_box_shadow_rows(Mem m, const PixelRange& r, const RecordFields& f);
// Kind 3.
void draw_inset_shadow_rows(Mem m, const PixelRange& r, const RecordFields& f);
// Kind 7; 1 when a texture coordinate fails the record (the pixels before it are blended).
int64_t draw_textured_rect_rows(Mem m, const PixelRange& r, const RecordFields& f);
// Kind 10.
void draw_decoration_rows(Mem m, const PixelRange& r, const RecordFields& f);
