// The boxes of shadow records in their row loops: the blurred rounded box (kinds 1 and 3) and the
// sharp box coverage (kind 3), with everything that depends only on the record formed once and
// everything that depends only on the row (the sample window, the sample rows' half widths, their
// Gaussian weights; the corner radius of each side) once per row. Only the terms that depend on x
// stay per pixel, each operation as the per-pixel path orders it.
#pragma once
#include <stdint.h>
#include "shapes/box_shadow_pixel.h"
#include "support/box_distance.h"
#include "support/exp_nonpositive.h"
#include "support/numeric.h"

// erf_approx without its test for zero: at v = +-0 its steps give p = 1, e = 1 - 1 = +0 and the sign
// test (v < 0 is false for -0.0) keeps +0, which is what the test returns; a NaN passes as the NaN.
__attribute__((always_inline)) inline F32 erf_approx_steps(F32 v) {
  using namespace shadow_constants;
  F32 a = abs_f32(v);
  F32 s = a * a;
  F32 p = 1.0f + ((A1 + ((A2 + A4 * s) * a)) * a);
  F32 q = p * p;
  F32 e = 1.0f - (1.0f / (q * q));
  return v < 0.0f ? -e : e;
}

// One row of a blurred box: the sample spacing and, per sample row, the half widths of its right and
// left sides and its Gaussian weight. An empty row (a window of zero height) has coverage 0
// everywhere; so do the formulas with step = 0 and every weight 0, which it holds.
struct BlurredRow {
  F32 step;
  F32 tR[4], tL[4], g[4];
  F32 interior;  // the coverage where every left term is 1 and every right term 0
  bool empty;
  // Every sample row has the same right half width (its right terms are then equal at any x), and
  // the same left one: rows along the straight sides.
  bool right_shared, left_shared;
};

struct BlurredBox {
  F32 half_w, half_h, w, k, n, den;
  F32 r_tl, r_tr, r_br, r_bl;

  void prepare(F32 hw, F32 hh, F32 sigma, F32 tl, F32 tr, F32 br, F32 bl) {
    using namespace shadow_constants;
    half_w = hw, half_h = hh;
    r_tl = tl, r_tr = tr, r_br = br, r_bl = bl;
    w = 3.0f * sigma;
    k = sqrt_f32(0.5f) / sigma;
    n = sqrt_f32(2.0f * PI) * sigma;
    den = (2.0f * sigma) * sigma;
  }

  // The row at height y from the box centre.
  BlurredRow row(F32 y) const {
    BlurredRow r;
    F32 lo = min_f32(max_f32(-w, y - half_h), y + half_h);
    F32 hi = min_f32(max_f32(w, y - half_h), y + half_h);
    r.step = (hi - lo) / 4.0f;
    r.empty = r.step == 0.0f;
    F32 v = lo + r.step * 0.5f;
    for (int64_t i = 0; i < 4; i++) {
      F32 yr = y - v;
      F32 left = r_tl, right = r_tr;
      if (yr > 0.0f) left = r_bl, right = r_br;
      r.tR[i] = rounded_box_half_width_at_row(half_w, half_h, yr, right);
      r.tL[i] = rounded_box_half_width_at_row(half_w, half_h, yr, left);
      r.g[i] = r.empty ? F32(0.0f) : exp_nonpositive((-(v * v)) / den) / n;
      v = v + r.step;
    }
    r.right_shared = r.tR[1] == r.tR[0] && r.tR[2] == r.tR[0] && r.tR[3] == r.tR[0];
    r.left_shared = r.tL[1] == r.tL[0] && r.tL[2] == r.tL[0] && r.tL[3] == r.tL[0];
    // Every left term 1 and every right term 0: the sum of the weights, as the coverages form it.
    r.interior = 0.0f;
    for (int64_t i = 0; i < 4; i++) r.interior = r.interior + (((F32(1.0f) - F32(0.0f)) * r.g[i]) * r.step);
    return r;
  }

  // The right term of sample i at x, and the left one.
  __attribute__((always_inline)) F32 right_term(const BlurredRow& r, int64_t i, F32 x) const {
    return 0.5f + 0.5f * erf_approx_steps((x - r.tR[i]) * k);
  }
  __attribute__((always_inline)) F32 left_term(const BlurredRow& r, int64_t i, F32 x) const {
    return 0.5f + 0.5f * erf_approx_steps((x + r.tL[i]) * k);
  }

  // The coverages at the points x[0..N) of row r. LeftFull: every left term is known to be 1 there;
  // RightEmpty: every right term is known to be 0 (the terms that are not computed take those
  // values); Shared: the row's half widths that are used are the same for all its sample rows, so
  // each side's term is formed once per point. The points go through each sample row together, so
  // that their independent steps overlap (and vectorise); each point's sum keeps the samples' order.
  template <bool LeftFull, bool RightEmpty, bool Shared, int64_t N>
  __attribute__((always_inline)) void coverages(const BlurredRow& r, const F32 (&x)[N], F32 (&out)[N]) const {
    F32 acc[N], pR0[N], pL0[N];
    for (int64_t k = 0; k < N; k++) {
      acc[k] = 0.0f;
      pR0[k] = Shared && !RightEmpty ? right_term(r, 0, x[k]) : F32(0.0f);
      pL0[k] = Shared && !LeftFull ? left_term(r, 0, x[k]) : F32(1.0f);
    }
    for (int64_t i = 0; i < 4; i++) {
      for (int64_t k = 0; k < N; k++) {
        F32 pR = RightEmpty || Shared ? pR0[k] : right_term(r, i, x[k]);
        F32 pL = LeftFull || Shared ? pL0[k] : left_term(r, i, x[k]);
        acc[k] = acc[k] + (((pL - pR) * r.g[i]) * r.step);
      }
    }
    for (int64_t k = 0; k < N; k++) out[k] = acc[k];
  }

  // Whether every right term is 0 at x: true up to some x and false from there on (each term is a
  // non-decreasing function of x: the argument grows with x and erf_approx_steps with it, every
  // rounding being monotone). An empty row counts as known everywhere.
  bool right_empty(const BlurredRow& r, F32 x) const {
    if (r.empty) return true;
    for (int64_t i = 0; i < 4; i++)
      if (right_term(r, i, x) != 0.0f) return false;
    return true;
  }
  // Whether every left term is 1 at x: false up to some x and true from there on.
  bool left_full(const BlurredRow& r, F32 x) const {
    if (r.empty) return true;
    for (int64_t i = 0; i < 4; i++)
      if (left_term(r, i, x) != 1.0f) return false;
    return true;
  }
};

// One row of a sharp box: y, the corner radius of its left and right halves, and the exact-area
// factor of the row (used where the side's corner is square).
struct SharpRow {
  F32 y, r_left, r_right, cy;
};

struct SharpBox {
  F32 half_w, half_h;
  F32 r_tl, r_tr, r_br, r_bl;

  void prepare(F32 hw, F32 hh, F32 tl, F32 tr, F32 br, F32 bl) {
    half_w = hw, half_h = hh;
    r_tl = tl, r_tr = tr, r_br = br, r_bl = bl;
  }

  SharpRow row(F32 y) const {
    SharpRow r;
    r.y = y;
    // pick_corner_radius with x <= 0 (the left half) and x > 0.
    r.r_left = pick_corner_radius(0.0f, y, r_tl, r_tr, r_br, r_bl);
    r.r_right = pick_corner_radius(1.0f, y, r_tl, r_tr, r_br, r_bl);
    r.cy = clamp_unit(min_f32(half_h, y + 0.5f) - max_f32(-half_h, y - 0.5f));
    return r;
  }

  // The coverage at x in row r, on a side whose corner radius is rad: Square when rad == 0 (the exact
  // area), else the distance ramp (the distance picks rad whatever the quadrant).
  template <bool Square>
  __attribute__((always_inline)) F32 coverage(const SharpRow& r, F32 rad, F32 x) const {
    if (Square) return clamp_unit(min_f32(half_w, x + 0.5f) - max_f32(-half_w, x - 0.5f)) * r.cy;
    return clamp_unit(0.5f - rounded_box_distance(x, r.y, half_w, half_h, rad, rad, rad, rad));
  }
};
