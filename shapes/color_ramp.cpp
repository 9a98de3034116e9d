/*
 * Mixes the record's two colours channel by channel, in color_ramp_sample's order of operations,
 * then blends the result.
 */
#include "shapes/color_ramp.h"

#include "compose/blend.h"
#include "support/record_field.h"

int64_t blend_color_ramp(Mem m, int64_t element, F32 t, F32 cov, F32 clip) {
  F32 c[4];
  for (int64_t i = 0; i < 4; i++)
    c[i] = (lerp_f32(record_field(m, I64(8) + i), record_field(m, I64(12) + i), t) * cov) * clip;
  return blend_into_target(m, element, c[0], c[1], c[2], c[3]);
}
