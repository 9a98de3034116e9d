/*
 * Works out how much of a pixel a border decoration covers, along two separate routes. From
 * dashed_border_fill, the pixel becomes an arc position on the stroke's centre line, is tested
 * against the dash pattern, multiplied by the ring's coverage and blended. From
 * decoration_line_coverage, only a coverage comes back, and the wavy style gets it through
 * sine_wave_distance. The routes read the same fields differently: field 20 is the dash length for
 * the border but the period for a line.
 */
#include "shapes/decoration_pixel.h"

#include "shapes/color_ramp.h"
#include "shapes/record_fields.h"
#include "shapes/rounded_rect.h"
#include "support/atan2.h"
#include "support/record_field.h"
#include "support/sin_cos.h"

F32 dash_coverage(Mem m, F32 s, F32 total) {
  const F32 half = 1.0f / 2.0f;
  const F32 min_total = 1.0f / 1000.0f;
  F32 p = record_field(m, 20) + record_field(m, 21);
  // Rounding to whole periods, at least one, makes the pattern meet itself where the path closes.
  // Dash 6, gap 3 and total 100 give 11 periods, each stretched from 9 to about 9.09.
  F32 n = max_f32(floor_f32(total / p + half), 1.0f);
  F32 scale = max_f32(total, min_total) / (n * p);
  F32 period = p * scale;
  F32 hd = (record_field(m, 20) * scale) * half;
  F32 u = (s + record_field(m, 22) * scale) - hd;
  // r is the signed offset from the nearest dash centre, so one test serves every dash.
  F32 r = u - period * floor_f32(u / period + half);
  F32 c = clamp_unit((hd - abs_f32(r)) + half);
  // A dash and gap so small against the path that total / p overflows leave a stretch factor of 0
  // and no number here: such a pattern covers nothing.
  if (c.is_nan()) return 0.0f;
  return c;
}

F32 rounded_border_dash_coverage(Mem m, F32 x, F32 y, F32 w, F32 h, F32 stroke) {
  const F32 half = 1.0f / 2.0f;
  const F32 quarter_turn = F32::from_bits(0x3FC90FDBu);  // pi / 2
  F32 hs = stroke * half;
  F32 mr = min_f32(w * half, h * half);
  // Each radius is capped at half the shorter side, then shrinks by hs to follow the centre line:
  // 10 with stroke 2 becomes 9.
  F32 r_tl = max_f32(min_f32(abs_f32(record_field(m, 4)), mr) - hs, 0.0f);
  F32 r_tr = max_f32(min_f32(abs_f32(record_field(m, 5)), mr) - hs, 0.0f);
  F32 r_br = max_f32(min_f32(abs_f32(record_field(m, 6)), mr) - hs, 0.0f);
  F32 r_bl = max_f32(min_f32(abs_f32(record_field(m, 7)), mr) - hs, 0.0f);
  F32 top = max_f32(((w - stroke) - r_tl) - r_tr, 0.0f);
  F32 right = max_f32(((h - stroke) - r_tr) - r_br, 0.0f);
  F32 bottom = max_f32(((w - stroke) - r_br) - r_bl, 0.0f);
  F32 left = max_f32(((h - stroke) - r_bl) - r_tl, 0.0f);
  F32 e_top = top;
  // Each e_ value is the arc length at the end of its piece. With top 80 and r_tr 9, e_tr is about
  // 94.1.
  F32 e_tr = e_top + r_tr * quarter_turn;
  F32 e_right = e_tr + right;
  F32 e_br = e_right + r_br * quarter_turn;
  F32 e_bottom = e_br + bottom;
  F32 e_bl = e_bottom + r_bl * quarter_turn;
  F32 e_left = e_bl + left;
  F32 total = e_left + r_tl * quarter_turn;
  F32 s_top = x - (r_tl + hs);
  F32 s_right = (e_tr + y) - (r_tr + hs);
  F32 s_bottom = ((e_br + w) - (r_br + hs)) - x;
  F32 s_left = ((e_bl + h) - (r_bl + hs)) - y;
  bool right_half = x > w * half;
  bool bottom_half = y > h * half;
  F32 s;
  if (right_half && bottom_half) {
    F32 dx = x - (w - (r_br + hs)), dy = y - (h - (r_br + hs));
    // The angle counts only beyond both straight edges; elsewhere the nearer side decides. Each
    // corner orders its atan2 arguments so the angle is 0 where the clockwise path enters the arc.
    if (dx > 0.0f && dy > 0.0f)
      s = e_right + atan2_nonneg(dy, dx) * r_br;
    else
      s = (w - x) < (h - y) ? s_right : s_bottom;
  } else if (right_half) {
    F32 dx = x - (w - (r_tr + hs)), dy = y - (r_tr + hs);
    if (dx > 0.0f && dy < 0.0f)
      s = e_top + atan2_nonneg(dx, -dy) * r_tr;
    else
      s = (w - x) < y ? s_right : s_top;
  } else if (bottom_half) {
    F32 dx = x - (r_bl + hs), dy = y - (h - (r_bl + hs));
    if (dx < 0.0f && dy > 0.0f)
      s = e_bottom + atan2_nonneg(-dx, dy) * r_bl;
    else
      s = x < (h - y) ? s_left : s_bottom;
  } else {
    F32 dx = x - (r_tl + hs), dy = y - (r_tl + hs);
    if (dx < 0.0f && dy < 0.0f)
      s = e_left + atan2_nonneg(-dy, -dx) * r_tl;
    else
      s = x < y ? s_left : s_top;
  }
  return dash_coverage(m, s, total);
}

F32 sine_wave_distance(F32 x, F32 y, F32 period, F32 amplitude) {
  const F32 two_pi = F32::from_bits(0x40C90FDBu);
  const F32 half_sqrt2 = F32::from_bits(0x3F3504F3u);
  F32 P = period, A = amplitude;
  F32 hp = P / 2.0f;
  F32 qp = hp / 2.0f;
  F32 k = two_pi / P;
  F32 xr = x - P * floor_f32(x / P);
  F32 yr = y;
  // The sine changes sign half a period on, so y flips instead; the mirror below then leaves xr in
  // [0, P / 4]. With P = 8, x = 7 becomes 3, then 1.
  if (xr >= hp) {
    xr = xr - hp;
    yr = -yr;
  }
  if (xr > qp) xr = hp - xr;
  F32 e = qp / 2.0f;
  F32 b = A * half_sqrt2;
  F32 t = 0.0f;
  F32 best = xr * xr + yr * yr;
  const F32 qx[3] = {e, qp, -e};
  const F32 qy[3] = {b, A, -b};
  for (int64_t i = 0; i < 3; i++) {
    F32 d = (qx[i] - xr) * (qx[i] - xr) + (qy[i] - yr) * (qy[i] - yr);
    if (d < best) {
      best = d;
      t = qx[i];
    }
  }
  for (int64_t step = 0; step < 2; step++) {
    F32 angle = k * t;
    F32 f = A * sin_or_cos_f32(angle, 0) - yr;
    F32 g = (A * k) * sin_or_cos_f32(angle, 1);
    // The divisor omits the curvature term and so is at least 1; the clamp keeps t between trough
    // and crest.
    t = max_f32(-qp, min_f32(qp, t - ((t - xr) + f * g) / (1.0f + g * g)));
  }
  F32 f = A * sin_or_cos_f32(k * t, 0) - yr;
  return sqrt_f32((t - xr) * (t - xr) + f * f);
}

F32 decoration_line_coverage(Mem m, F32 x, F32 y) {
  const F32 half = 1.0f / 2.0f;
  F32 th = record_field(m, 16);
  if (th <= 0.0f) return 0.0f;
  F32 cx = clamp_unit(min_f32(record_field(m, 2), x + half) - max_f32(0.0f, x - half));
  F32 P = max_f32(record_field(m, 20), 1.0f);
  F32 yc = y - record_field(m, 3) * half;
  F32 ht = th * half;
  F32 rd = max_f32(ht, half);
  // A line thinner than a pixel keeps radius 0.5 and is dimmed instead: thickness 0.4 gives fade
  // 0.4.
  F32 fade = min_f32(th, 1.0f);
  F32 xs = x + record_field(m, 22);
  F32 style = record_field(m, 23);
  if (style < 3.0f * half) {  // dotted: discs of radius rd centred at xs = (j + 0.5) * P
    F32 dx = xs - (floor_f32(xs / P) + half) * P;
    return (clamp_unit(half - (sqrt_f32(dx * dx + yc * yc) - rd)) * fade) * cx;
  }
  if (style < 5.0f * half) {  // dashed: box-filtered in both directions, dashes over [j P, j P + dl]
    F32 dl = max_f32(0.0f, min_f32(P, record_field(m, 21)));
    F32 cy = clamp_unit(min_f32(ht, yc + half) - max_f32(-ht, yc - half));
    // Without this exit a full-length dash would show seams, since the filter below gives 0.5 at r
    // = P / 2.
    if (dl >= P) return cx * cy;
    F32 hd = dl * half;
    F32 u = xs - hd;
    F32 r = u - P * floor_f32(u / P + half);
    F32 cd = clamp_unit(min_f32(hd, r + half) - max_f32(-hd, r - half));
    return (cd * cx) * cy;
  }
  F32 dist = sine_wave_distance(xs, yc, P, max_f32(record_field(m, 21), 0.0f));  // wavy
  return (clamp_unit(half - (dist - rd)) * fade) * cx;
}

int64_t dashed_border_fill(Mem m, int64_t element, F32 px, F32 py, F32 x, F32 y, F32 half_w, F32 half_h, F32 clip) {
  RecordFields f;
  load_record_fields(m, f);
  const F32 half = 1.0f / 2.0f;
  F32 lx = px - record_field(m, 0);
  F32 ly = py - record_field(m, 1);
  F32 d = record_rect_distance(f, x, y, half_w, half_h, 0.0f);
  F32 s = max_f32(half, record_field(m, 18)) * 2.0f;
  // Outer edge coverage less that of the stroke's inner edge. With s = 1 and stroke 3, d = -1
  // gives 1 - 0 and d = -4 gives 1 - 1.
  F32 ring = clamp_unit(half - d / s) - clamp_unit(half - (d + record_field(m, 16)) / s);
  F32 t = clamp_unit(ly / max_f32(record_field(m, 3), 1.0f));
  F32 dash = rounded_border_dash_coverage(m, lx, ly, record_field(m, 2), record_field(m, 3), record_field(m, 16));
  return blend_color_ramp(m, element, t, ring * dash, clip);
}
