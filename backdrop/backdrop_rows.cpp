// The backdrop filter by rows: the pyramid by rows (pyramid_rows.h), then per row of the region the
// level-0 result's two rows decoded once per chunk of pixels, the clip's row terms formed once, and per
// covered pixel one bilinear sample of four channels, the colour matrix (its curves evaluated anew
// only when the filtered value changes) and the mix into the resolved target. The same bytes and
// charges as draw_backdrop_filter_per_pixel.
#include "backdrop/backdrop.h"

#include "backdrop/pyramid_passes.h"
#include "backdrop/pyramid_rows.h"
#include "backdrop/pyramid_setup.h"
#include "compose/blend.h"
#include "compose/clip.h"
#include "compose/layer_stack.h"
#include "compose/plane_store.h"
#include "shapes/record_fields.h"
#include "shapes/rounded_rect.h"
#include "stream/state/work_budget.h"
#include "support/float_memory.h"
#include "support/srgb.h"

namespace {

constexpr F32 alpha_floor = F32(1.0f) / 1000000.0f;

// Frame pixels per chunk, and the level-0 texels one chunk reads (half as many, plus the taps' reach).
constexpr int64_t chunk_pixels = 128;
constexpr int64_t strip_texels = chunk_pixels / 2 + 8;

// The colour matrix of the record, applied to one filtered pixel; the last input and result are kept,
// so that a run of equal filtered values evaluates the curves once.
struct ColorMatrixStep {
  F32 m[20];
  uint32_t last_in[4] = {0x7FC00000u, 0x7FC00000u, 0x7FC00000u, 0x7FC00001u};  // no float's bits
  Px last_out;

  Px apply(const Px& f) {
    uint32_t in[4] = {f.c[0].bits(), f.c[1].bits(), f.c[2].bits(), f.c[3].bits()};
    if (in[0] == last_in[0] && in[1] == last_in[1] && in[2] == last_in[2] && in[3] == last_in[3]) return last_out;
    F32 a = clamp_unit(f.c[3]);
    F32 u[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (a > alpha_floor) {
      for (int c = 0; c < 3; c++) u[c] = linear_to_srgb_signed(f.c[c] / a);
      u[3] = a;
    }
    Px r;
    for (int row = 0; row < 4; row++) {
      F32 acc = 0.0f;
      for (int k = 0; k < 4; k++) acc = acc + (u[k] * m[5 * row + k]);
      r.c[row] = clamp_unit(acc + m[5 * row + 4]);
    }
    for (int c = 0; c < 3; c++) r.c[c] = srgb_to_linear(r.c[c]) * r.c[3];
    for (int c = 0; c < 4; c++) last_in[c] = in[c];
    last_out = r;
    return r;
  }
};

// The record's values that every pixel uses.
struct FilterRecord {
  BackdropRegion region;
  // Per chunk of pixels (chunk_pixels from the region's left edge) the level-0 columns it reads.
  int64_t chunk_first_texel[4096 / chunk_pixels], chunk_last_texel[4096 / chunk_pixels];
  int64_t slot;  // the level-0 result
  F32 hw, hh, cx, cy, opacity;
  F32 radii[4];
  bool matrix;
};

// Mixing into the framebuffer: colour bytes decoded through the table and re-encoded, the alpha byte
// as byte / 255 and unit_to_u8.
struct FramebufferMix {
  uint8_t* base;
  int64_t width;

  // Pixel x0 of row y; the row's pixels x0..x1 - 1 lie inside the framebuffer.
  uint8_t* row(int64_t y, int64_t x0, int64_t x1) const {
    I64 first = I64(4) * (I64(y) * width + x0);
    check_byte_range(first, (I64(x1) - x0) * 4, framebuffer_capacity_bytes);
    return base + first.v;
  }
  static void mix(uint8_t* p, const Px& f, F32 coverage) {
    for (int c = 0; c < 3; c++) p[c] = uint8_t(linear_to_srgb8(lerp_f32(F32(SrgbDecodeTable[p[c]]), f.c[c], coverage)).v);
    p[3] = uint8_t(unit_to_u8(lerp_f32(F32(UnitByteTable[p[3]]), f.c[3], coverage)).v);
  }
  static constexpr int64_t pixel_bytes = 4;
};

// Mixing into a plane: the floats as stored, the results unclamped (an additive plane alike).
struct PlaneMix {
  uint8_t* first;  // the plane's first pixel
  int64_t x0, y0, width, first_pixel;

  // Pixel a of row y; the row's pixels a..b - 1 lie inside the plane store.
  uint8_t* row(int64_t y, int64_t a, int64_t b) const {
    I64 p = (I64(y) - y0) * width + (I64(a) - x0);
    check_byte_range((I64(first_pixel) + p) * 16, (I64(b) - a) * 16, plane_store_capacity_bytes);
    return first + 16 * p.v;
  }
  static void mix(uint8_t* p, const Px& f, F32 coverage) {
    for (int c = 0; c < 4; c++) store_f32(p + 4 * c, lerp_f32(load_f32(p + 4 * c), f.c[c], coverage));
  }
  static constexpr int64_t pixel_bytes = 16;
};

// The pixels of row y of the region, chunk by chunk.
template <bool Plain, bool Matrix, class Target>
void filter_row(Mem m, const FilterRecord& fr, const Target& target, const ClipRow& clip, int64_t y, F32 py,
                ColorMatrixStep& cm) {
  const ResampleTaps& taps = resample_taps(m);
  uint64_t ey = checked_index(I64(final_y_entries) + y, ResampleTaps::entries);
  int64_t row_lo = I64(fr.slot).v + taps.resample_lower[ey], row_hi = I64(fr.slot).v + taps.resample_upper[ey];
  F32 fy = taps.resample_fraction[ey];
  F32 qy = py - fr.cy;
  uint8_t* row = target.row(y, fr.region.x0, fr.region.x1);
  for (int64_t xa = fr.region.x0; xa < fr.region.x1; xa += chunk_pixels) {
    int64_t xb = min_i64(I64(fr.region.x1), I64(xa) + chunk_pixels).v;
    int64_t chunk = (xa - fr.region.x0) / chunk_pixels;
    int64_t c0 = fr.chunk_first_texel[chunk], c1 = fr.chunk_last_texel[chunk];
    Px top[strip_texels], bottom[strip_texels];
    decode_pyramid_row(m, row_lo, c0, c1, top);
    decode_pyramid_row(m, row_hi, c0, c1, bottom);
    for (int64_t x = xa; x < xb; x++) {
      F32 px = f32_from_i64(I64(x)) + 0.5f;
      F32 d = rounded_box_distance(px - fr.cx, qy, fr.hw, fr.hh, fr.radii[0], fr.radii[1], fr.radii[2], fr.radii[3]);
      F32 coverage = (clamp_unit(0.5f - d) * clip.at<Plain>(px)) * fr.opacity;
      if (!(coverage > 0.0f)) continue;
      int64_t lo = taps.resample_lower[x] - c0, hi = taps.resample_upper[x] - c0;
      F32 fx = taps.resample_fraction[x];
      Px f = lerp_px(lerp_px(top[lo], top[hi], fx), lerp_px(bottom[lo], bottom[hi], fx), fy);
      if (Matrix) f = cm.apply(f);
      Target::mix(row + Target::pixel_bytes * (x - fr.region.x0), f, coverage);
    }
  }
}

template <bool Plain, bool Matrix, class Target>
void filter_rows(Mem m, const FilterRecord& fr, const Target& target, ColorMatrixStep& cm) {
  const PyramidSetup& p = pyramid_setup(m);
  const ClipState& clip = owner<ClipState>(m);
  I64 n0x = p.pyramid_level0_size[0], n0y = p.pyramid_level0_size[1];
  F32 oy = p.pyramid_origin[1];
  for (int64_t y = fr.region.y0; y < fr.region.y1; y++) {
    F32 py = f32_from_i64(I64(y)) + 0.5f;
    ClipRow cr = clip_row(clip, py);
    if (cr.covers_nothing()) continue;  // every coverage of the row is 0
    set_resample_tap(m, (I64(final_y_entries) + y).v, n0y.v, n0x.v, (py - oy) / f32_from_i64(n0y * 2));
    filter_row<Plain, Matrix>(m, fr, target, cr, y, py, cm);
  }
}

template <class Target>
void filter_target(Mem m, const FilterRecord& fr, const Target& target, ColorMatrixStep& cm) {
  bool plain = owner<ClipState>(m).clip_plain != 0;
  if (plain && fr.matrix) filter_rows<true, true>(m, fr, target, cm);
  if (plain && !fr.matrix) filter_rows<true, false>(m, fr, target, cm);
  if (!plain && fr.matrix) filter_rows<false, true>(m, fr, target, cm);
  if (!plain && !fr.matrix) filter_rows<false, false>(m, fr, target, cm);
}

}  // namespace

int64_t draw_backdrop_filter(Mem m, int64_t payload_slot) {
  FilterRecord fr;
  if (!backdrop_region(m, fr.region)) return 0;
  const BackdropRegion& r = fr.region;
  if (charge_work_budget(m, I64(r.x1) - r.x0, I64(r.y1) - r.y0)) return 1;
  if (setup_backdrop_blur(m) == 0) return 1;
  fr.slot = build_backdrop_pyramid_rows(m);
  if (fr.slot < 0) return 1;

  RecordFields f;
  load_record_fields(m, f);
  fr.hw = f.f[2] * 0.5f;
  fr.hh = f.f[3] * 0.5f;
  fr.cx = f.f[0] + fr.hw;
  fr.cy = f.f[1] + fr.hh;
  fr.opacity = f.f[11];
  for (int c = 0; c < 4; c++) fr.radii[c] = f.f[4 + c];
  fr.matrix = f.f[18] != 0.0f;
  ColorMatrixStep cm;
  if (fr.matrix)
    for (int64_t i = 0; i < 20; i++) cm.m[i] = color_matrix_entry(m, payload_slot, i);

  const PyramidSetup& p = pyramid_setup(m);
  I64 n0x = p.pyramid_level0_size[0];
  F32 ox = p.pyramid_origin[0];
  for (I64 x = r.x0; x < r.x1; x += 1)
    set_resample_tap(m, x.v, n0x.v, 1, ((f32_from_i64(x) + 0.5f) - ox) / f32_from_i64(n0x * 2));
  // The level-0 columns each chunk of pixels reads (the x entries lie below 4096: the region is in the
  // frame), which its strips must hold.
  const ResampleTaps& taps = resample_taps(m);
  if (r.x0 < 0 || r.x1 > 4096) trap();
  for (int64_t xa = r.x0, chunk = 0; xa < r.x1; xa += chunk_pixels, chunk++) {
    int64_t xb = min_i64(I64(r.x1), I64(xa) + chunk_pixels).v;
    int64_t c0 = INT64_MAX, c1 = INT64_MIN;
    for (int64_t x = xa; x < xb; x++) {
      c0 = min_i64(I64(c0), I64(taps.resample_lower[x])).v;
      c1 = max_i64(I64(c1), I64(taps.resample_upper[x])).v;
    }
    if (c1 - c0 >= strip_texels) trap();  // beyond what the tap geometry allows
    fr.chunk_first_texel[chunk] = c0;
    fr.chunk_last_texel[chunk] = c1;
  }

  const LayerStack& ls = owner<LayerStack>(m);
  int64_t t = ls.layer_target[layer_index(ls.layer_depth)];
  if (t == 0) {
    filter_target(m, fr, FramebufferMix{store(m, layout::framebuffer), ls.layer_rect_x1[0]}, cm);
  } else {
    int64_t d = layer_index(t);
    I64 first = ls.layer_plane_base[d];
    if (first < 0 || first > plane_store_capacity_pixels) trap();
    PlaneMix pm{plane_store_base(m) + (first * 16).v, ls.layer_rect_x0[d], ls.layer_rect_y0[d],
                (I64(ls.layer_rect_x1[d]) - ls.layer_rect_x0[d]).v, first.v};
    filter_target(m, fr, pm, cm);
  }
  return 0;
}
