/*
 * Measures the pixel's distance to the stroke's edge and turns it into coverage with a ramp one
 * pixel wide, scaled by a fade for thin strokes.
 */
#include "shapes/line_pixel.h"

#include "support/record_field.h"

namespace {

F32 ramp(F32 d) { return clamp_unit(0.5f - d); }

}  // namespace

F32 line_segment_coverage(Mem m, F32 px, F32 py) {
  const F32 half = 1.0f / 2.0f;
  const F32 shortest = 1.0f / 10000.0f;
  F32 fade = min_f32(record_field(m, 16) * 2.0f, 1.0f);
  F32 w = max_f32(record_field(m, 16), half);
  bool round = record_field(m, 18) > half;
  F32 ax = record_field(m, 4), ay = record_field(m, 5);
  F32 dx = record_field(m, 6) - ax;
  F32 dy = record_field(m, 7) - ay;
  F32 len = sqrt_f32((dx * dx) + (dy * dy));
  F32 qx = px - ax;
  F32 qy = py - ay;
  // Tested before dividing by len, since a zero length would make ux and uy NaN.
  if (len < shortest) {
    if (!round) return 0.0f;
    return ramp(sqrt_f32((qx * qx) + (qy * qy)) - w) * fade;
  }
  F32 ux = dx / len;
  F32 uy = dy / len;
  F32 t = (qx * ux) + (qy * uy);
  if (round) {
    F32 s = min_f32(len, max_f32(0.0f, t));
    F32 ex = qx - ux * s;
    F32 ey = qy - uy * s;
    F32 d = sqrt_f32((ex * ex) + (ey * ey)) - w;
    return ramp(d) * fade;
  }
  F32 across = abs_f32((ux * qy) - (uy * qx)) - w;
  F32 along = abs_f32(t - len * half) - len * half;
  F32 m1 = max_f32(along, 0.0f);
  F32 m2 = max_f32(across, 0.0f);
  // Signed distance to the butt rectangle: inside, the nearer edge counts, so along -2 and across
  // -0.25 give -0.25 and a ramp of 0.75.
  F32 d = min_f32(max_f32(along, across), 0.0f) + sqrt_f32((m1 * m1) + (m2 * m2));
  return ramp(d) * fade;
}
