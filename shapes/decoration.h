// Border decorations (kind 10) for the row loops: what depends only on the record prepared once (the
// dash path's radii, straight lengths, part ends and total, the stretched dash pattern, the wave's
// constants), what depends only on the row once per row; the per-pixel part keeps every operation of
// the per-pixel path (shapes/decoration_pixel.cpp) in its order.
#pragma once
#include <stdint.h>
#include "shapes/record_fields.h"
#include "support/atan2.h"
#include "support/box_distance.h"
#include "support/numeric.h"
#include "support/sin_cos.h"

// The dash pattern (dash field 20, gap field 21, offset field 22) stretched over a closed path.
struct DashPattern {
  F32 period, hd, offset;  // the stretched period, half the stretched dash, field 22 times the stretch

  void prepare(const RecordFields& f, F32 total) {
    const F32 half = 1.0f / 2.0f;
    const F32 min_total = 1.0f / 1000.0f;
    F32 p = f.f[20] + f.f[21];
    F32 n = max_f32(floor_f32(total / p + half), 1.0f);
    F32 scale = max_f32(total, min_total) / (n * p);
    period = p * scale;
    hd = (f.f[20] * scale) * half;
    offset = f.f[22] * scale;
  }

  // Coverage of arc position s; 0 where it is not a number (a stretch factor of 0).
  F32 coverage(F32 s) const {
    const F32 half = 0.5f;
    F32 u = (s + offset) - hd;
    F32 r = u - period * floor_f32(u / period + half);
    F32 c = clamp_unit((hd - abs_f32(r)) + half);
    return c.is_nan() ? F32(0.0f) : c;
  }
};

// The values of one row of the dash path, y relative to the rect's top-left corner.
struct BorderPathRow {
  bool bottom;           // the row lies in the bottom half: the bottom corners apply
  F32 y;
  F32 s_left, s_right;   // the positions on the left and right edges
  F32 dy_left, dy_right; // y from the arc centres of the row's left and right corners
  F32 edge_y;            // y (top half) or h - y (bottom half), against x or w - x
};

// The stroke's centre line: the rect inset by half the stroke, circular corners, run clockwise from
// the left end of the top edge.
struct BorderPath {
  F32 w, h, hs, mid_x, mid_y;
  F32 r_tl, r_tr, r_br, r_bl;  // centre-line radii
  F32 e_top, e_tr, e_right, e_br, e_bottom, e_bl, e_left, total;
  F32 c_tl, c_tr, c_br, c_bl;  // radius plus half the stroke
  F32 ax_tr, ax_br, ay_br, ay_bl;
  F32 bottom_start, left_start;  // s_bottom + x and s_left + y

  void prepare(const RecordFields& f) {
    const F32 half = 1.0f / 2.0f;
    const F32 quarter_turn = F32::from_bits(0x3FC90FDBu);  // pi / 2
    w = f.f[2], h = f.f[3];
    F32 stroke = f.f[16];
    hs = stroke * half;
    mid_x = w * half, mid_y = h * half;
    F32 mr = min_f32(w * half, h * half);
    r_tl = max_f32(min_f32(abs_f32(f.f[4]), mr) - hs, 0.0f);
    r_tr = max_f32(min_f32(abs_f32(f.f[5]), mr) - hs, 0.0f);
    r_br = max_f32(min_f32(abs_f32(f.f[6]), mr) - hs, 0.0f);
    r_bl = max_f32(min_f32(abs_f32(f.f[7]), mr) - hs, 0.0f);
    F32 top = max_f32(((w - stroke) - r_tl) - r_tr, 0.0f);
    F32 right = max_f32(((h - stroke) - r_tr) - r_br, 0.0f);
    F32 bottom = max_f32(((w - stroke) - r_br) - r_bl, 0.0f);
    F32 left = max_f32(((h - stroke) - r_bl) - r_tl, 0.0f);
    e_top = top;
    e_tr = e_top + r_tr * quarter_turn;
    e_right = e_tr + right;
    e_br = e_right + r_br * quarter_turn;
    e_bottom = e_br + bottom;
    e_bl = e_bottom + r_bl * quarter_turn;
    e_left = e_bl + left;
    total = e_left + r_tl * quarter_turn;
    c_tl = r_tl + hs, c_tr = r_tr + hs, c_br = r_br + hs, c_bl = r_bl + hs;
    ax_tr = w - c_tr, ax_br = w - c_br;
    ay_br = h - c_br, ay_bl = h - c_bl;
    bottom_start = (e_br + w) - c_br;
    left_start = (e_bl + h) - c_bl;
  }

  BorderPathRow row(F32 y) const {
    BorderPathRow r;
    r.bottom = y > mid_y;
    r.y = y;
    r.s_left = left_start - y;
    r.s_right = (e_tr + y) - c_tr;
    r.dy_left = r.bottom ? y - ay_bl : y - c_tl;
    r.dy_right = r.bottom ? y - ay_br : y - c_tr;
    r.edge_y = r.bottom ? h - y : y;
    return r;
  }

  // Whether x lies in the right half (the quadrant test, made once per column range).
  bool right_half(F32 x) const { return x > mid_x; }

  // The arc position of (x, row.y) in the quadrant of Right and of the row (Bottom == row.bottom).
  template <bool Right, bool Bottom>
  F32 position(const BorderPathRow& row, F32 x) const {
    if (Right && Bottom) {
      F32 dx = x - ax_br, dy = row.dy_right;
      if (dx > 0.0f && dy > 0.0f) return e_right + atan2_nonneg(dy, dx) * r_br;
      return (w - x) < row.edge_y ? row.s_right : bottom_start - x;
    }
    if (Right) {
      F32 dx = x - ax_tr, dy = row.dy_right;
      if (dx > 0.0f && dy < 0.0f) return e_top + atan2_nonneg(dx, -dy) * r_tr;
      return (w - x) < row.edge_y ? row.s_right : x - c_tl;
    }
    if (Bottom) {
      F32 dx = x - c_bl, dy = row.dy_left;
      if (dx < 0.0f && dy > 0.0f) return e_bottom + atan2_nonneg(-dx, dy) * r_bl;
      return x < row.edge_y ? row.s_left : bottom_start - x;
    }
    F32 dx = x - c_tl, dy = row.dy_left;
    if (dx < 0.0f && dy < 0.0f) return e_left + atan2_nonneg(-dy, -dx) * r_tl;
    return x < row.edge_y ? row.s_left : x - c_tl;
  }
};

// The rounded-box distance of one side of one row (x <= 0 the left, x > 0 the right corners), with
// the terms of the row's y formed once: for a circular corner the clamped radius, qy and oy * oy, for
// a continuous-curvature one its size and half_h - |y|.
struct RingSide {
  bool smooth;
  F32 rr, qy, oy2;
  F32 size, sy;
  F32 half_w;

  void prepare(const RecordFields& f, F32 y, bool right, F32 half_w_, F32 half_h) {
    half_w = half_w_;
    F32 r = pick_corner_radius(right ? F32(1.0f) : F32(0.0f), y, f.f[4], f.f[5], f.f[6], f.f[7]);
    F32 m = min_f32(half_w, half_h);
    smooth = r < 0.0f;
    rr = qy = oy2 = size = sy = 0.0f;
    if (smooth) {
      size = min_f32(-r, m);
      sy = half_h - abs_f32(y);
    } else {
      rr = min_f32(r, m);
      qy = (abs_f32(y) - half_h) + rr;
      F32 oy = max_f32(qy, 0.0f);
      oy2 = oy * oy;
    }
  }

  // rounded_box_distance(x, y, ...) for an x on this side.
  __attribute__((always_inline)) F32 distance(F32 x) const {
    if (smooth) return smooth_corner_distance(half_w - abs_f32(x), sy, size);
    F32 qx = (abs_f32(x) - half_w) + rr;
    F32 inside = min_f32(max_f32(qx, qy), 0.0f);
    F32 ox = max_f32(qx, 0.0f);
    F32 outside = sqrt_f32(ox * ox + oy2);
    return (inside + outside) - rr;
  }
};

// The distance to the wave y = amplitude * sin(2 pi x / period), constants formed once.
struct SineWave {
  F32 P, A, hp, qp, neg_qp, k, e, b, neg_e, neg_b, ak;

  void prepare(F32 period, F32 amplitude) {
    const F32 two_pi = F32::from_bits(0x40C90FDBu);
    const F32 half_sqrt2 = F32::from_bits(0x3F3504F3u);
    P = period, A = amplitude;
    hp = P / 2.0f;
    qp = hp / 2.0f;
    neg_qp = -qp;
    k = two_pi / P;
    e = qp / 2.0f;
    b = A * half_sqrt2;
    neg_e = -e, neg_b = -b;
    ak = A * k;
  }

  // sine_wave_distance(x, y, P, A); neg_y is -y.
  __attribute__((always_inline)) F32 distance(F32 x, F32 y, F32 neg_y) const {
    F32 xr;
    bool mirrored;
    fold(x, xr, mirrored);
    F32 yr = mirrored ? neg_y : y;
    F32 t = 0.0f;
    F32 best = xr * xr + yr * yr;
    F32 d = (e - xr) * (e - xr) + (b - yr) * (b - yr);
    if (d < best) best = d, t = e;
    d = (qp - xr) * (qp - xr) + (A - yr) * (A - yr);
    if (d < best) best = d, t = qp;
    d = (neg_e - xr) * (neg_e - xr) + (neg_b - yr) * (neg_b - yr);
    if (d < best) best = d, t = neg_e;
    for (int64_t step = 0; step < 2; step++) {
      SinCos sc = sin_and_cos_f32(k * t);
      F32 f = A * sc.sin - yr;
      F32 g = ak * sc.cos;
      t = max_f32(neg_qp, min_f32(qp, t - ((t - xr) + f * g) / (1.0f + g * g)));
    }
    F32 f = A * sin_or_cos_f32(k * t, 0) - yr;
    return sqrt_f32((t - xr) * (t - xr) + f * f);
  }

  // The point's folded position: xr after the folds of distance(), and whether the second half period
  // mirrored y.
  void fold(F32 x, F32& xr, bool& mirrored) const {
    xr = x - P * floor_f32(x / P);
    mirrored = xr >= hp;
    if (mirrored) xr = xr - hp;
    if (xr > qp) xr = hp - xr;
  }

  // distance(x[l], y, neg_y) for N points of one row, evaluated side by side so that their long
  // chains of dependent operations overlap.
  template <int N>
  __attribute__((always_inline)) void distances(const F32* x, F32 y, F32 neg_y, F32* out) const {
    F32 xr[N], yr[N], t[N];
    for (int l = 0; l < N; l++) {
      bool mirrored;
      fold(x[l], xr[l], mirrored);
      yr[l] = mirrored ? neg_y : y;
      F32 v = xr[l], w = yr[l];
      F32 tt = 0.0f;
      F32 best = v * v + w * w;
      F32 d = (e - v) * (e - v) + (b - w) * (b - w);
      if (d < best) best = d, tt = e;
      d = (qp - v) * (qp - v) + (A - w) * (A - w);
      if (d < best) best = d, tt = qp;
      d = (neg_e - v) * (neg_e - v) + (neg_b - w) * (neg_b - w);
      if (d < best) best = d, tt = neg_e;
      t[l] = tt;
    }
    for (int64_t step = 0; step < 2; step++) {
      SinCos sc[N];
      for (int l = 0; l < N; l++) sc[l] = sin_and_cos_f32(k * t[l]);
      for (int l = 0; l < N; l++) {
        F32 f = A * sc[l].sin - yr[l];
        F32 g = ak * sc[l].cos;
        t[l] = max_f32(neg_qp, min_f32(qp, t[l] - ((t[l] - xr[l]) + f * g) / (1.0f + g * g)));
      }
    }
    F32 s[N];
    for (int l = 0; l < N; l++) s[l] = sin_or_cos_f32(k * t[l], 0);
    for (int l = 0; l < N; l++) {
      F32 f = A * s[l] - yr[l];
      out[l] = sqrt_f32((t[l] - xr[l]) * (t[l] - xr[l]) + f * f);
    }
  }
};
