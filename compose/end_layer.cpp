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

namespace {

struct Area {
  int64_t x0, y0, x1, y1;
};

// The walk over the area, rows top to bottom; target and source are resolved for the whole layer.
template <bool Masked, bool Clamped, class Target>
void composite_area(const Target& t, const PlaneSource<Clamped>& s, const ClipState& clip, const RadialMask& mask,
                    F32 opacity, const Area& a) {
  for (int64_t y = a.y0; y < a.y1; y++) {
    F32 cy = f32_from_i64(I64(y)) + 0.5f;
    int64_t d = t.element(a.x0, y);
    const uint8_t* p = s.row(a.x0, a.x1, y);
    for (int64_t x = a.x0; x < a.x1; x++, d += 4, p += 16) {
      F32 cx = f32_from_i64(I64(x)) + 0.5f;
      F32 w = composite_weight<Masked>(clip, mask, opacity, cx, cy);
      if (!(w <= 0.0f)) composite_sample<Clamped>(t, d, p, w);
    }
  }
}

template <bool Clamped, class Target>
void composite_area_masked_or_not(const Target& t, const PlaneSource<Clamped>& s, const ClipState& clip,
                                  const RadialMask& mask, F32 opacity, const Area& a) {
  if (mask.on)
    composite_area<true>(t, s, clip, mask, opacity, a);
  else
    composite_area<false>(t, s, clip, mask, opacity, a);
}

}  // namespace

F32 radial_mask_weight(Mem m, F32 px, F32 py) {
  RadialMask mask = radial_mask_of_record(m);
  return mask.on ? mask.weight(px, py) : F32(1.0f);
}

int64_t composite_layer_pixel(Mem m, int64_t n, int64_t mode, int64_t x, int64_t y) {
  F32 cx = f32_from_i64(I64(x)) + 0.5f;
  F32 cy = f32_from_i64(I64(y)) + 0.5f;
  RadialMask mask = radial_mask_of_record(m);
  const ClipState& clip = owner<ClipState>(m);
  F32 opacity = record_field(m, 11);
  F32 w = mask.on ? composite_weight<true>(clip, mask, opacity, cx, cy)
                  : composite_weight<false>(clip, mask, opacity, cx, cy);
  if (w <= 0.0f) return 0;
  if (mode >= 2) return composite_layer_pixel_transformed(m, n, mode, x, y, cx, cy, w);
  const LayerStack& ls = owner<LayerStack>(m);
  bool clamped = ls.layer_additive[layer_index(n)] != 0;
  return with_blend_target(m, [&](const auto& t) {
    int64_t d = t.element(x, y);
    if (clamped)
      composite_sample<true>(t, d, plane_source<true>(m, n).row(x, x + 1, y), w);
    else
      composite_sample<false>(t, d, plane_source<false>(m, n).row(x, x + 1, y), w);
    return int64_t(0);
  });
}

int64_t composite_layer(Mem m, int64_t n) {
  const LayerStack& ls = owner<LayerStack>(m);
  int64_t d = layer_index(n);
  if (ls.layer_rect_y1[d] <= ls.layer_rect_y0[d]) return 0;  // empty: nothing reloaded or charged

  __builtin_memcpy(staging(m), replay_record(m, I64(ls.layer_open_offset[d])), 128);
  if (decode_record_clip(m)) return 1;
  F32 sigma = record_field(m, 18);
  if (sigma > 0.0f && blur_plane(m, ls.layer_plane_base[d], (I64(ls.layer_rect_x1[d]) - ls.layer_rect_x0[d]).v,
                                 (I64(ls.layer_rect_y1[d]) - ls.layer_rect_y0[d]).v, ls.layer_additive[d], sigma))
    return 1;
  int64_t mode = layer_mode(m);

  int64_t p = layer_index(ls.layer_depth);
  Area a{max_i64(ls.layer_rect_x0[d], ls.layer_rect_x0[p]).v, max_i64(ls.layer_rect_y0[d], ls.layer_rect_y0[p]).v,
         min_i64(ls.layer_rect_x1[d], ls.layer_rect_x1[p]).v, min_i64(ls.layer_rect_y1[d], ls.layer_rect_y1[p]).v};
  if (mode >= 2) return composite_transformed_layer(m, n, mode);
  if (a.x0 >= a.x1 || a.y0 >= a.y1) return 0;
  if (charge_work_budget(m, I64(a.x1) - a.x0, I64(a.y1) - a.y0)) return 1;

  const ClipState& clip = owner<ClipState>(m);
  RadialMask mask = radial_mask_of_record(m);
  F32 opacity = record_field(m, 11);
  bool clamped = ls.layer_additive[d] != 0;
  return with_blend_target(m, [&](const auto& t) {
    if (clamped)
      composite_area_masked_or_not(t, plane_source<true>(m, n), clip, mask, opacity, a);
    else
      composite_area_masked_or_not(t, plane_source<false>(m, n), clip, mask, opacity, a);
    return int64_t(0);
  });
}

int64_t end_layer(Mem m) {
  LayerStack& ls = owner<LayerStack>(m);
  if (ls.layer_depth == 0) return 1;  // no open layer
  int64_t n = layer_index(ls.layer_depth);
  ls.layer_depth = n - 1;  // compositing draws at the parent's depth
  if (ls.layer_target[n] != n) return 0;  // elided: its records drew straight into the parent's target
  int64_t status = composite_layer(m, n);
  release_plane(m, I64(ls.layer_plane_base[n]));
  return status;
}
