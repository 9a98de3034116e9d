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

F32 rounded_box_distance(F32 px, F32 py, F32 half_w, F32 half_h, F32 r_tl, F32 r_tr, F32 r_br, F32 r_bl);

// The rounded box sheared horizontally: its left and right edges are x + k*y = -w and +w for the slant
// k clamped to [-half_w/half_h, half_w/half_h], so it leans right towards the top for k > 0; top and
// bottom stay on the box's. Slant 0, an infinite or NaN slant, or half_h <= 0 give the unsheared box.
F32 slanted_box_distance(F32 px, F32 py, F32 half_w, F32 half_h, F32 r_tl, F32 r_tr, F32 r_br, F32 r_bl,
                         F32 slant);
