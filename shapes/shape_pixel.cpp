/*
 * Draws a shape record one pixel at a time. draw_shape_record_per_pixel first charges for the
 * pixel range, then passes each pixel centre with positive clip coverage to draw_shape_pixel. That
 * picks a shader by kind: some fills blend by themselves, while the others yield factors for
 * blend_record_color. A nonzero status stops the loop at once, and pixels already blended stay as
 * they are.
 */
#include "shapes/shape_pixel.h"

#include "compose/blend.h"
#include "compose/clip.h"
#include "compose/layer_stack.h"
#include "shapes/mask_image_pixel.h"
#include "shapes/box_shadow_pixel.h"
#include "shapes/record_box.h"
#include "shapes/gradient_pixel.h"
#include "shapes/line_pixel.h"
#include "shapes/decoration_pixel.h"
#include "shapes/record_fields.h"
#include "shapes/rounded_rect.h"
#include "shapes/rounded_rect_pixel.h"
#include "shapes/textured_rect_pixel.h"
#include "shapes/triangle_pixel.h"
#include "support/record_field.h"

// The grouping of the products matters: float multiplication is not associative, so another order
// could change the last bit and break byte equality with the row loops.
int64_t blend_record_color(Mem m, int64_t element, F32 f1, F32 f2, F32 cov) {
  return blend_into_target(m, element, ((record_field(m, 8) * f1) * f2) * cov,
                           ((record_field(m, 9) * f1) * f2) * cov, ((record_field(m, 10) * f1) * f2) * cov,
                           ((record_field(m, 11) * f1) * f2) * cov);
}

int64_t draw_shape_pixel(Mem m, int64_t element, int64_t kind, F32 px, F32 py, F32 half_w, F32 half_h, F32 clip) {
  // Makes the point relative to the rect's centre: with field 0 at 10 and half_w 20, px = 30.5
  // gives x = 0.5.
  F32 x = px - (record_field(m, 0) + half_w);
  F32 y = py - (record_field(m, 1) + half_h);
  if (kind == 0 || kind == 4) return rounded_rect_fill_border(m, element, kind, py, x, y, half_w, half_h, clip);
  if (kind == 7) {
    RecordFields f;
    load_record_fields(m, f);
    // The edge is softened over one pixel: distance -0.5 gives full coverage, 0 gives half and 0.5
    // gives none.
    F32 s = clamp_unit(0.5f - record_rect_distance(f, x, y, half_w, half_h, 0.0f));
    return textured_rect_fill(m, element, px, py, s, clip);
  }
  if (kind == 11) return gradient_fill(m, element, px, py, x, y, half_w, half_h, clip);
  if (kind == 1) {
    F32 v = box_shadow_intensity(m, 1, px, py, x, y, half_w, half_h);
    return blend_record_color(m, element, 1.0f, v, clip);
  }
  if (kind == 3) {
    F32 b = record_box_coverage(m, x, y, half_w, half_h);
    F32 v = box_shadow_intensity(m, 3, px, py, x, y, half_w, half_h);
    return blend_record_color(m, element, b, v, clip);
  }
  if (kind == 2) return blend_record_color(m, element, mask_image_coverage(m, px, py, half_w, half_h), 1.0f, clip);
  if (kind == 5) return blend_record_color(m, element, line_segment_coverage(m, px, py), 1.0f, clip);
  if (kind == 6) {
    F32 c = triangle_coverage(px, py, record_field(m, 4), record_field(m, 5), record_field(m, 6), record_field(m, 7),
                              record_field(m, 20), record_field(m, 21), i64_from_f32(record_field(m, 16)).v);
    return blend_record_color(m, element, c, 1.0f, clip);
  }
  // This test has to come before the plain kind 10 case below, which takes every remaining record
  // of that kind. The line shader gets coordinates from the rect's corner, not its centre.
  if (kind == 10 && record_field(m, 23) > 0.5f) {
    F32 c = decoration_line_coverage(m, px - record_field(m, 0), py - record_field(m, 1));
    return blend_record_color(m, element, c, 1.0f, clip);
  }
  if (kind == 10) return dashed_border_fill(m, element, px, py, x, y, half_w, half_h, clip);
  trap();  // execution lets only drawn kinds through
}

int64_t draw_shape_record_per_pixel(Mem m, int64_t kind) {
  RecordFields f;
  PixelRange r;
  int64_t status;
  // The charge comes before any blending, so a refused record leaves the target untouched by this
  // loop. It also supplies the range r.
  if (!charge_record_pixels(m, kind, f, r, status)) return status;
  const F32 half = 1.0f / 2.0f;
  F32 half_w = record_field(m, 2) * half;
  F32 half_h = record_field(m, 3) * half;
  const LayerStack& ls = owner<LayerStack>(m);
  int64_t target = ls.layer_target[layer_index(ls.layer_depth)];
  for (int64_t j = r.iy0; j < r.iy1; j++) {
    // Sampling is at pixel centres, so row 7 is shaded at 7.5.
    F32 cy = f32_from_i64(I64(j)) + 0.5f;
    for (int64_t i = r.ix0; i < r.ix1; i++) {
      F32 cx = f32_from_i64(I64(i)) + 0.5f;
      F32 c = clip_coverage_at(m, cx, cy);
      if (c > 0.0f) {
        int64_t element = pixel_element_index(m, target, i, j);
        if (draw_shape_pixel(m, element, kind, cx, cy, half_w, half_h, c)) return 1;
      }
    }
  }
  return 0;
}
