// Rounded rectangle (kind 0) and vertical-gradient rectangle (kind 4): fill and border coverage of a
// pixel, the colours mixed per channel. Everything that depends only on the record is prepared once
// in RoundedRectShader; the per-pixel part follows the shader's steps in order.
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

struct RoundedRectShader {
  RecordFields f;
  int64_t kind;  // 0 or 4
  F32 s;         // the edge ramp's width
  F32 slant;
  bool slanted;
  bool per_side;
  bool rounded_or_slanted;

  void prepare(int64_t record_kind) {
    kind = record_kind;
    s = max_f32(0.5f, f.f[18]) * 2.0f;
    slanted = kind == 0 && f.f[22] == 0.0f && f.f[23] < 0.0f;
    slant = slanted ? f.f[20] : F32(0.0f);
    per_side = kind == 0 && !slanted && f.f[22] >= 0.0f &&
               (f.f[20] != 0.0f || f.f[21] != 0.0f || f.f[22] != 0.0f || f.f[23] != 0.0f);
    rounded_or_slanted = slanted || f.f[4] != 0.0f || f.f[5] != 0.0f || f.f[6] != 0.0f || f.f[7] != 0.0f;
  }

  F32 channel(int64_t i, F32 t, F32 border_cov, F32 fill_cov) const {
    F32 fill = f.f[8 + i];
    F32 border = f.f[12 + i];
    if (t < 0.0f) return (border * border_cov) + (fill * fill_cov);
    if (f.f[16] > 0.0f) return (lerp_f32(border, f.f[20 + i], t) * border_cov) + (fill * fill_cov);
    return lerp_f32(fill, f.f[20 + i], t) * fill_cov;
  }

  // The shaded sample, every channel times the clip coverage.
  Rgba shade(F32 py, F32 x, F32 y, F32 half_w, F32 half_h, F32 clip) const {
    const F32 half = 0.5f;
    F32 w_b = f.f[16];
    F32 t = -1.0f;
    if (kind == 4) t = clamp_unit((py - f.f[1]) / max_f32(f.f[3], 1.0f));
    F32 d = record_rect_distance(f, x, y, half_w, half_h, slant);
    F32 fill = clamp_unit(half - (d / s));
    F32 border = 0.0f;
    if (w_b > 0.0f) {
      F32 inner = per_side ? border_inner_distance(f, x, y, half_w, half_h) : d + w_b;
      border = max_f32(fill - clamp_unit(half - (inner / s)), 0.0f);
      F32 a_b = kind == 4 ? lerp_f32(f.f[15], f.f[23], t) : f.f[15];
      const F32 scale_floor = 1.0f / 1000000.0f;
      F32 k = clamp_unit(a_b / min_f32(1.0f, max_f32(f.f[19], scale_floor)));
      const F32 opaque = 999.0f / 1000.0f;
      F32 pull = 0.0f;
      if (!per_side && k > opaque && rounded_or_slanted) pull = w_b * half;
      fill = clamp_unit(half - ((d + pull) / s)) * (1.0f - (k * border));
    }
    return Rgba{channel(0, t, border, fill) * clip, channel(1, t, border, fill) * clip,
                channel(2, t, border, fill) * clip, channel(3, t, border, fill) * clip};
  }
};
