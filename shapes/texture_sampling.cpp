/*
 * Maps a frame coordinate to texels, wraps texel indices, and decodes and filters one channel. A
 * caller maps first, wraps the neighbouring indices, and passes their byte offsets to
 * sample_texel_channel. Each texel is decoded to premultiplied linear before interpolation, so
 * blending between neighbours happens on those values.
 */
#include "shapes/texture_sampling.h"

#include "support/record_field.h"
#include "support/srgb.h"

F32 map_pixel_to_texel(Mem m, F32 p, int64_t axis, int64_t mode) {
  F32 size = record_field(m, I64(22) + axis);
  if (mode < 2) return ((p - record_field(m, I64(axis))) * size) / record_field(m, I64(2) + axis);
  F32 u = ((p - record_field(m, I64(12) + axis)) * size) / record_field(m, I64(14) + axis);
  if (mode == 2) return min_f32(size + 1.0f, max_f32(-1.0f, u));
  const F32 reduce_above = 1048576.0f;  // 2^20
  if (abs_f32(u) > reduce_above) {
    // Dropping whole periods leaves the wrapped texel the same. In mode 3 with size 64, u =
    // 1048600 gives q = 16384.375, and 1048600 - 1048576 leaves 24.
    F32 period = mode == 3 ? size : size * 2.0f;
    F32 q = u / period;
    F32 f = floor_f32(q);
    F32 p2 = period * f;
    return u - p2;
  }
  return u;
}

int64_t wrap_texel_index(int64_t i, int64_t n, int64_t mode) {
  if (mode < 3) return min_i64(max_i64(0, i), I64(n) - 1).v;
  I64 period = mode == 4 ? I64(n) * 2 : I64(n);
  I64 r = I64(i) % period;  // truncating: the sign of i
  // With n = 4, index -1 becomes 3 in mode 3. In mode 4 the period is 8, so -1 becomes 7 and
  // mirrors to 0, and 5 mirrors to 2.
  if (r < 0) r = r + period;
  if (r >= n) return ((period - 1) - r).v;
  return r.v;
}

F32 fetch_texel_channel(Mem m, int64_t o, int64_t ch, int64_t flags) {
  const uint8_t* texels = store(m, layout::texture_store);
  const I64 capacity = profile::texture_store_bytes;
  F32 a = f32_from_i64(I64(texels[checked_index(I64(o) + 3, capacity)])) / 255.0f;
  if (ch == 3) return a;
  I64 byte = texels[checked_index(I64(o) + ch, capacity)];
  F32 c = flags & textured_rect_flags::linear ? f32_from_i64(byte) / 255.0f : srgb8_to_linear(byte);
  if (flags & textured_rect_flags::premultiplied) return c;
  return c * a;
}

F32 sample_texel_channel(Mem m, int64_t ch, int64_t flags, int64_t o00, int64_t o10, int64_t o01, int64_t o11, F32 fx,
                         F32 fy) {
  F32 c00 = fetch_texel_channel(m, o00, ch, flags);
  // Returns before the other three offsets are read.
  if (flags & textured_rect_flags::nearest) return c00;
  F32 top = lerp_f32(c00, fetch_texel_channel(m, o10, ch, flags), fx);
  F32 c01 = fetch_texel_channel(m, o01, ch, flags);
  F32 bottom = lerp_f32(c01, fetch_texel_channel(m, o11, ch, flags), fx);
  return lerp_f32(top, bottom, fy);
}
