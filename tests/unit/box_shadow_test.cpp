// Box and inset shadows one pixel at a time: the erf approximation, the blurred box (its check values
// bit for bit, its window and sample rows, and its error against the exact separable Gaussian), the
// sharp pixel-area coverage, and the shadow factor of both kinds read from staged records.
#include <math.h>
#include <stdio.h>

#include "shapes/box_shadow_pixel.h"
#include "shapes/record_box.h"
#include "tests/hosted/hosted.h"
#include "tests/unit/check.h"
#include "tests/unit/record_fixture.h"

namespace {

float blurred(float x, float y, float hw, float hh, float sigma, float tl = 0, float tr = 0, float br = 0,
              float bl = 0) {
  return blurred_rounded_box_coverage(x, y, hw, hh, sigma, tl, tr, br, bl).raw();
}

float half_width(float hw, float hh, float y, float r) { return rounded_box_half_width_at_row(hw, hh, y, r).raw(); }

F32 distance(float x, float y, float hw, float hh, float tl, float tr, float br, float bl) {
  return rounded_box_distance(x, y, hw, hh, tl, tr, br, bl);
}

float sharp(float x, float y, float hw, float hh, float tl, float tr, float br, float bl) {
  return sharp_rounded_box_coverage(x, y, hw, hh, tl, tr, br, bl).raw();
}

// The approximation evaluated in double from the same formula: erf_approx must agree to float
// rounding, which a textbook variant (with an a^3 term, or other coefficients) would not.
double erf_model(double v) {
  const double a1 = 0.278393f, a2 = 0.230388999f, a4 = 0.0781079978f;  // the float coefficients
  double a = fabs(v);
  double p = 1.0 + a1 * a + a2 * a * a + a4 * a * a * a * a;
  double e = 1.0 - 1.0 / (p * p * p * p);
  return v < 0 ? -e : e;
}

void erf_values() {
  CHECK_EQ(erf_approx(0.0f).bits(), 0u);
  CHECK_EQ(erf_approx(-0.0f).bits(), 0u);  // +0 for either zero
  CHECK_EQ(erf_approx(F32::from_bits(0x7FC00000u)).bits(), 0x7FC00000u);
  CHECK_EQ(erf_approx(F32::from_bits(0xFFC00000u)).bits(), 0x7FC00000u);
  // The model's coefficients, rounded to float, are the bit patterns of the code's.
  CHECK_EQ(check::bits(0.278393f), 0x3E8E8987u);
  CHECK_EQ(check::bits(0.230388999f), 0x3E6BEB18u);
  CHECK_EQ(check::bits(0.0781079978f), 0x3D9FF716u);
  double worst_model = 0, worst_erf = 0;
  for (int i = -6000; i <= 6000; i++) {
    float v = float(i) / 1000.0f;
    float e = erf_approx(v).raw();
    CHECK_BITS(erf_approx(-v).raw(), v == 0 ? 0.0f : -e);  // odd
    worst_model = fmax(worst_model, fabs(e - erf_model(v)));
    worst_erf = fmax(worst_erf, fabs(e - erf(double(v))));
  }
  printf("erf_approx: within %.3g of its formula in double, %.3g of erf\n", worst_model, worst_erf);
  CHECK(worst_model < 6e-7);  // a few units of 2^-24 (a cubic term 0.000972 a^3 would add 4e-4)
  // Without the a^3 term the approximation stays within 8.2e-4 of erf (the textbook one with it is
  // within 5e-4): this bound is part of the tolerance of the blurred box below.
  CHECK(worst_erf < 8.2e-4);
  CHECK(worst_erf > 5e-4);
  CHECK_EQ(erf_approx(100.0f).bits(), check::bits(1.0f));
  CHECK_EQ(erf_approx(-100.0f).bits(), check::bits(-1.0f));
}

void half_width_at_row() {
  // A 100 x 60 box (half sizes 50, 30), radius 10: the straight side, the corner band, beyond it.
  CHECK_BITS(half_width(50, 30, 0, 10), 50.0f);
  CHECK_BITS(half_width(50, 30, -20, 10), 50.0f);  // the band starts at 20
  CHECK_BITS(half_width(50, 30, 26, 10), 40.0f + 8.0f);  // sqrt(100 - 36)
  CHECK_BITS(half_width(50, 30, 30, 10), 40.0f);
  CHECK_BITS(half_width(50, 30, 45, 10), 40.0f);  // beyond the circle
  CHECK_BITS(half_width(50, 30, 45, 0), 50.0f);
}

// Check values of a 100 x 100 box with square corners and sigma 2.
void blurred_check_values() {
  CHECK_BITS(blurred(0, 0, 50, 50, 2), 0.99863112f);  // the midpoint sum of the Gaussian, not 1
  CHECK_BITS(blurred(-30, 20, 50, 50, 2), 0.99863112f);
  CHECK_BITS(blurred(50, 0, 50, 50, 2), 0.49931556f);  // on the straight edge
  CHECK_BITS(blurred(49.5f, 0, 50, 50, 2), 0.59784317f);
  CHECK_BITS(blurred(50.5f, 0, 50, 50, 2), 0.400787979f);
  CHECK_BITS(blurred(-50, 0, 50, 50, 2), 0.49931556f);
  // Three sigma below or above the box the window is empty: exactly 0.
  CHECK_BITS(blurred(0, 56, 50, 50, 2), 0.0f);
  CHECK_BITS(blurred(0, -56, 50, 50, 2), 0.0f);
  CHECK_BITS(blurred(0, 1000, 50, 50, 2), 0.0f);
  // y = 55.99 is 55.9900017 in float32: the window [-6, -5.9900017] and its rows give
  // 2.23223888e-05. (The value 2.23266707e-05 belongs to the unrounded point 55.99; these are the
  // steps' own result, close to it.)
  CHECK_BITS(blurred(0, 55.99f, 50, 50, 2), 0x1.7681eep-16f);
  CHECK(fabs(blurred(0, 55.99f, 50, 50, 2) - 2.23266707e-05) < 1e-8);
  // No cut-off sideways: half a pixel inside the padded box (3 sigma + 1) the tail is still there.
  CHECK(blurred(56.5f, 0, 50, 50, 2) > 0.0f);
  // A zero half height has an empty window; a zero half width, equal left and right terms.
  CHECK_BITS(blurred(0, 0, 50, 0, 2), 0.0f);
  CHECK_BITS(blurred(0, 0, 0, 50, 2), 0.0f);
}

// Sample rows: with sigma 0.25 and y = 0.5625 the window is [-0.75, 0.75] and the rows lie at y - v =
// 1.125, 0.75, 0.375 and exactly 0. The last one uses the top corners. The half width at a row on
// the straight side is (half_w - r) + r, which differs from half_w for some radii by rounding: with
// half_w = 1.50000012 (odd last bit) and r = 2^-24, (half_w - r) rounds to 1.5 and adding r back keeps
// 1.5. So a radius 2^-24 at the corners the row uses changes its half width.
void sample_row_at_zero_uses_top_corners() {
  const float hw = F32::from_bits(0x3FC00001u).raw(), t = 0x1p-24f, x = hw;
  CHECK_BITS(half_width(hw, 2, 0, t), 1.5f);
  CHECK_BITS(half_width(hw, 2, 0, 0), hw);
  float bottom_only = blurred(x, 0.5625f, hw, 2, 0.25f, 0, 0, t, t);
  float all = blurred(x, 0.5625f, hw, 2, 0.25f, t, t, t, t);
  float none = blurred(x, 0.5625f, hw, 2, 0.25f, 0, 0, 0, 0);
  CHECK(bottom_only != all);   // the row at 0 took the top radius 0, not the bottom t
  CHECK(bottom_only != none);  // the rows below the centre took the bottom radius
  // The same with top and bottom swapped, seen from above (rows at -1.125 .. 0): all four rows are
  // at or above the centre and use the top corners.
  CHECK_BITS(blurred(x, -0.5625f, hw, 2, 0.25f, t, t, 0, 0), blurred(x, -0.5625f, hw, 2, 0.25f, t, t, t, t));
}

// The blurred coverage of a square-cornered box is separable: (erf terms across) times the Gaussian
// mass of [y - half_h, y + half_h] down. The four-point midpoint sum over the window clamped into
// [-3 sigma, 3 sigma] errs by at most 0.01178 (scanned over every window: the worst is a window from
// -3 sigma to about 1.2 sigma, at half height about 2.1 sigma) including the tails beyond 3 sigma;
// the erf approximation adds at most 8.2e-4 across (both factors are at most 1). The tolerance is
// their sum with float rounding: 0.0127.
void blurred_against_the_gaussian() {
  const double tolerance = 0.0127;
  double worst = 0, worst_sum = 0;
  const float sigmas[] = {0.3f, 1.0f, 2.0f, 5.5f, 24.0f};
  const float halves[] = {0.25f, 0.5f, 1.0f, 2.1f, 3.0f, 8.0f, 60.0f};
  for (float sigma : sigmas) {
    for (float hw : halves) {
      for (float hh : halves) {
        float hwp = hw * sigma, hhp = hh * sigma;
        for (int i = -20; i <= 20; i++) {
          for (int j = -20; j <= 20; j++) {
            float x = (hwp + 3.5f * sigma) * float(i) / 20.0f, y = (hhp + 3.5f * sigma) * float(j) / 20.0f;
            double s = sqrt(2.0) * sigma;
            double gx = 0.5 * (erf((x + hwp) / s) - erf((x - hwp) / s));
            double gy = 0.5 * (erf((y + hhp) / s) - erf((y - hhp) / s));
            double got = blurred(x, y, hwp, hhp, sigma);
            worst = fmax(worst, fabs(got - gx * gy));
            // The same four-point sum in double with the exact erf: only the erf error remains.
            double lo = fmin(fmax(-3.0 * sigma, y - hhp), y + hhp), hi = fmin(fmax(3.0 * sigma, y - hhp), y + hhp);
            double step = (hi - lo) / 4, sum = 0;
            for (int k = 0; k < 4; k++) {
              double v = lo + step * (k + 0.5);
              sum += gx * exp(-v * v / (2.0 * sigma * sigma)) / (sqrt(2 * M_PI) * sigma) * step;
            }
            worst_sum = fmax(worst_sum, fabs(got - sum));
          }
        }
      }
    }
  }
  printf("blurred box against the Gaussian: worst %.6f (tolerance %.4f), against the double sum %.6f\n", worst,
         tolerance, worst_sum);
  CHECK(worst <= tolerance);
  CHECK(worst > 0.011);  // the cases reach the sum's worst windows
  CHECK(worst_sum <= 8.3e-4);
}

void sharp_coverage() {
  // Square corners: exact pixel areas. Half sizes 10 x 5.
  CHECK_BITS(sharp(9.75f, 0, 10, 5, 0, 0, 0, 0), 0.75f);
  CHECK_BITS(sharp(9.75f, 4.75f, 10, 5, 0, 0, 0, 0), 0.5625f);
  CHECK_BITS(sharp(10.5f, 0, 10, 5, 0, 0, 0, 0), 0.0f);
  CHECK_BITS(sharp(0, 0, 0.25f, 5, 0, 0, 0, 0), 0.5f);  // a box narrower than the pixel
  CHECK_BITS(sharp(9.75f, 4.75f, 10, 5, 0, 0, -0.0f, 0), 0.5625f);  // -0.0 is square too
  // Rounded corners: the distance ramp, 0.5 - d.
  CHECK_BITS(sharp(9.75f, 0, 10, 5, 2, 2, 2, 2), 0.75f);
  // At (9.5, 4.5), 0.5 from both edges at the bottom-right corner of radius 2: qx = qy = 1.5, the
  // distance sqrt(4.5) - 2; the square corner would give the whole pixel.
  CHECK_BITS(sharp(9.5f, 4.5f, 10, 5, 0, 0, 2, 0), 0.5f - (sqrtf(4.5f) - 2.0f));
  CHECK_BITS(sharp(9.5f, 4.5f, 10, 5, 2, 2, 0, 2), 1.0f);
  // The quadrant: x = 0 is the left column and y = 0 the top row. On a box 0.5 wide the area at the
  // centre is 0.5, while the ramp with radius 0.25 gives 0.75.
  CHECK_BITS(sharp(0, 0, 0.25f, 1, 0, 0.25f, 0.25f, 0.25f), 0.5f);
  CHECK_BITS(sharp(0, 0, 0.25f, 1, 0.25f, 0, 0, 0), 0.75f);
  CHECK_BITS(sharp(0x1p-20f, 0, 0.25f, 1, 0, 0.25f, 0, 0), 0.75f - 0x1p-20f);  // x > 0: top-right
  CHECK_BITS(sharp(0, 0x1p-20f, 0.25f, 1, 0, 0, 0, 0.25f), 0.75f);   // y > 0: bottom-left
}

// A staged shadow record of kind `kind` with rect (x, y, w, h), colour 1 opaque white.
struct Shadow {
  Mem m;
  StagedRecord r;
  explicit Shadow(int kind, float x, float y, float w, float h) : m(hosted::fresh_memory()), r(m) {
    r.set(0, x).set(1, y).set(2, w).set(3, h).set(17, float(kind));
    for (int k = 8; k < 12; k++) r.set(k, 1.0f);
  }
  Shadow& set(int k, float v) {
    r.set(k, v);
    return *this;
  }
  // The factor at pixel centre (px, py), with the point relative to the box centre formed as the
  // renderer forms it.
  float at(float px, float py) const {
    F32 hw = record_field(m, 2) * 0.5f, hh = record_field(m, 3) * 0.5f;
    F32 x = F32(px) - (record_field(m, 0) + hw), y = F32(py) - (record_field(m, 1) + hh);
    int64_t kind = int64_t(record_field(m, 17).raw());
    return box_shadow_intensity(m, kind, px, py, x, y, hw, hh).raw();
  }
  float box(float px, float py) const {
    F32 hw = record_field(m, 2) * 0.5f, hh = record_field(m, 3) * 0.5f;
    F32 x = F32(px) - (record_field(m, 0) + hw), y = F32(py) - (record_field(m, 1) + hh);
    return record_box_coverage(m, x, y, hw, hh).raw();
  }
};

void box_shadow_factor() {
  // A 100 x 100 shadow at (10, 20), sigma 2: the check values at the box's centre and right edge.
  Shadow s(1, 10, 20, 100, 100);
  s.set(18, 2);
  CHECK_BITS(s.at(60, 70), 0.99863112f);
  CHECK_BITS(s.at(110, 70), 0.49931556f);
  CHECK_BITS(s.at(109.5f, 70), 0.59784317f);
  CHECK_BITS(s.at(60, 126), 0.0f);
  // Field 18 = 0 blurs with sigma 0.01 (0.00999999978), a hard edge; the padded box grows by 1.
  Shadow h(1, 10, 20, 100, 100);
  CHECK_EQ(check::bits(0.00999999978f), 0x3C23D70Au);
  CHECK_BITS(h.at(60, 70), blurred(0, 0, 50, 50, 0.00999999978f));
  CHECK(fabs(h.at(60, 70) - 0.998631) < 1e-6);
  CHECK_BITS(h.at(110.5f, 70), 0.0f);
  CHECK(fabs(h.at(109.5f, 70) - 0.998631) < 1e-6);
  RecordFields f;
  load_record_fields(h.m, f);
  RecordBox b = padded_record_box(f, 1);
  CHECK_BITS(b.x0.raw(), 9.0f);
  CHECK_BITS(b.y1.raw(), 121.0f);
  h.set(18, 0.001f);  // below the minimum as well
  CHECK_BITS(h.at(109.5f, 70), blurred(49.5f, 0, 50, 50, 0.00999999978f));
  // Radii: absolute values limited to the smaller half size (a 100 x 40 box: 20).
  Shadow r(1, 0, 0, 100, 40);
  r.set(18, 3).set(4, -1000).set(5, 7).set(6, -7).set(7, 0);
  const float hw = 50, hh = 20;
  for (float py : {1.5f, 3.5f, 38.5f}) {
    for (float px : {1.5f, 4.5f, 98.5f, 95.5f}) {
      float x = px - 50, y = py - 20;
      CHECK_BITS(r.at(px, py), blurred(x, y, hw, hh, 3, 20, 7, 7, 0));
    }
  }
}

void box_shadow_cutout() {
  // A 100 x 100 shadow at (0, 0), sigma 2, radius field 4 = -10 and fields 5, 6 others; a 60 x 60
  // cut-out at (20, 20) with field 7 = 0 (square corners).
  Shadow s(1, 0, 0, 100, 100);
  s.set(18, 2).set(4, -10).set(5, 30).set(6, 3).set(7, 0).set(20, 20).set(21, 20).set(22, 60).set(23, 60);
  CHECK_BITS(s.at(50.5f, 50.5f), 0.0f);
  CHECK_BITS(s.at(21, 50.5f), 0.0f);  // 1 inside the cut-out's left edge
  CHECK_BITS(s.at(20.5f, 50.5f), 0.0f);  // 0.5 inside: the ramp's foot
  CHECK_BITS(s.at(20, 50.5f), 0.49931556f);  // on the edge: half the shadow
  CHECK_BITS(s.at(19.5f, 50.5f), 0.99863112f);
  // All four shadow corners take |field 4| = 10, whatever fields 5..7 hold.
  for (float p : {1.5f, 3.5f, 96.5f}) {
    CHECK_BITS(s.at(p, 1.5f), blurred(p - 50, -48.5f, 50, 50, 2, 10, 10, 10, 10));
    CHECK_BITS(s.at(96.5f, p), blurred(46.5f, p - 50, 50, 50, 2, 10, 10, 10, 10));
  }
  CHECK(s.at(96.5f, 96.5f) != blurred(46.5f, 46.5f, 50, 50, 2, 10, 10, 3, 10));
  // Field 7 as stored rounds the cut-out's corners (and does not round the shadow's): with radius 20
  // the pixel 1.5 inside the cut-out's corner lies outside the rounded cut-out and keeps the shadow.
  CHECK_BITS(s.at(21.5f, 21.5f), 0.0f);
  s.set(7, 20);
  CHECK_BITS(s.at(21.5f, 21.5f), 0.99863112f);
  CHECK_BITS(s.at(50.5f, 50.5f), 0.0f);
  CHECK_BITS(s.at(1.5f, 1.5f), blurred(-48.5f, -48.5f, 50, 50, 2, 10, 10, 10, 10));
  // A negative field 7 is a continuous-curvature corner of the cut-out.
  s.set(7, -20);
  F32 d = distance(-28.5f, -28.5f, 30, 30, -20, -20, -20, -20);
  CHECK_BITS(s.at(21.5f, 21.5f), (F32(0.99863112f) * clamp_unit(0.5f + d)).raw());
  CHECK(s.at(21.5f, 21.5f) > 0.0f);
}

void inset_shadow_factor() {
  // A 40 x 40 box at (0, 0) (half sizes 20), spread 4: the inner shape has half sizes 16.
  Shadow s(3, 0, 0, 40, 40);
  s.set(16, 4).set(18, 0);
  // Sharp path, square corners: 0.25 inside a straight edge the inner coverage is 0.75, at a corner
  // 0.5625.
  CHECK_BITS(s.at(4.25f, 20), 0.25f);
  CHECK_BITS(s.at(4.25f, 4.25f), 1.0f - 0.5625f);
  CHECK_BITS(s.at(20, 20), 0.0f);
  CHECK_BITS(s.at(3.5f, 20), 1.0f);
  // The offset moves the inner shape (fields 20, 21 from the box centre).
  s.set(20, 2).set(21, -3);
  CHECK_BITS(s.at(6.25f, 20 - 3), 0.25f);
  CHECK_BITS(s.at(6.25f, 1.25f), 1.0f - 0.5625f);
  s.set(20, 0).set(21, 0);
  // The threshold: 0.29999998 is sharp, 0.300000012 blurred with that sigma.
  CHECK_EQ(check::bits(0.300000012f), 0x3E99999Au);
  s.set(18, 0.29999998f);
  CHECK_BITS(s.at(4.25f, 20), 0.25f);
  s.set(18, 0.300000012f);
  CHECK_BITS(s.at(4.25f, 20), 1.0f - blurred(-15.75f, 0, 16, 16, 0.300000012f));
  CHECK(s.at(4.25f, 20) != 0.25f);
  // Blurred path: radii |field k| - spread limited to the inner half sizes.
  s.set(18, 2).set(4, -10).set(5, 3).set(6, 100).set(7, 0);
  for (float p : {4.5f, 6.5f, 33.5f}) {
    CHECK_BITS(s.at(p, 5.5f), 1.0f - blurred(p - 20, -14.5f, 16, 16, 2, 6, 0, 16, 0));
    CHECK_BITS(s.at(5.5f, p), 1.0f - blurred(-14.5f, p - 20, 16, 16, 2, 6, 0, 16, 0));
  }
  // Sharp path radii: shrunk toward zero by the spread, sign kept; a zero radius stays square.
  s.set(18, 0).set(4, -10).set(5, 3).set(6, 6).set(7, 0);
  F32 d = distance(-14.5f, -14.5f, 16, 16, -6, 0, 2, 0);
  CHECK_BITS(s.at(5.5f, 5.5f), (1.0f - clamp_unit(clamp_unit(0.5f - d))).raw());
  CHECK_BITS(s.at(35.75f, 4.25f), 1.0f - 0.5625f);  // top-right: 3 shrinks to 0, a square corner
  // The box's own coverage uses the radii as stored.
  CHECK_BITS(s.box(0.25f, 20), 0.75f);
  F32 db = distance(-19.25f, -19.25f, 20, 20, -10, 3, 6, 0);
  CHECK_BITS(s.box(0.75f, 0.75f), clamp_unit(0.5f - db).raw());
  CHECK_BITS(s.box(0.25f, 39.75f), 0.5625f);  // bottom-left radius 0: the exact area
}

void inset_shadow_spread() {
  // Spread at or beyond the half size: no inner shape. Blurred: coverage 0, factor 1 everywhere.
  for (float spread : {20.0f, 25.0f}) {
    Shadow s(3, 0, 0, 40, 60);
    s.set(16, spread).set(18, 2);
    CHECK_BITS(s.at(20, 30), 1.0f);
    CHECK_BITS(s.at(20.5f, 30.5f), 1.0f);
    CHECK_BITS(s.at(1.5f, 1.5f), 1.0f);
    s.set(18, 0);  // sharp, square corners: the exact area of a zero-width box is 0
    CHECK_BITS(s.at(20, 30), 1.0f);
    CHECK_BITS(s.at(20.5f, 30.5f), 1.0f);
  }
  // Sharp with non-zero radii: the zero-width inner shape still ramps within half a pixel of it. With
  // spread 20 the inner box is 0 x 10 (half sizes), the radius 25 - 20 = 5 limited to 0; the distance
  // is that to the segment x = 0, |y| <= 10.
  Shadow s(3, 0, 0, 40, 60);
  s.set(16, 20).set(18, 0).set(4, 25).set(5, 25).set(6, 25).set(7, 25);
  CHECK_BITS(s.at(20, 30), 0.5f);
  CHECK_BITS(s.at(20.25f, 30), 0.75f);
  CHECK_BITS(s.at(20.5f, 30), 1.0f);
  CHECK_BITS(s.at(20, 45), 1.0f);  // beyond the segment's end by 5
  // A negative spread enlarges the inner shape: half sizes 23, a zero radius square, others grown.
  Shadow n(3, 0, 0, 40, 40);
  n.set(16, -3).set(18, 0).set(4, 0).set(5, 2);
  CHECK_BITS(n.at(-2.75f, 20), 0.25f);  // 0.25 inside the inner left edge at x = -3
  CHECK_BITS(n.at(-2.75f, -2.75f), 1.0f - 0.5625f);
  // Top-right radius 2 grows to 5: 0.5 inside both edges at the corner the ramp gives 0 coverage.
  F32 d = distance(22.5f, -22.5f, 23, 23, 0, 5, 0, 0);
  CHECK(d > 0.5f);
  CHECK_BITS(n.at(42.5f, -2.5f), 1.0f);
  CHECK(n.at(42.5f, -2.5f) != 1.0f - clamp_unit(0.5f - distance(22.5f, -22.5f, 23, 23, 0, 2, 0, 0)).raw());
  n.set(18, 2);  // blurred: 23 x 23 with radius |2| + 3 = 5
  CHECK_BITS(n.at(20, 20), 1.0f - blurred(0, 0, 23, 23, 2, 3, 5, 3, 3));
}

}  // namespace

int main() {
  erf_values();
  half_width_at_row();
  blurred_check_values();
  sample_row_at_zero_uses_top_corners();
  blurred_against_the_gaussian();
  sharp_coverage();
  box_shadow_factor();
  box_shadow_cutout();
  inset_shadow_factor();
  inset_shadow_spread();
  return check::summary();
}
