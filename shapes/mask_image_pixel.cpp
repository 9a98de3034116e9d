/*
 * Maps a pixel centre into the destination rect, rejects it when outside, then samples the atlas
 * by nearest texel or bilinearly and applies the exponent. Both samplers read through atlas_texel,
 * so texels beyond the atlas count as 0 and fade its border.
 */
#include "shapes/mask_image_pixel.h"

#include "shapes/shape_state.h"
#include "stream/state/stream_state.h"
#include "support/pow_nonneg.h"
#include "support/record_field.h"

F32 atlas_texel(Mem m, int64_t ix, int64_t iy) {
  const StreamState& s = owner<StreamState>(m);
  if (ix < 0 || iy < 0 || ix >= s.mask_atlas_width || iy >= s.mask_atlas_height) return 0.0f;
  // The test above bounds ix and iy by the atlas's current size; checked_index bounds the result
  // by the store's size, a separate limit.
  I64 index = I64(iy) * s.mask_atlas_width + ix;
  uint8_t byte = store(m, layout::mask_atlas)[checked_index(index, i64_from_u64(layout::mask_atlas_bytes))];
  return f32_from_i64(I64(byte)) / 255.0f;
}

F32 mask_image_coverage(Mem m, F32 px, F32 py, F32 half_w, F32 half_h) {
  F32 ox = record_field(m, 0);
  F32 oy = record_field(m, 1);
  F32 sx = px, sy = py;
  bool rotated = record_field(m, 16) != 0.0f;
  if (rotated) {
    // The point turned back by the angle about the destination's centre.
    const MaskRotation& r = mask_rotation(m);
    F32 cx = ox + half_w;
    F32 cy = oy + half_h;
    F32 dx = px - cx;
    F32 dy = py - cy;
    sx = cx + ((r.mask_rotation_cos * dx) + (r.mask_rotation_sin * dy));
    sy = cy + ((r.mask_rotation_cos * dy) - (r.mask_rotation_sin * dx));
  }
  // The destination's right and bottom edges are outside.
  if (sx < ox || sy < oy || sx >= ox + record_field(m, 2) || sy >= oy + record_field(m, 3)) return 0.0f;
  F32 c;
  // A rotated record is sampled bilinearly even when field 22 is 0.
  if (!rotated && record_field(m, 22) == 0.0f) {
    // Nearest texel.
    I64 ix = float_to_int_toward_zero(record_field(m, 20) + floor_f32(sx - ox));
    I64 iy = float_to_int_toward_zero(record_field(m, 21) + floor_f32(sy - oy));
    c = atlas_texel(m, ix.v, iy.v);
  } else {
    // Bilinear, texel centres at half-integers of the source; field 22 == 0 means the destination's
    // size (field 23 is then not read).
    F32 sw = record_field(m, 22), sh;
    if (sw == 0.0f) {
      sw = record_field(m, 2);
      sh = record_field(m, 3);
    } else {
      sh = record_field(m, 23);
    }
    // With width 10 and sw 5, a centre 0.5 from the left edge gives u = -0.25: floor -1, fx 0.75.
    // The first texel then lies one column before field 20, as nothing clamps to the source rect.
    F32 u = (((sx - ox) * sw) / record_field(m, 2)) - 0.5f;
    F32 v = (((sy - oy) * sh) / record_field(m, 3)) - 0.5f;
    I64 ix = float_to_int_toward_zero(record_field(m, 20) + floor_f32(u));
    I64 iy = float_to_int_toward_zero(record_field(m, 21) + floor_f32(v));
    F32 fx = u - floor_f32(u);
    F32 fy = v - floor_f32(v);
    F32 top = lerp_f32(atlas_texel(m, ix.v, iy.v), atlas_texel(m, (ix + 1).v, iy.v), fx);
    F32 bottom = lerp_f32(atlas_texel(m, ix.v, (iy + 1).v), atlas_texel(m, (ix + 1).v, (iy + 1).v), fx);
    c = lerp_f32(top, bottom, fy);
  }
  // The exponent acts on the interpolated value, not on each texel: 0 and 1 mixed equally under
  // exponent 2 give 0.25, not 0.5.
  return pow_nonneg(c, record_field(m, 19));
}
