// Line coverage (kind 5) for the row loops: the segment's direction, length, unit vector, half width
// and fade formed once per record, the terms that depend on the pixel's y once per row; the per-pixel
// part keeps the order of every operation.
#pragma once
#include "shapes/record_fields.h"
#include "support/numeric.h"

// The terms of a row: qy = py - ay, and qy * uy, ux * qy (a segment) or qy * qy (a dot).
struct LineRow {
  F32 qy, qy_uy, ux_qy, qy_qy;
};

struct LineShader {
  F32 fade, w;
  bool round;
  bool degenerate;  // shorter than 1/10000: a dot around A with round caps, nothing with butt caps
  F32 ax, ay, ux, uy, len, half_len;

  void prepare(const RecordFields& f) {
    const F32 half = 1.0f / 2.0f;
    const F32 shortest = 1.0f / 10000.0f;
    fade = min_f32(f.f[16] * 2.0f, 1.0f);
    w = max_f32(f.f[16], half);
    round = f.f[18] > half;
    ax = f.f[4], ay = f.f[5];
    F32 dx = f.f[6] - ax;
    F32 dy = f.f[7] - ay;
    len = sqrt_f32((dx * dx) + (dy * dy));
    degenerate = len < shortest;
    ux = dx / len;
    uy = dy / len;
    half_len = len * half;
  }

  // Whether every pixel gets coverage 0: a butt line shorter than 1/10000, or a half width of 0 (fade
  // 0 times a finite ramp is 0).
  bool draws_nothing() const { return (degenerate && !round) || fade == 0.0f; }

  LineRow row(F32 py) const {
    F32 qy = py - ay;
    return LineRow{qy, qy * uy, ux * qy, qy * qy};
  }

  static F32 ramp(F32 d) { return clamp_unit(0.5f - d); }

  // The coverage at pixel centre x px of a row, for the shader's kind of line (Kind: 0 a dot, 1 a
  // segment with round caps, 2 one with butt caps).
  template <int Kind>
  F32 coverage(const LineRow& r, F32 px) const {
    F32 qx = px - ax;
    if (Kind == 0) return ramp(sqrt_f32((qx * qx) + r.qy_qy) - w) * fade;
    F32 t = (qx * ux) + r.qy_uy;
    if (Kind == 1) {
      F32 s = min_f32(len, max_f32(0.0f, t));
      F32 ex = qx - ux * s;
      F32 ey = r.qy - uy * s;
      return ramp(sqrt_f32((ex * ex) + (ey * ey)) - w) * fade;
    }
    F32 across = abs_f32(r.ux_qy - (uy * qx)) - w;
    F32 along = abs_f32(t - half_len) - half_len;
    F32 m1 = max_f32(along, 0.0f);
    F32 m2 = max_f32(across, 0.0f);
    F32 d = min_f32(max_f32(along, across), 0.0f) + sqrt_f32((m1 * m1) + (m2 * m2));
    return ramp(d) * fade;
  }
};
