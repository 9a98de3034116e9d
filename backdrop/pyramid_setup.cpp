/*
 * Turns the current record's rectangle and blur radius into the shape of a blur pyramid, then into
 * the index and weight tables that its passes sample through. setup_backdrop_blur has to succeed
 * first, because build_pyramid_pass_taps reads the sizes, origin and source region it leaves in
 * PyramidSetup. The pass builder works on one axis at a time and hands each normalised position to
 * set_resample_tap, which writes the shared ResampleTaps table. A later call for the same axis
 * overwrites those entries, so a pass must use them before the next is built.
 */
#include "backdrop/pyramid_setup.h"

#include "compose/layer_stack.h"
#include "stream/state/stream_state.h"
#include "support/record_field.h"

namespace {

// The depth table's entries, each the float32 quotient of an integer by 100.
constexpr F32 SIGMA[7] = {F32(158.0f) / 100.0f,  F32(453.0f) / 100.0f,  F32(962.0f) / 100.0f,
                          F32(1951.0f) / 100.0f, F32(3915.0f) / 100.0f, F32(7836.0f) / 100.0f,
                          F32(15620.0f) / 100.0f};
static_assert(SIGMA[0].bits() == 0x3FCA3D71u && SIGMA[1].bits() == 0x4090F5C3u && SIGMA[2].bits() == 0x4119EB85u &&
                  SIGMA[3].bits() == 0x419C147Bu && SIGMA[4].bits() == 0x421C999Au &&
                  SIGMA[5].bits() == 0x429CB852u && SIGMA[6].bits() == 0x431C3333u,
              "depth table");

int32_t tap_index(I64 v) {
  if (v < 0 || v > I64(INT32_MAX)) trap();
  return int32_t(v.v);
}

}  // namespace

F32 backdrop_level_sigma(int64_t level) { return level >= 0 && level <= 5 ? SIGMA[level] : SIGMA[6]; }

int64_t setup_backdrop_blur(Mem m) {
  PyramidSetup& p = pyramid_setup(m);
  F32 r = record_field(m, 16);
  // Radius 5 exceeds 4.53 but not 9.62, so the depth is 2 and the blend below is about (25 - 20.5)
  // / (92.5 - 20.5) = 0.06.
  I64 n = 1;
  while (n < 6 && r > backdrop_level_sigma(n.v)) n += 1;
  p.pyramid_depth = n.v;
  F32 lo = backdrop_level_sigma((n - 1).v), hi = backdrop_level_sigma(n.v);
  F32 rc = min_f32(hi, max_f32(lo, r));
  p.pyramid_level_blend = clamp_unit(((rc * rc) - (lo * lo)) / ((hi * hi) - (lo * lo)));
  F32 margin = (min_f32(r, hi) * 3.0f) + 2.0f;
  F32 step = f32_from_i64(I64(2) << n);
  const LayerStack& ls = owner<LayerStack>(m);
  p.pyramid_frame_size[0] = ls.layer_rect_x1[0];
  p.pyramid_frame_size[1] = ls.layer_rect_y1[0];
  for (int64_t a = 0; a < 2; a++) {
    F32 position = record_field(m, a), extent = record_field(m, a + 2);
    F32 start = max_f32(0.0f, position - margin);
    F32 end = min_f32(f32_from_i64(p.pyramid_frame_size[a]), (position + extent) + margin);
    // A refusal on the y axis leaves the x fields already overwritten.
    if (end <= start) return 0;
    // Snapping to the deepest level's texel width keeps the texel grids of all levels fixed in the
    // frame while the region moves.
    F32 origin = floor_f32(start / step) * step;
    I64 size = -floor_to_i64((origin - end) / 128.0f) * 64;  // 64 * ceil((end - origin) / 128)
    if (size < 64 || size > max_level0_size) return 0;
    p.pyramid_level0_size[a] = size.v;
    p.pyramid_source_start[a] = start;
    p.pyramid_source_end[a] = end;
    p.pyramid_origin[a] = origin;
  }
  return 1;
}

int64_t set_resample_tap(Mem m, int64_t entry, int64_t n, int64_t stride, F32 t) {
  ResampleTaps& taps = resample_taps(m);
  uint64_t e = checked_index(entry, ResampleTaps::entries);
  F32 c = (t * f32_from_i64(n)) - 0.5f;
  F32 f = floor_f32(c);
  I64 j = i64_from_f32(f);
  I64 last = I64(n) - 1;
  // Clamping precedes the stride, so at t = 0 both indices are texel 0 and the fraction of 0.5 has
  // no effect.
  taps.resample_lower[e] = tap_index(min_i64(last, max_i64(0, j)) * stride);
  taps.resample_upper[e] = tap_index(min_i64(last, max_i64(0, j + 1)) * stride);
  taps.resample_fraction[e] = c - f;
  return 0;
}

int64_t build_pyramid_pass_taps(Mem m, int64_t level, int64_t axis, int64_t up, int64_t blend) {
  PyramidSetup& p = pyramid_setup(m);
  uint64_t a = checked_index(axis, 2);
  I64 n0a = p.pyramid_level0_size[a];
  I64 dest = n0a >> level;
  F32 origin = p.pyramid_origin[a];
  F32 per_texel = f32_from_i64(I64(2) << level);
  F32 span = f32_from_i64(n0a * 2);
  F32 start = p.pyramid_source_start[a], end = p.pyramid_source_end[a];
  F32 lo = (start - origin) / span;
  F32 hi = (end - origin) / span;

  // The range reaches two texels beyond the source region, cut to the level's bounds.
  I64 first = max_i64(0, floor_to_i64((start - origin) / per_texel) - 2);
  I64 last = min_i64(dest, I64(2) - floor_to_i64((origin - end) / per_texel));
  p.pass_dest_first[a] = first.v;
  p.pass_dest_end[a] = last.v;

  I64 width = I64(p.pyramid_level0_size[0]) >> level;
  I64 n = dest * 2;
  I64 row = width * 2;
  F32 scale = 1.0f, offset = 0.0f;
  if (up) {
    // Going up, the source is the next deeper level, with half the destination's columns and rows.
    n = dest / 2;
    row = (width * 2) / 4;
  } else if (level == 0) {
    n = p.pyramid_frame_size[a];
    row = p.pyramid_frame_size[0];
    F32 fn = f32_from_i64(n);
    // Level 0 reads the frame itself, so positions and limits are converted from pyramid-relative
    // to frame-relative.
    scale = span / fn;
    offset = origin / fn;
    lo = start / fn;
    hi = end / fn;
    if (owner<StreamState>(m).family_flag == 0) {
      // Limits at pixel centres keep interpolation inside the region: a start of 10.3 becomes
      // 10.5, which reads pixel 10 with fraction 0.
      lo = (floor_f32(start) + 0.5f) / fn;
      hi = (ceil_f32(end) - 0.5f) / fn;
    }
  }
  F32 w = 1.0f / f32_from_i64(n);
  I64 stride = I64(1) + I64(axis) * (row - 1);
  I64 blend_stride = I64(1) + I64(axis) * ((row * 2) - 1);
  F32 fd = f32_from_i64(dest);
  for (I64 i = first; i < last; i += 1) {
    I64 base = (I64(axis) * 2048 + i) * 5;
    F32 u = (f32_from_i64(i) + 0.5f) / fd;
    F32 v = (u * scale) + offset;
    for (I64 k = up; k <= I64(4) - up; k += 1)
      set_resample_tap(m, (base + k).v, n.v, stride.v, min_f32(hi, max_f32(lo, v + (f32_from_i64(k - 2) * w))));
    // Upsampling leaves k = 0 free for this tap, which reads a source of the destination's own
    // size.
    if (blend) set_resample_tap(m, base.v, dest.v, blend_stride.v, min_f32(hi, max_f32(lo, u)));
  }
  return 0;
}
