// Signed distances (negative inside, in pixels) to an axis-aligned box centred at the origin whose
// corners are circular arcs (radius >= 0, also -0.0), continuous-curvature corners (radius -r: a smooth
// corner of size r) or sharp (radius 0), optionally sheared into a parallelogram. Radii are limited to
// the smaller half size. Corner radii are given top-left, top-right, bottom-right, bottom-left; y grows
// downwards.
#pragma once
#include "support/f32.h"
#include "support/scalar.h"

// d moved toward zero by w without crossing it; a negative d that shrinks to nothing gives -0.0, a
// zero d (either sign) +0.0.
inline F32 shrink_toward_zero(F32 d, F32 w) {
  if (d == 0.0f) return 0.0f;
  F32 m = max_f32(abs_f32(d) - w, 0.0f);
  return d < 0.0f ? -m : m;
}

// The radius of the corner whose quadrant holds (x, y); x == 0 (or NaN) counts as the left column,
// y == 0 (or NaN) as the top row.
inline F32 pick_corner_radius(F32 x, F32 y, F32 r_tl, F32 r_tr, F32 r_br, F32 r_bl) {
  if (x > 0.0f) return y > 0.0f ? r_br : r_tr;
  return y > 0.0f ? r_bl : r_tl;
}

// Signed distance to a continuous-curvature corner of size r >= 0; px and py are the distances of the
// point from the corner's vertical and horizontal edge, positive inside.
F32 smooth_corner_distance(F32 px, F32 py, F32 r);

// Inline: the shaders and the clip call these for every pixel. Each step is one float32 operation in
// the order written.
__attribute__((always_inline)) inline F32 rounded_box_distance(F32 px, F32 py, F32 half_w, F32 half_h, F32 r_tl,
                                                               F32 r_tr, F32 r_br, F32 r_bl) {
  F32 r = pick_corner_radius(px, py, r_tl, r_tr, r_br, r_bl);
  F32 m = min_f32(half_w, half_h);
  if (r < 0.0f) return smooth_corner_distance(half_w - abs_f32(px), half_h - abs_f32(py), min_f32(-r, m));
  F32 rr = min_f32(r, m);  // -0.0 is a circular corner of radius 0
  F32 qx = (abs_f32(px) - half_w) + rr;
  F32 qy = (abs_f32(py) - half_h) + rr;
  F32 inside = min_f32(max_f32(qx, qy), 0.0f);
  F32 ox = max_f32(qx, 0.0f);
  F32 oy = max_f32(qy, 0.0f);
  F32 outside = sqrt_f32(ox * ox + oy * oy);
  return (inside + outside) - rr;
}

// The rounded box sheared horizontally: its left and right edges are x + k*y = -w and +w for the slant
// k clamped to [-half_w/half_h, half_w/half_h], so it leans right towards the top for k > 0; top and
// bottom stay on the box's. Slant 0, an infinite or NaN slant, or half_h <= 0 give the unsheared box.
inline F32 slanted_box_distance(F32 px, F32 py, F32 half_w, F32 half_h, F32 r_tl, F32 r_tr, F32 r_br, F32 r_bl,
                                F32 slant) {
  const F32 float_max = F32::from_bits(0x7F7FFFFFu);
  if (slant == 0.0f || !(abs_f32(slant) <= float_max) || half_h <= 0.0f)
    return rounded_box_distance(px, py, half_w, half_h, r_tl, r_tr, r_br, r_bl);
  F32 k0 = half_w / half_h;
  F32 k = min_f32(k0, max_f32(-k0, slant));
  F32 w = max_f32(half_w - abs_f32(k) * half_h, 0.0f);
  F32 s = 1.0f / sqrt_f32(1.0f + k * k);
  // The sheared x, and the half width, scaled by s to stay a distance across the slanted edges.
  return rounded_box_distance((px + k * py) * s, py, w * s, half_h, r_tl, r_tr, r_br, r_bl);
}
