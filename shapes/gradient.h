// Gradient fill (kind 11) for the row loops: the stops, the hard step, the slant and the edge ramp
// prepared once per record, the parameter's y term once per row (y * field 21 for a linear gradient,
// v * v for a radial one); the per-pixel part keeps the order of every operation.
#pragma once
#include "shapes/record_fields.h"
#include "shapes/rounded_rect.h"
#include "support/box_distance.h"

struct GradientShader {
  RecordFields f;
  bool radial;     // field 22 > 0
  bool slanted;    // a linear gradient with a slant other than 0
  bool hard;       // the stops make a hard step
  F32 slant, s0, s1, span;
  // t < start_cut and t >= end_cut leave the pixel untouched; NaN where the stop extends, which no
  // comparison passes (t itself is never NaN: its terms are finite or, radially, +infinity at most).
  F32 start_cut, end_cut;
  F32 ramp;  // the edge ramp's width

  void prepare() {
    const F32 half = 1.0f / 2.0f;
    const F32 marker = 3.0f * half;
    const F32 tolerance = 1.0f / 1000000.0f;
    const F32 none = F32::from_bits(F32::canonical_nan_bits);
    radial = f.f[22] > 0.0f;
    slant = radial ? F32(0.0f) : f.f[23];
    slanted = slant != 0.0f;
    s0 = f.f[16];
    s1 = f.f[19];
    start_cut = end_cut = none;
    if (s0 >= marker) start_cut = s0 = s0 - 2.0f;
    if (s1 >= marker) end_cut = s1 = s1 - 2.0f;
    hard = s1 <= s0 + tolerance;
    span = s1 - s0;
    ramp = max_f32(f.f[18], half) * 2.0f;
  }

  // The parameter's term of the row whose centre is py, y relative to the rect centre.
  F32 row_term(F32 py, F32 y) const {
    if (!radial) return y * f.f[21];
    F32 v = ((py - f.f[1]) - f.f[21]) / f.f[23];
    return v * v;
  }

  // The parameter t at pixel centre x px (x relative to the rect centre) of a row.
  template <bool Radial>
  F32 parameter(F32 row, F32 px, F32 x) const {
    const F32 half = 1.0f / 2.0f;
    if (!Radial) return half + ((x * f.f[20]) + row);
    F32 u = ((px - f.f[0]) - f.f[20]) / f.f[22];
    return sqrt_f32((u * u) + row);
  }

  // Whether t is drawn (not beyond a non-extending stop).
  bool drawn(F32 t) const { return !(t < start_cut) && !(t >= end_cut); }

  // The mix factor of a drawn t. Hard must be hard.
  template <bool Hard>
  F32 mix(F32 t) const {
    if (Hard) return t >= s0 ? F32(1.0f) : F32(0.0f);
    return clamp_unit((t - s0) / span);
  }

  // The edge coverage at (x, y), relative to the rect centre. An unslanted record's distance is the
  // rounded box distance, which the slanted one gives for slant 0.
  __attribute__((always_inline)) F32 coverage(F32 x, F32 y, F32 half_w, F32 half_h) const {
    const F32 half = 1.0f / 2.0f;
    F32 d = slanted ? record_rect_distance(f, x, y, half_w, half_h, slant)
                    : rounded_box_distance(x, y, half_w, half_h, f.f[4], f.f[5], f.f[6], f.f[7]);
    return clamp_unit(half - (d / ramp));
  }

  // Whether the pixels of coverage 1 form one run per side of the centre in each row: unslanted, the
  // distance is a non-decreasing function of |x| on each side whose corner is circular (see
  // RoundedRectShader::has_interior_runs), and the coverage a non-increasing function of the distance.
  bool has_interior_runs() const { return !slanted; }
  bool side_is_monotone(F32 y, bool right) const {
    F32 r = pick_corner_radius(right ? F32(1.0f) : F32(0.0f), y, f.f[4], f.f[5], f.f[6], f.f[7]);
    return !(r < 0.0f);
  }
  // Whether t is the same at every pixel of a row: a linear gradient without x rate (x * 0 is a zero,
  // and a zero plus the row term, then 0.5 plus that, give the same t for either zero).
  bool uniform_rows() const { return !radial && f.f[20] == 0.0f; }
};
