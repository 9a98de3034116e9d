// Textured rectangles (kind 7), one pixel at a time: the shader as it reads the current record's
// fields, for the per-pixel path. The colour conversions are shared with the row loops.
#pragma once
#include <stdint.h>
#include "support/mem.h"
#include "support/numeric.h"

// Shades and blends one pixel: (px, py) its centre in frame coordinates, shape_cov its coverage by the
// record's rounded rect, clip_cov its clip coverage. 1 when a texture coordinate is not finite or
// beyond 2147483520 in magnitude (the record fails), else 0.
int64_t textured_rect_fill(Mem m, int64_t pixel, F32 px, F32 py, F32 shape_cov, F32 clip_cov);

// The filtered premultiplied linear sample (r, g, b, a) converted by the colour flags and blended with
// the record's opacity times both coverages. Returns 0.
int64_t blend_texture_sample(Mem m, int64_t pixel, int64_t flags, F32 r, F32 g, F32 b, F32 a, F32 shape_cov,
                             F32 clip_cov);

// A premultiplied colour channel c of alpha a (> 0) inverted in unpremultiplied sRGB-encoded space,
// through the analytic curves.
F32 invert_channel_srgb(F32 c, F32 a);

// The primaries conversions on premultiplied linear colour: each coefficient a float32 constant, each
// product rounded, the products combined left to right.
namespace texture_primaries {
constexpr F32 rec2020[9] = {
    F32::from_bits(0x3FD48AF8u), F32::from_bits(0x3F166FA6u), F32::from_bits(0x3D95324Fu),  // 1.66049099 ...
    F32::from_bits(0x3DFF1452u), F32::from_bits(0x3F9102DDu), F32::from_bits(0x3C08CC04u),  // 0.124550477 ...
    F32::from_bits(0x3C94B0E9u), F32::from_bits(0x3DCDFC4Fu), F32::from_bits(0x3F8F3289u),  // 0.0181507636 ...
};
constexpr F32 display_p3[7] = {
    F32::from_bits(0x3F9CCAD7u), F32::from_bits(0x3E6656B8u),                               // 1.22494018, 0.224940181
    F32::from_bits(0x3D2C43EAu), F32::from_bits(0x3F856220u),                               // 0.0420569554, 1.04205704
    F32::from_bits(0x3CA0DEF0u), F32::from_bits(0x3DA10BF0u), F32::from_bits(0x3F8C943Bu),  // 0.0196375549 ...
};
}  // namespace texture_primaries

// Rec. 2020 to sRGB primaries: (k0 r - k1 g) - k2 b, (-k3 r + k4 g) - k5 b, (-k6 r - k7 g) + k8 b.
inline void rec2020_to_srgb(F32& r, F32& g, F32& b) {
  const F32* k = texture_primaries::rec2020;
  F32 r2 = (k[0] * r - k[1] * g) - k[2] * b;
  F32 g2 = (-(k[3] * r) + k[4] * g) - k[5] * b;
  F32 b2 = (-(k[6] * r) - k[7] * g) + k[8] * b;
  r = r2, g = g2, b = b2;
}

// Display P3 to sRGB primaries: k0 r - k1 g, -k2 r + k3 g, (-k4 r - k5 g) + k6 b.
inline void display_p3_to_srgb(F32& r, F32& g, F32& b) {
  const F32* k = texture_primaries::display_p3;
  F32 r2 = k[0] * r - k[1] * g;
  F32 g2 = -(k[2] * r) + k[3] * g;
  F32 b2 = (-(k[4] * r) - k[5] * g) + k[6] * b;
  r = r2, g = g2, b = b2;
}
