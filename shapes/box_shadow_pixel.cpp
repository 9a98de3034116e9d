/*
 * Turns a pixel position into a shadow factor. box_shadow_intensity picks the path by kind: the
 * inset path takes one minus the coverage of a shrunken, moved box, while the other blurs the full
 * box and may multiply by a cut-out. Both reach the same Gaussian sum, which needs a nonzero sigma
 * and radii already limited by clamped_shadow_radius. No state is kept between calls.
 */
#include "shapes/box_shadow_pixel.h"

#include "support/box_distance.h"
#include "support/exp_nonpositive.h"
#include "support/record_field.h"

using namespace shadow_constants;

F32 erf_approx(F32 v) {
  if (v == 0.0f) return 0.0f;
  F32 a = abs_f32(v);
  F32 s = a * a;
  // For v = 1, p is about 1.5869 and the result about 0.8423.
  F32 p = 1.0f + ((A1 + ((A2 + A4 * s) * a)) * a);
  F32 q = p * p;
  F32 e = 1.0f - (1.0f / (q * q));
  return v < 0.0f ? -e : e;
}

F32 rounded_box_half_width_at_row(F32 half_w, F32 half_h, F32 y, F32 r) {
  // d stays 0 beside the straight sides. With half sizes 10, r = 4 and y = 8, d = -2 and the half
  // width is 6 + sqrt(12), about 9.46.
  F32 d = min_f32((half_h - r) - abs_f32(y), 0.0f);
  return (half_w - r) + sqrt_f32(max_f32(r * r - d * d, 0.0f));
}

F32 blurred_rounded_box_coverage(F32 x, F32 y, F32 half_w, F32 half_h, F32 sigma, F32 r_tl, F32 r_tr, F32 r_br,
                                 F32 r_bl) {
  F32 w = 3.0f * sigma;
  // v is the offset from the pixel to a sampled row, so clipping to [y - half_h, y + half_h] keeps
  // y - v inside the box. For y = 50, half_h = 10, sigma = 5, both ends become 40 and the coverage
  // is 0.
  F32 lo = min_f32(max_f32(-w, y - half_h), y + half_h);
  F32 hi = min_f32(max_f32(w, y - half_h), y + half_h);
  F32 step = (hi - lo) / 4.0f;
  if (step == 0.0f) return 0.0f;
  F32 k = sqrt_f32(0.5f) / sigma;
  F32 n = sqrt_f32(2.0f * PI) * sigma;
  F32 den = (2.0f * sigma) * sigma;
  F32 v = lo + step * 0.5f;
  F32 acc = 0.0f;
  for (int64_t i = 0; i < 4; i++) {
    F32 yr = y - v;
    F32 left = r_tl, right = r_tr;
    // Each sampled row picks its own corner pair, as the window can span both halves.
    if (yr > 0.0f) left = r_bl, right = r_br;
    F32 tR = rounded_box_half_width_at_row(half_w, half_h, yr, right);
    F32 pR = 0.5f + 0.5f * erf_approx((x - tR) * k);
    F32 tL = rounded_box_half_width_at_row(half_w, half_h, yr, left);
    F32 pL = 0.5f + 0.5f * erf_approx((x + tL) * k);
    F32 g = exp_nonpositive((-(v * v)) / den) / n;
    // pL - pR is the Gaussian's horizontal share between the row's edges -tL and tR.
    acc = acc + (((pL - pR) * g) * step);
    v = v + step;
  }
  return acc;
}

F32 sharp_rounded_box_coverage(F32 x, F32 y, F32 half_w, F32 half_h, F32 r_tl, F32 r_tr, F32 r_br, F32 r_bl) {
  F32 r = pick_corner_radius(x, y, r_tl, r_tr, r_br, r_bl);
  if (r == 0.0f) {
    // Overlap of pixel and box along x: half_w = 10 and x = 10.25 give 10 - 9.75 = 0.25.
    F32 cx = clamp_unit(min_f32(half_w, x + 0.5f) - max_f32(-half_w, x - 0.5f));
    F32 cy = clamp_unit(min_f32(half_h, y + 0.5f) - max_f32(-half_h, y - 0.5f));
    return cx * cy;
  }
  return clamp_unit(0.5f - rounded_box_distance(x, y, half_w, half_h, r_tl, r_tr, r_br, r_bl));
}

F32 record_box_coverage(Mem m, F32 x, F32 y, F32 half_w, F32 half_h) {
  return sharp_rounded_box_coverage(x, y, half_w, half_h, record_field(m, 4), record_field(m, 5), record_field(m, 6),
                                    record_field(m, 7));
}

F32 clamped_shadow_radius(Mem m, int64_t k, F32 spread, F32 max_r) {
  // A stored -8 with spread 3 and max_r 4 gives 5, then 4.
  return max_f32(min_f32(abs_f32(record_field(m, k)) - spread, max_r), 0.0f);
}

F32 inset_shadow_shape_coverage(Mem m, F32 x, F32 y, F32 half_w, F32 half_h) {
  F32 spread = record_field(m, 16);
  F32 ihw = max_f32(half_w - spread, 0.0f);
  F32 ihh = max_f32(half_h - spread, 0.0f);
  F32 ix = x - record_field(m, 20);
  F32 iy = y - record_field(m, 21);
  // This branch also keeps a zero sigma away from the blur's divisions.
  if (record_field(m, 18) < SHARP_INSET) {
    return sharp_rounded_box_coverage(ix, iy, ihw, ihh, shrink_toward_zero(record_field(m, 4), spread),
                                      shrink_toward_zero(record_field(m, 5), spread),
                                      shrink_toward_zero(record_field(m, 6), spread),
                                      shrink_toward_zero(record_field(m, 7), spread));
  }
  F32 mr = min_f32(ihw, ihh);
  return blurred_rounded_box_coverage(ix, iy, ihw, ihh, record_field(m, 18), clamped_shadow_radius(m, 4, spread, mr),
                                      clamped_shadow_radius(m, 5, spread, mr), clamped_shadow_radius(m, 6, spread, mr),
                                      clamped_shadow_radius(m, 7, spread, mr));
}

F32 box_shadow_intensity(Mem m, int64_t kind, F32 px, F32 py, F32 x, F32 y, F32 half_w, F32 half_h) {
  if (kind == 3) return 1.0f - clamp_unit(inset_shadow_shape_coverage(m, x, y, half_w, half_h));
  F32 mr = min_f32(half_w, half_h);
  F32 sigma = max_f32(record_field(m, 18), MIN_SIGMA);
  F32 r0 = clamped_shadow_radius(m, 4, 0.0f, mr);
  if (record_field(m, 22) > 0.0f) {
    F32 chw = record_field(m, 22) * 0.5f;
    F32 chh = record_field(m, 23) * 0.5f;
    F32 cx = px - ((record_field(m, 0) + record_field(m, 20)) + chw);
    F32 cy = py - ((record_field(m, 1) + record_field(m, 21)) + chh);
    // Field 7 is the cut-out's radius here, so the shadow's corners all use r0.
    F32 rc = record_field(m, 7);
    F32 cut = clamp_unit(0.5f + rounded_box_distance(cx, cy, chw, chh, rc, rc, rc, rc));
    return blurred_rounded_box_coverage(x, y, half_w, half_h, sigma, r0, r0, r0, r0) * cut;
  }
  return blurred_rounded_box_coverage(x, y, half_w, half_h, sigma, r0, clamped_shadow_radius(m, 5, 0.0f, mr),
                                      clamped_shadow_radius(m, 6, 0.0f, mr), clamped_shadow_radius(m, 7, 0.0f, mr));
}
