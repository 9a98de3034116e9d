// The pieces of layer compositing that the per-pixel loops share, resolved once per layer: the
// closing layer's plane as a source, its radial mask, and the weight of a destination pixel centre.
#pragma once
#include <stdint.h>
#include "compose/clip.h"
#include "compose/layer_stack.h"
#include "compose/plane_store.h"
#include "support/float_memory.h"
#include "support/mem.h"
#include "support/numeric.h"
#include "support/record_field.h"

// The radial mask of the current begin-layer record, its fields read once. The weight at a point is
// clamp_unit(((dist - ((inner + outer) * 0.5)) / max(outer - inner, 1)) + 0.5); the sum, the difference
// and the maximum do not depend on the point and are formed once.
struct RadialMask {
  bool on;  // field 7 > 0 and not own-rect mode (field 19 != 1)
  F32 cx, cy;
  F32 mean_radius;  // (field 6 + field 7) * 0.5
  F32 ramp;         // max_f32(field 7 - field 6, 1)

  F32 weight(F32 px, F32 py) const {
    F32 dx = px - cx;
    F32 dy = py - cy;
    F32 dist = sqrt_f32((dx * dx) + (dy * dy));
    return clamp_unit(((dist - mean_radius) / ramp) + 0.5f);
  }
};

inline RadialMask radial_mask_of_record(Mem m) {
  F32 inner = record_field(m, 6), outer = record_field(m, 7);
  bool on = !(record_field(m, 19) == 1.0f || outer <= 0.0f);
  return RadialMask{on, record_field(m, 4), record_field(m, 5), (inner + outer) * 0.5f,
                    max_f32(outer - inner, 1.0f)};
}

// The weight of the destination pixel centre (cx, cy): opacity * (clip coverage * mask weight). With
// Masked false the mask weight is 1, and c * 1 is c.
template <bool Masked>
inline F32 composite_weight(const ClipState& clip, const RadialMask& mask, F32 opacity, F32 cx, F32 cy) {
  F32 c = clip_coverage_at(clip, cx, cy);
  F32 w = Masked ? mask.weight(cx, cy) : F32(1.0f);
  return opacity * (c * w);
}

// The plane of the layer at depth n as a source of pixels, read pixel for pixel; Clamped (the
// plane is additive) clamps every channel to [0, 1] as it is read.
template <bool Clamped>
struct PlaneSource {
  const uint8_t* base;  // the plane's first pixel
  int64_t x0, y0, width;
  int64_t pixels;  // width * height

  // The pixels (x_from .. x_to - 1, y), which must lie in the plane; 16 bytes a pixel.
  const uint8_t* row(int64_t x_from, int64_t x_to, int64_t y) const {
    I64 first = (I64(y) - y0) * width + (I64(x_from) - x0);
    I64 last = first + (I64(x_to) - x_from);
    if (first < 0 || x_to < x_from || last > pixels) trap();
    return base + (first * 16).v;
  }

  static F32 channel(const uint8_t* p, int64_t c) {
    F32 v = load_f32(p + 4 * c);
    return Clamped ? clamp_unit(v) : v;
  }
};

template <bool Clamped>
inline PlaneSource<Clamped> plane_source(Mem m, int64_t n) {
  const LayerStack& ls = owner<LayerStack>(m);
  int64_t d = layer_index(n);
  I64 first = ls.layer_plane_base[d];
  I64 w = I64(ls.layer_rect_x1[d]) - ls.layer_rect_x0[d];
  I64 pixels = w * (I64(ls.layer_rect_y1[d]) - ls.layer_rect_y0[d]);
  if (!plane_store_fits(first, pixels)) trap();
  return PlaneSource<Clamped>{plane_store_base(m) + (first * 16).v, ls.layer_rect_x0[d], ls.layer_rect_y0[d], w.v,
                              pixels.v};
}

// Blends the source pixel at p, scaled by weight, into the resolved target at element index d. The
// target ignores a sample whose alpha is 0 or less.
template <bool Clamped, class Target>
inline void composite_sample(const Target& t, int64_t d, const uint8_t* p, F32 weight) {
  using S = PlaneSource<Clamped>;
  F32 r = S::channel(p, 0), g = S::channel(p, 1), b = S::channel(p, 2), a = S::channel(p, 3);
  t.blend(d, r * weight, g * weight, b * weight, a * weight);
}
