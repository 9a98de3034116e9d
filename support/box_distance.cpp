// Rounded, smooth-cornered and slanted box distances. Each step is one float32 operation in the order
// written: the shaders turn these distances into coverage bytes, so the last bit counts.
#include "support/box_distance.h"

#include "support/atan2.h"
#include "support/numeric.h"

namespace {

// The smooth corner starts on each edge at K*r from the corner point and is centred at (K*r, K*r);
// its radius from that centre is K*r*P(u), with u = a^2 and a running from -1 at one edge through 0
// on the diagonal to +1 at the other. P(0) = P0, P(1) = 1.00101388 (not quite 1: the distance jumps
// by about 0.001*K*r where the point leaves the corner region).
constexpr F32 K = F32::from_bits(0x3FC3AB4Au);            // 1.52866483
constexpr F32 FOUR_OVER_PI = F32::from_bits(0x3FA2F983u);  // 1.27323949
constexpr F32 P0 = F32::from_bits(0x3F92B0E1u);
constexpr F32 P1 = F32::from_bits(0x3EC05FE4u);
constexpr F32 P2 = F32::from_bits(0x3E9DADBCu);
constexpr F32 P3 = F32::from_bits(0x3D9E31DCu);

constexpr F32 FLOAT_MAX = F32::from_bits(0x7F7FFFFFu);

}  // namespace

F32 smooth_corner_distance(F32 px, F32 py, F32 r) {
  F32 c = K * r;
  F32 dx = c - px;
  F32 dy = c - py;
  // At least c inside one edge: the distance to the nearer edge line.
  if (dx <= 0.0f || dy <= 0.0f) return max_f32(-px, -py);
  F32 theta = atan2_nonneg(dy, dx);  // [0, pi/2]
  F32 a = theta * FOUR_OVER_PI;
  a = a - 1.0f;
  F32 u = a * a;
  F32 t1 = P3 * u;
  F32 t2 = P2 - t1;
  F32 t3 = u * t2;
  F32 t4 = (-P1) + t3;
  F32 t5 = u * t4;
  F32 p = P0 + t5;
  return sqrt_f32(dx * dx + dy * dy) - c * p;
}

F32 rounded_box_distance(F32 px, F32 py, F32 half_w, F32 half_h, F32 r_tl, F32 r_tr, F32 r_br, F32 r_bl) {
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

F32 slanted_box_distance(F32 px, F32 py, F32 half_w, F32 half_h, F32 r_tl, F32 r_tr, F32 r_br, F32 r_bl,
                         F32 slant) {
  if (slant == 0.0f || !(abs_f32(slant) <= FLOAT_MAX) || half_h <= 0.0f)
    return rounded_box_distance(px, py, half_w, half_h, r_tl, r_tr, r_br, r_bl);
  F32 k0 = half_w / half_h;
  F32 k = min_f32(k0, max_f32(-k0, slant));
  F32 w = max_f32(half_w - abs_f32(k) * half_h, 0.0f);
  F32 s = 1.0f / sqrt_f32(1.0f + k * k);
  // The sheared x, and the half width, scaled by s to stay a distance across the slanted edges.
  return rounded_box_distance((px + k * py) * s, py, w * s, half_h, r_tl, r_tr, r_br, r_bl);
}
