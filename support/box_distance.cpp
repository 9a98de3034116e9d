// The continuous-curvature corner distance (the rounded and slanted box distances are inline in the
// header). Each step is one float32 operation in the order written: the shaders turn these distances
// into coverage bytes, so the last bit counts.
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
