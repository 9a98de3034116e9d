/*
 * Shades a gradient pixel in steps: its position gives t, the stops turn t into a mix factor or
 * reject the pixel, and edge coverage weighs the blended colour.
 */
#include "shapes/gradient_pixel.h"

#include "shapes/color_ramp.h"
#include "shapes/record_fields.h"
#include "shapes/rounded_rect.h"
#include "support/record_field.h"

GradientPoint gradient_parameter(Mem m, F32 px, F32 py, F32 x, F32 y) {
  const F32 half = 1.0f / 2.0f;
  F32 slant = 0.0f;
  F32 t = half + ((x * record_field(m, 20)) + (y * record_field(m, 21)));
  if (record_field(m, 22) > 0.0f) {
    // Here fields 20 and 21 are a centre measured from the top-left corner and 22 and 23 the
    // radii, so t is 1 on the ellipse.
    F32 u = ((px - record_field(m, 0)) - record_field(m, 20)) / record_field(m, 22);
    F32 v = ((py - record_field(m, 1)) - record_field(m, 21)) / record_field(m, 23);
    t = sqrt_f32((u * u) + (v * v));
  } else {
    slant = record_field(m, 23);
  }
  return GradientPoint{t, slant};
}

bool gradient_stop_mix(Mem m, F32 t, F32& mix) {
  const F32 half = 1.0f / 2.0f;
  const F32 marker = 3.0f * half;
  const F32 tolerance = 1.0f / 1000000.0f;
  F32 s0 = record_field(m, 16);
  F32 s1 = record_field(m, 19);
  if (s0 >= marker) {
    // A stored 2.25 means 0.25. A pixel exactly on the start is drawn, one exactly on the end is
    // not.
    s0 = s0 - 2.0f;
    if (t < s0) return false;
  }
  if (s1 >= marker) {
    s1 = s1 - 2.0f;
    if (t >= s1) return false;
  }
  // Coinciding or reversed stops become a step at s0, which keeps a zero span out of the division.
  if (s1 <= s0 + tolerance)
    mix = t >= s0 ? F32(1.0f) : F32(0.0f);
  else
    mix = clamp_unit((t - s0) / (s1 - s0));
  return true;
}

int64_t gradient_fill(Mem m, int64_t element, F32 px, F32 py, F32 x, F32 y, F32 half_w, F32 half_h, F32 clip) {
  const F32 half = 1.0f / 2.0f;
  GradientPoint p = gradient_parameter(m, px, py, x, y);
  F32 mix;
  if (!gradient_stop_mix(m, p.t, mix)) return 0;
  RecordFields f;
  load_record_fields(m, f);
  F32 d = record_rect_distance(f, x, y, half_w, half_h, p.slant);
  F32 cov = clamp_unit(half - (d / (max_f32(record_field(m, 18), half) * 2.0f)));
  return blend_color_ramp(m, element, mix, cov, clip);
}
