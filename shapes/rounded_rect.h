// Rounded rectangle (kind 0) and vertical-gradient rectangle (kind 4): fill and border coverage of a
// pixel, the colours mixed per channel. Everything that depends only on the record is prepared once
// in RoundedRectShader, everything that depends only on the row once per row (RectRow); the per-pixel
// part follows the shader's steps in order.
#pragma once
#include "shapes/record_fields.h"
#include "support/box_distance.h"

// Signed distance to the record's rounded rect (radii fields 4..7), point relative to its centre.
inline F32 record_rect_distance(const RecordFields& f, F32 x, F32 y, F32 half_w, F32 half_h, F32 slant) {
  return slanted_box_distance(x, y, half_w, half_h, f.f[4], f.f[5], f.f[6], f.f[7], slant);
}

// Signed distance to the inner edge of a border with per-side widths (fields 20..23: top, right,
// bottom, left).
inline F32 border_inner_distance(const RecordFields& f, F32 x, F32 y, F32 half_w, F32 half_h) {
  const F32 half = 0.5f;
  F32 T = f.f[20], R = f.f[21], B = f.f[22], L = f.f[23];
  F32 xi = x - ((L - R) * half);
  F32 yi = y - ((T - B) * half);
  F32 hwi = max_f32(half_w - ((R + L) * half), 0.0f);
  F32 hhi = max_f32(half_h - ((T + B) * half), 0.0f);
  F32 tl = shrink_toward_zero(f.f[4], max_f32(T, L));
  F32 tr = shrink_toward_zero(f.f[5], max_f32(T, R));
  F32 br = shrink_toward_zero(f.f[6], max_f32(B, R));
  F32 bl = shrink_toward_zero(f.f[7], max_f32(B, L));
  return rounded_box_distance(xi, yi, hwi, hhi, tl, tr, br, bl);
}

// Fill and border coverage of one pixel.
struct RectCoverage {
  F32 fill, border;
};

// The values of one row of a record: the gradient position t (-1 for kind 0), the border's share k of
// the fill and the fill's pull-in, the colours mixed by the coverages (for kind 4 interpolated at t),
// and the channels of an interior pixel (fill 1, border 0) before the clip coverage.
struct RectRow {
  F32 t, k, pull;
  F32 fill_color[4], border_color[4];
  F32 interior[4];
};

struct RoundedRectShader {
  RecordFields f;
  int64_t kind;  // 0 or 4
  F32 s;         // the edge ramp's width
  F32 slant;
  bool slanted;
  bool per_side;
  bool rounded_or_slanted;
  bool mixes_border;  // the channels mix border and fill colour (kind 0, kind 4 with a border)
  bool unit_ramp;     // s == 1 (softness up to 0.5)
  F32 k, pull;        // kind 0: the row values k and pull of every row

  void prepare(int64_t record_kind) {
    kind = record_kind;
    s = max_f32(0.5f, f.f[18]) * 2.0f;
    slanted = kind == 0 && f.f[22] == 0.0f && f.f[23] < 0.0f;
    slant = slanted ? f.f[20] : F32(0.0f);
    per_side = kind == 0 && !slanted && f.f[22] >= 0.0f &&
               (f.f[20] != 0.0f || f.f[21] != 0.0f || f.f[22] != 0.0f || f.f[23] != 0.0f);
    rounded_or_slanted = slanted || f.f[4] != 0.0f || f.f[5] != 0.0f || f.f[6] != 0.0f || f.f[7] != 0.0f;
    mixes_border = kind == 0 || f.f[16] > 0.0f;
    unit_ramp = s == 1.0f;
    k = border_share(f.f[15]);
    pull = pull_in(k);
  }

  // The share of the fill that a border of alpha a_b hides.
  F32 border_share(F32 a_b) const {
    const F32 scale_floor = 1.0f / 1000000.0f;
    return clamp_unit(a_b / min_f32(1.0f, max_f32(f.f[19], scale_floor)));
  }

  // A practically opaque border over a rounded or slanted outline pulls the fill's edge in by half
  // its width.
  F32 pull_in(F32 share) const {
    const F32 half = 0.5f;
    const F32 opaque = 999.0f / 1000.0f;
    if (!per_side && share > opaque && rounded_or_slanted) return f.f[16] * half;
    return 0.0f;
  }

  // Channel i mixed from the row's colours by the two coverages.
  F32 mix(const RectRow& r, int64_t i, F32 border_cov, F32 fill_cov) const {
    if (mixes_border) return (r.border_color[i] * border_cov) + (r.fill_color[i] * fill_cov);
    return r.fill_color[i] * fill_cov;
  }

  // The row of pixel centre y py (frame coordinates).
  RectRow row(F32 py) const {
    RectRow r;
    r.t = -1.0f;
    r.k = k;
    r.pull = pull;
    for (int64_t i = 0; i < 4; i++) {
      r.fill_color[i] = f.f[8 + i];
      r.border_color[i] = f.f[12 + i];
    }
    if (kind == 4) {
      F32 t = clamp_unit((py - f.f[1]) / max_f32(f.f[3], 1.0f));
      r.t = t;
      if (f.f[16] > 0.0f) {
        // The border runs from colour 2 to colour 3, and its alpha (which sets k) with it.
        for (int64_t i = 0; i < 4; i++) r.border_color[i] = lerp_f32(f.f[12 + i], f.f[20 + i], t);
        r.k = border_share(lerp_f32(f.f[15], f.f[23], t));
        r.pull = pull_in(r.k);
      } else {
        for (int64_t i = 0; i < 4; i++) r.fill_color[i] = lerp_f32(f.f[8 + i], f.f[20 + i], t);
      }
    }
    for (int64_t i = 0; i < 4; i++) r.interior[i] = mix(r, i, 0.0f, 1.0f);
    return r;
  }

  // v / s; UnitRamp when s is 1, where the quotient is v itself (division by 1 is exact).
  template <bool UnitRamp>
  F32 over_ramp(F32 v) const {
    return UnitRamp ? v : v / s;
  }

  // Fill and border coverage at the point (x, y), relative to the rect centre, in row r. UnitRamp must
  // be unit_ramp (pixel loops choose the variant once per record). An unslanted record's distance is the
  // rounded box distance, which the slanted one gives for slant 0.
  template <bool UnitRamp>
  __attribute__((always_inline)) RectCoverage coverage(const RectRow& r, F32 x, F32 y, F32 half_w, F32 half_h) const {
    const F32 half = 0.5f;
    F32 w_b = f.f[16];
    F32 d = slanted ? record_rect_distance(f, x, y, half_w, half_h, slant)
                    : rounded_box_distance(x, y, half_w, half_h, f.f[4], f.f[5], f.f[6], f.f[7]);
    F32 fill = clamp_unit(half - over_ramp<UnitRamp>(d));
    F32 border = 0.0f;
    if (w_b > 0.0f) {
      F32 inner = per_side ? border_inner_distance(f, x, y, half_w, half_h) : d + w_b;
      border = max_f32(fill - clamp_unit(half - over_ramp<UnitRamp>(inner)), 0.0f);
      fill = clamp_unit(half - over_ramp<UnitRamp>(d + r.pull)) * (1.0f - (r.k * border));
    }
    return RectCoverage{fill, border};
  }

  RectCoverage coverage(const RectRow& r, F32 x, F32 y, F32 half_w, F32 half_h) const {
    return unit_ramp ? coverage<true>(r, x, y, half_w, half_h) : coverage<false>(r, x, y, half_w, half_h);
  }

  // The shaded sample, every channel times the clip coverage.
  Rgba sample(const RectRow& r, RectCoverage c, F32 clip) const {
    return Rgba{mix(r, 0, c.border, c.fill) * clip, mix(r, 1, c.border, c.fill) * clip,
                mix(r, 2, c.border, c.fill) * clip, mix(r, 3, c.border, c.fill) * clip};
  }

  // An interior pixel, whose fill coverage is 1 and border coverage 0, gives r.interior times the clip.
  static bool is_interior(RectCoverage c) { return c.fill == 1.0f && c.border == 0.0f; }

  // Whether interior pixels form one run per row that a search can find. Unslanted, without per-side
  // widths, the distance is a non-decreasing function of |x| on each side of x = 0 (where the corner
  // changes) as long as that side's corner is circular (radius >= 0, -0.0 included): |x| gives qx and
  // the distance grows with qx through max, min, the square root and the sums, each monotone. The
  // interior test is monotone in the distance too: with a border it holds exactly when
  // clamp_unit(0.5 - (d + w_b) / s) is 1 (then d and d + pull give fill 1 and border 0; otherwise the
  // border or the fill falls short), without one when clamp_unit(0.5 - d / s) is 1. So on each side
  // the interior pixels are those nearest x = 0.
  bool has_interior_runs() const { return !slanted && !per_side; }
  // For one side of a row (y relative to the centre; right: x > 0): its corner is circular.
  bool side_is_monotone(F32 y, bool right) const {
    F32 r = pick_corner_radius(right ? F32(1.0f) : F32(0.0f), y, f.f[4], f.f[5], f.f[6], f.f[7]);
    return !(r < 0.0f);
  }

  // The sample at pixel centre (px, py), with (x, y) relative to the rect centre.
  Rgba shade(F32 py, F32 x, F32 y, F32 half_w, F32 half_h, F32 clip) const {
    RectRow r = row(py);
    return sample(r, coverage(r, x, y, half_w, half_h), clip);
  }
};
