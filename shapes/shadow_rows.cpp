// Box shadows and inset shadows (kinds 1 and 3) by rows.
#include "compose/layer_stack.h"
#include "shapes/shape_pixel.h"
#include "shapes/shape_rows.h"

// Shades the range pixel by pixel through draw_shape_pixel. The half sizes come from f while the
// shader reads the record from m, so both must describe the same record. The target is looked up
// once and serves the whole range.
void draw_shadow_rows(Mem m, const PixelRange& r, const RecordFields& f, int64_t kind) {
  const F32 half = 1.0f / 2.0f;
  F32 half_w = f.f[2] * half;
  F32 half_h = f.f[3] * half;
  const LayerStack& ls = owner<LayerStack>(m);
  int64_t target = ls.layer_target[layer_index(ls.layer_depth)];
  for (int64_t j = r.iy0; j < r.iy1; j++) {
    F32 cy = f32_from_i64(I64(j)) + 0.5f;
    for (int64_t i = r.ix0; i < r.ix1; i++) {
      F32 cx = f32_from_i64(I64(i)) + 0.5f;
      F32 c = clip_coverage_at(m, cx, cy);
      if (c > 0.0f) draw_shape_pixel(m, pixel_element_index(m, target, i, j), kind, cx, cy, half_w, half_h, c);
    }
  }
}
