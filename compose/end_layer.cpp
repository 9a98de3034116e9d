// Closing a layer: the layer stack is popped, and a layer with its own plane is blurred when it asks
// for it and composited into its parent's target with its opacity, clip and radial mask (an additive
// layer's channels clamped to [0, 1]), through its transform when it has one; the plane, and
// everything above it, then goes back to the plane store.
#include "compose/end_layer.h"

#include "compose/blend.h"
#include "compose/clip.h"
#include "compose/composite.h"
#include "compose/layer_blur.h"
#include "compose/layer_mode.h"
#include "compose/layer_transform_composite.h"
#include "compose/layer_stack.h"
#include "compose/layers.h"
#include "compose/plane_store.h"
#include "stream/state/replay_state.h"
#include "stream/state/stream_state.h"
#include "stream/state/work_budget.h"
#include "support/reference_paths.h"

namespace {

// The area of a plain layer drawn with the target, source, clip and mask resolved for the whole layer.
void composite_plain_area(Mem m, int64_t n, const CompositeArea& a) {
  const ClipState& clip = owner<ClipState>(m);
  RadialMask mask = radial_mask_of_record(m);
  F32 opacity = record_field(m, 11);
  with_composite_target(m, n, [&](const auto& t, auto clamping) {
    constexpr bool clamped = decltype(clamping)::value;
    PlaneSource<clamped> s = plane_source<clamped>(m, n);
    walk_composite_area(t, clip, mask, opacity, a, [&](int64_t y) {
      const uint8_t* row = s.row(a.x0, a.x1, y);
      return [&t, row, &a](int64_t d, int64_t x, F32, F32, F32 weight) {
        composite_sample<clamped>(t, d, row + 16 * (x - a.x0), weight);
      };
    });
  });
}

// composite_layer, drawing its area with the resolved loops or, when by_pixel is set, pixel by pixel
// through composite_layer_pixel.
int64_t composite_layer_with(Mem m, int64_t n, bool by_pixel) {
  const LayerStack& ls = owner<LayerStack>(m);
  int64_t d = layer_index(n);
  if (ls.layer_rect_y1[d] <= ls.layer_rect_y0[d]) return 0;  // empty: nothing reloaded or charged

  __builtin_memcpy(staging(m), replay_record(m, I64(ls.layer_open_offset[d])), 128);
  if (decode_record_clip(m)) return 1;
  F32 sigma = record_field(m, 18);
  if (sigma > 0.0f) {
    int64_t w = (I64(ls.layer_rect_x1[d]) - ls.layer_rect_x0[d]).v;
    int64_t h = (I64(ls.layer_rect_y1[d]) - ls.layer_rect_y0[d]).v;
    int64_t base = ls.layer_plane_base[d], clamp = ls.layer_additive[d];
    if (by_pixel ? blur_plane_by_samples(m, base, w, h, clamp, sigma) : blur_plane(m, base, w, h, clamp, sigma))
      return 1;
  }
  int64_t mode = layer_mode(m);

  int64_t p = layer_index(ls.layer_depth);
  CompositeArea a{max_i64(ls.layer_rect_x0[d], ls.layer_rect_x0[p]).v,
                  max_i64(ls.layer_rect_y0[d], ls.layer_rect_y0[p]).v,
                  min_i64(ls.layer_rect_x1[d], ls.layer_rect_x1[p]).v,
                  min_i64(ls.layer_rect_y1[d], ls.layer_rect_y1[p]).v};
  if (mode >= 2 && !transformed_composite_area(m, n, mode, a)) return 0;  // dropped
  if (a.x0 >= a.x1 || a.y0 >= a.y1) return 0;
  if (charge_work_budget(m, I64(a.x1) - a.x0, I64(a.y1) - a.y0)) return 1;

  if (by_pixel) {
    for (int64_t y = a.y0; y < a.y1; y++)
      for (int64_t x = a.x0; x < a.x1; x++)
        if (composite_layer_pixel(m, n, mode, x, y)) return 1;
  } else if (mode >= 2) {
    composite_transformed_area(m, n, mode, a);
  } else {
    composite_plain_area(m, n, a);
  }
  return 0;
}

}  // namespace

F32 radial_mask_weight(Mem m, F32 px, F32 py) {
  F32 inner = record_field(m, 6), outer = record_field(m, 7);
  if (record_field(m, 19) == 1.0f || outer <= 0.0f) return 1.0f;
  F32 dx = px - record_field(m, 4);
  F32 dy = py - record_field(m, 5);
  F32 dist = sqrt_f32((dx * dx) + (dy * dy));
  return clamp_unit(((dist - ((inner + outer) * 0.5f)) / max_f32(outer - inner, 1.0f)) + 0.5f);
}

int64_t composite_layer_pixel(Mem m, int64_t n, int64_t mode, int64_t x, int64_t y) {
  F32 cx = f32_from_i64(I64(x)) + 0.5f;
  F32 cy = f32_from_i64(I64(y)) + 0.5f;
  F32 c = clip_coverage_at(m, cx, cy);
  F32 mask = radial_mask_weight(m, cx, cy);
  F32 weight = record_field(m, 11) * (c * mask);
  if (weight <= 0.0f) return 0;
  if (mode >= 2) return composite_layer_pixel_transformed(m, n, mode, x, y, cx, cy, weight);
  const LayerStack& ls = owner<LayerStack>(m);
  I64 s = plane_element_offset(m, I64(n), I64(pixel_element_index(m, n, x, y)));
  I64 k = ls.layer_additive[layer_index(n)];
  int64_t d = pixel_element_index(m, ls.layer_target[layer_index(ls.layer_depth)], x, y);
  F32 r = plane_load_channel(m, s, k);
  F32 g = plane_load_channel(m, s + 4, k);
  F32 b = plane_load_channel(m, s + 8, k);
  F32 a = plane_load_channel(m, s + 12, k);
  return blend_into_target(m, d, r * weight, g * weight, b * weight, a * weight);
}

int64_t composite_layer(Mem m, int64_t n) { return composite_layer_with(m, n, false); }

int64_t composite_layer_by_pixel(Mem m, int64_t n) { return composite_layer_with(m, n, true); }

int64_t end_layer(Mem m) {
  LayerStack& ls = owner<LayerStack>(m);
  if (ls.layer_depth == 0) return 1;  // no open layer
  int64_t n = layer_index(ls.layer_depth);
  ls.layer_depth = n - 1;  // compositing draws at the parent's depth
  if (ls.layer_target[n] != n) return 0;  // elided: its records drew straight into the parent's target
  int64_t status = reference_paths ? composite_layer_by_pixel(m, n) : composite_layer(m, n);
  release_plane(m, I64(ls.layer_plane_base[n]));
  return status;
}
