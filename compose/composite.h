// The pieces of layer compositing that the per-pixel loops share, resolved once per layer: the
// closing layer's plane as a source, its radial mask, the resolved target, and the walk over the
// composite area that weighs every destination pixel centre.
#pragma once
#include <stdint.h>
#include "compose/blend.h"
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

// The area composite_layer walks: frame pixels x0 <= x < x1, y0 <= y < y1.
struct CompositeArea {
  int64_t x0, y0, x1, y1;
};

// The closing layer's additive flag as a type: its channels are read clamped to [0, 1].
template <bool C>
struct Clamping {
  static constexpr bool value = C;
};

// Calls f(t, Clamping<c>{}) with the resolved current target t and c the additive flag of the closing
// layer at depth n.
template <class F>
inline void with_composite_target(Mem m, int64_t n, F&& f) {
  bool clamped = owner<LayerStack>(m).layer_additive[layer_index(n)] != 0;
  with_blend_target(m, [&](const auto& t) {
    if (clamped)
      f(t, Clamping<true>{});
    else
      f(t, Clamping<false>{});
    return int64_t(0);
  });
}

template <bool Masked, class Target, class Rows>
inline void walk_composite_rows(const Target& t, const ClipState& clip, const RadialMask& mask, F32 opacity,
                                const CompositeArea& a, const Rows& rows) {
  for (int64_t y = a.y0; y < a.y1; y++) {
    F32 cy = f32_from_i64(I64(y)) + 0.5f;
    ClipRow coverage = clip_row(clip, cy);
    auto draw = rows(y);
    int64_t d = t.element(a.x0, y);
    for (int64_t x = a.x0; x < a.x1; x++, d += 4) {
      F32 cx = f32_from_i64(I64(x)) + 0.5f;
      F32 weight = opacity * (coverage.at(cx) * (Masked ? mask.weight(cx, cy) : F32(1.0f)));
      if (weight <= 0.0f) continue;
      draw(d, x, cx, cy, weight);
    }
  }
}

// The walk over a composite area, rows top to bottom, each left to right: the weight of every
// destination pixel centre (cx, cy), opacity * (clip coverage * mask weight) with the product of
// coverage and mask first (a mask weight of 1 where there is no mask), and for those of positive
// weight draw(d, x, cx, cy, weight), d the pixel's element index in the resolved target t. rows(y)
// gives the draw of row y.
template <class Target, class Rows>
inline void walk_composite_area(const Target& t, const ClipState& clip, const RadialMask& mask, F32 opacity,
                                const CompositeArea& a, const Rows& rows) {
  if (mask.on)
    walk_composite_rows<true>(t, clip, mask, opacity, a, rows);
  else
    walk_composite_rows<false>(t, clip, mask, opacity, a, rows);
}
