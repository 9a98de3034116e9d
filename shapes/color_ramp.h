// The colour ramp of gradients and dashed borders: colour 1 (fields 8..11) mixed toward colour 2
// (fields 12..15) by a factor t that is not clamped, times a coverage and the clip coverage.
#pragma once
#include <stdint.h>
#include "shapes/record_fields.h"
#include "support/mem.h"
#include "support/numeric.h"

// Channel by channel (lerp_f32(colour 1, colour 2, t) * cov) * clip: the interpolation, then the
// coverage, then the clip.
inline Rgba color_ramp_sample(const RecordFields& f, F32 t, F32 cov, F32 clip) {
  return Rgba{(lerp_f32(f.f[8], f.f[12], t) * cov) * clip, (lerp_f32(f.f[9], f.f[13], t) * cov) * clip,
              (lerp_f32(f.f[10], f.f[14], t) * cov) * clip, (lerp_f32(f.f[11], f.f[15], t) * cov) * clip};
}

// The ramp's sample for the current record blended into the current target at `element`. Returns 0.
int64_t blend_color_ramp(Mem m, int64_t element, F32 t, F32 cov, F32 clip);
