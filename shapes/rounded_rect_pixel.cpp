/*
 * Shades one pixel from the staged record: signed distance becomes fill and border coverage,
 * rect_channel_value mixes the colours, and the sample is blended into the target. The steps and
 * their order mirror RoundedRectShader, so a change to the arithmetic belongs in both. The
 * gradient position t also tells the channel mixer which kind it serves, negative meaning no
 * gradient.
 */
#include "shapes/rounded_rect_pixel.h"

#include "compose/blend.h"
#include "shapes/record_fields.h"
#include "shapes/rounded_rect.h"
#include "support/record_field.h"

F32 rect_channel_value(Mem m, int64_t i, F32 t, F32 border_cov, F32 fill_cov) {
  F32 fill = record_field(m, I64(8) + i);
  F32 border = record_field(m, I64(12) + i);
  if (t < 0.0f) return (border * border_cov) + (fill * fill_cov);
  F32 bottom = record_field(m, I64(20) + i);
  // With a border the gradient runs through the border colour and the fill stays flat; without one
  // it runs through the fill.
  if (record_field(m, 16) > 0.0f) return (lerp_f32(border, bottom, t) * border_cov) + (fill * fill_cov);
  return lerp_f32(fill, bottom, t) * fill_cov;
}

int64_t rounded_rect_fill_border(Mem m, int64_t element, int64_t kind, F32 py, F32 x, F32 y, F32 half_w, F32 half_h,
                                 F32 clip) {
  RecordFields f;
  load_record_fields(m, f);
  const F32 half = 1.0f / 2.0f;
  F32 w_b = f.f[16];
  F32 s = max_f32(half, f.f[18]) * 2.0f;
  F32 t = -1.0f;
  F32 slant = 0.0f;
  bool slanted = kind == 0 && f.f[22] == 0.0f && f.f[23] < 0.0f;
  if (slanted) slant = f.f[20];
  if (kind == 4) t = clamp_unit((py - f.f[1]) / max_f32(f.f[3], 1.0f));
  F32 d = record_rect_distance(f, x, y, half_w, half_h, slant);
  F32 fill = clamp_unit(half - (d / s));
  F32 border = 0.0f;
  if (w_b > 0.0f) {
    bool per_side = kind == 0 && !slanted && f.f[22] >= 0.0f &&
                    (f.f[20] != 0.0f || f.f[21] != 0.0f || f.f[22] != 0.0f || f.f[23] != 0.0f);
    F32 inner = d + w_b;
    if (per_side) inner = border_inner_distance(f, x, y, half_w, half_h);
    border = max_f32(fill - clamp_unit(half - (inner / s)), 0.0f);
    F32 a_b = f.f[15];
    if (kind == 4) a_b = lerp_f32(f.f[15], f.f[23], t);
    const F32 scale_floor = 1.0f / 1000000.0f;
    // The floor keeps the divisor above zero when field 19 is 0.
    F32 k = clamp_unit(a_b / min_f32(1.0f, max_f32(f.f[19], scale_floor)));
    F32 pull = 0.0f;
    const F32 opaque = 999.0f / 1000.0f;
    bool rounded = f.f[4] != 0.0f || f.f[5] != 0.0f || f.f[6] != 0.0f || f.f[7] != 0.0f;
    // Keeps fill from showing through the soft outer edge: at d = 0 with s = 1, w_b = 2 and k = 1,
    // fill would be 0.5 * (1 - 0.5) = 0.25, but a pull of 1 makes it 0.
    if (!per_side && k > opaque && (slanted || rounded)) pull = w_b * half;
    fill = clamp_unit(half - ((d + pull) / s)) * (1.0f - (k * border));
  }
  F32 c[4];
  for (int64_t i = 0; i < 4; i++) c[i] = rect_channel_value(m, i, t, border, fill);
  return blend_into_target(m, element, c[0] * clip, c[1] * clip, c[2] * clip, c[3] * clip);
}
