/*
 * Shades one pixel of a textured rectangle. textured_rect_fill maps the centre into the source
 * rect, finds four wrapped neighbours and samples alpha first. A tinted record then scales colour
 * 1 by that alpha; otherwise the colour channels are sampled and blend_texture_sample converts,
 * optionally inverts, scales and blends them. A skipped pixel returns 0, while an unusable
 * coordinate returns 1 to fail the record.
 */
#include "shapes/textured_rect_pixel.h"

#include "compose/blend.h"
#include "shapes/texture_sampling.h"
#include "stream/state/texture_state.h"
#include "support/record_field.h"
#include "support/srgb.h"

namespace {

// Texture coordinates beyond this magnitude fail the record: the largest float32 below 2^31.
constexpr F32 coordinate_limit = 2147483520.0f;

}  // namespace

int64_t textured_rect_fill(Mem m, int64_t pixel, F32 px, F32 py, F32 shape_cov, F32 clip_cov) {
  namespace tf = textured_rect_flags;
  int64_t flags = i64_from_f32(record_field(m, 18)).v;
  int64_t mode = i64_from_f32(record_field(m, 19)).v;
  if (shape_cov == 0.0f) return 0;
  // map_pixel_to_texel divides by these tile sizes in modes 2 and up, so an empty tile draws
  // nothing and leaves before the mapping.
  if (mode >= 2 && (record_field(m, 14) <= 0.0f || record_field(m, 15) <= 0.0f)) return 0;
  // Texel centres lie at half-integers. For bilinear filtering a mapped 2.5 becomes 2.0, putting
  // all weight on texel 2; nearest leaves 2.9 unshifted and the floor picks texel 2.
  F32 half = 0.5f;
  if (flags & tf::nearest) half = 0.0f;
  F32 u = map_pixel_to_texel(m, px, 0, mode) - half;
  F32 v = map_pixel_to_texel(m, py, 1, mode) - half;
  // Must precede the integer conversions below, which need finite values in range.
  if (!is_finite_f32(u) || !is_finite_f32(v) || abs_f32(u) > coordinate_limit || abs_f32(v) > coordinate_limit)
    return 1;
  I64 iu = i64_from_f32(floor_f32(u));
  I64 iv = i64_from_f32(floor_f32(v));
  F32 fu = u - f32_from_i64(iu);
  F32 fv = v - f32_from_i64(iv);
  int64_t sw = i64_from_f32(record_field(m, 22)).v;
  int64_t sh = i64_from_f32(record_field(m, 23)).v;
  const TextureState& t = owner<TextureState>(m);
  I64 width = t.current_texture_width;
  I64 base = (I64(t.current_texture_offset) + i64_from_f32(record_field(m, 21)) * width) +
             i64_from_f32(record_field(m, 20));
  // Indices wrap inside the source rect before base is added, so filtering does not pick up texels
  // beside it. With sw = 4 in repeat mode, iu = 3 pairs column 3 with column 0.
  I64 c0 = base + wrap_texel_index(iu.v, sw, mode);
  I64 c1 = base + wrap_texel_index((iu + 1).v, sw, mode);
  I64 r0 = I64(wrap_texel_index(iv.v, sh, mode)) * width;
  I64 r1 = I64(wrap_texel_index((iv + 1).v, sh, mode)) * width;
  int64_t o00 = (I64(4) * (r0 + c0)).v, o10 = (I64(4) * (r0 + c1)).v;
  int64_t o01 = (I64(4) * (r1 + c0)).v, o11 = (I64(4) * (r1 + c1)).v;
  F32 a = sample_texel_channel(m, 3, flags, o00, o10, o01, o11, fu, fv);
  // Leaving here also guarantees a positive alpha for the division in invert_channel_srgb.
  if (a <= 0.0f) return 0;
  if (flags & tf::tint) {
    F32 k = a * shape_cov;
    return blend_into_target(m, pixel, (record_field(m, 8) * k) * clip_cov, (record_field(m, 9) * k) * clip_cov,
                             (record_field(m, 10) * k) * clip_cov, (record_field(m, 11) * k) * clip_cov);
  }
  F32 r = sample_texel_channel(m, 0, flags, o00, o10, o01, o11, fu, fv);
  F32 g = sample_texel_channel(m, 1, flags, o00, o10, o01, o11, fu, fv);
  F32 b = sample_texel_channel(m, 2, flags, o00, o10, o01, o11, fu, fv);
  return blend_texture_sample(m, pixel, flags, r, g, b, a, shape_cov, clip_cov);
}

int64_t blend_texture_sample(Mem m, int64_t pixel, int64_t flags, F32 r, F32 g, F32 b, F32 a, F32 shape_cov,
                             F32 clip_cov) {
  namespace tf = textured_rect_flags;
  if (flags & tf::rec2020)
    rec2020_to_srgb(r, g, b);
  else if (flags & tf::display_p3)
    display_p3_to_srgb(r, g, b);
  // Inversion follows the primaries conversion because it works on sRGB-encoded values.
  if (flags & tf::invert) {
    r = invert_channel_srgb(r, a);
    g = invert_channel_srgb(g, a);
    b = invert_channel_srgb(b, a);
  }
  // One factor scales colour and alpha alike, which keeps the sample premultiplied.
  F32 k = record_field(m, 11) * shape_cov;
  return blend_into_target(m, pixel, (r * k) * clip_cov, (g * k) * clip_cov, (b * k) * clip_cov, (a * k) * clip_cov);
}

// Divides out alpha, complements the encoded value, then decodes and multiplies alpha back in.
// Requires a > 0. A channel of 0 comes out as a, so black turns white at the same alpha.
F32 invert_channel_srgb(F32 c, F32 a) {
  F32 u = clamp_unit(c / a);
  F32 s = linear_to_srgb_signed(u);
  F32 t = 1.0f - s;
  return srgb_to_linear(t) * a;
}
