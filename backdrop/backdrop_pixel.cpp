// The backdrop filter pixel by pixel: the reference of the row path in backdrop_rows.cpp.
#include "backdrop/backdrop.h"

#include "backdrop/pyramid_passes.h"
#include "backdrop/pyramid_setup.h"
#include "compose/blend.h"
#include "compose/clip.h"
#include "compose/layer_stack.h"
#include "compose/plane_store.h"
#include "shapes/record_fields.h"
#include "shapes/rounded_rect.h"
#include "stream/state/work_budget.h"
#include "support/record_field.h"
#include "support/srgb.h"

namespace {

// Alpha must exceed this before it is used as a divisor; at or below it the unpremultiplied colour
// and alpha are all 0.
constexpr F32 alpha_floor = F32(1.0f) / 1000000.0f;
static_assert(alpha_floor.bits() == 0x358637BDu, "colour-matrix alpha floor");

BackdropPixel& backdrop_pixel(Mem m) { return owner<BackdropState>(m).pixel; }

}  // namespace

// The matrix acts on unpremultiplied sRGB-coded colour, so the pixel is divided by its alpha and
// encoded first, then decoded and premultiplied by the new alpha. All four channels of
// backdrop_filtered must be filled beforehand.
int64_t apply_effect_color_matrix(Mem m, int64_t payload_slot) {
  BackdropPixel& p = backdrop_pixel(m);
  F32 a = clamp_unit(p.backdrop_filtered[3]);
  for (int64_t c = 0; c < 4; c++) {
    p.backdrop_unpremultiplied[c] = 0.0f;
    if (a > alpha_floor) p.backdrop_unpremultiplied[c] = c == 3 ? a : linear_to_srgb_signed(p.backdrop_filtered[c] / a);
  }
  // Rows read the unpremultiplied copy, so overwriting backdrop_filtered does not disturb later
  // rows. When that copy is zero only the offset column counts: an alpha offset of 0.25 gives
  // alpha 0.25 even over a transparent pixel.
  for (int64_t r = 0; r < 4; r++) {
    F32 acc = 0.0f;
    for (int64_t k = 0; k < 4; k++)
      acc = acc + (p.backdrop_unpremultiplied[k] * color_matrix_entry(m, payload_slot, 5 * r + k));
    p.backdrop_filtered[r] = clamp_unit(acc + color_matrix_entry(m, payload_slot, 5 * r + 4));
  }
  for (int64_t c = 0; c < 3; c++) p.backdrop_filtered[c] = srgb_to_linear(p.backdrop_filtered[c]) * p.backdrop_filtered[3];
  return 0;
}

// Tap entries x and final_y_entries + y must already be set for this pixel.
int64_t write_backdrop_pixel(Mem m, int64_t x, int64_t y, int64_t slot, int64_t payload_slot, F32 coverage) {
  const LayerStack& ls = owner<LayerStack>(m);
  int64_t t = ls.layer_target[layer_index(ls.layer_depth)];
  int64_t e = pixel_element_index(m, t, x, y);
  BackdropPixel& p = backdrop_pixel(m);
  for (int64_t c = 0; c < 4; c++) p.backdrop_filtered[c] = pyramid_sample_bilinear(m, slot, x, (I64(final_y_entries) + y).v, c);
  if (record_field(m, 18) != 0.0f) apply_effect_color_matrix(m, payload_slot);
  for (int64_t c = 0; c < 4; c++) {
    F32 old = target_load_channel(m, t, e, c);
    F32 mixed = lerp_f32(old, p.backdrop_filtered[c], coverage);
    if (t == 0) {
      uint64_t at = checked_index(I64(e) + c, framebuffer_capacity_bytes);
      store(m, layout::framebuffer)[at] = uint8_t((c == 3 ? unit_to_u8(mixed) : linear_to_srgb8(mixed)).v);
    } else {
      plane_store_f32(m, plane_element_offset(m, t, e) + I64(4) * c, mixed);
    }
  }
  return 0;
}

// The final taps are set only after the pyramid is built, because its passes use entries 5x + k of
// the same table.
int64_t draw_backdrop_filter_per_pixel(Mem m, int64_t payload_slot) {
  BackdropRegion r;
  if (!backdrop_region(m, r)) return 0;
  if (charge_work_budget(m, I64(r.x1) - r.x0, I64(r.y1) - r.y0)) return 1;
  if (setup_backdrop_blur(m) == 0) return 1;
  int64_t slot = build_backdrop_pyramid(m);
  if (slot < 0) return 1;
  RecordFields f;
  load_record_fields(m, f);
  F32 hw = record_field(m, 2) * 0.5f;
  F32 hh = record_field(m, 3) * 0.5f;
  const PyramidSetup& p = pyramid_setup(m);
  I64 n0x = p.pyramid_level0_size[0], n0y = p.pyramid_level0_size[1];
  F32 ox = p.pyramid_origin[0], oy = p.pyramid_origin[1];
  for (I64 x = r.x0; x < r.x1; x += 1)
    set_resample_tap(m, x.v, n0x.v, 1, ((f32_from_i64(x) + 0.5f) - ox) / f32_from_i64(n0x * 2));
  for (I64 y = r.y0; y < r.y1; y += 1) {
    F32 py = f32_from_i64(y) + 0.5f;
    set_resample_tap(m, (I64(final_y_entries) + y).v, n0y.v, n0x.v, (py - oy) / f32_from_i64(n0y * 2));
    for (I64 x = r.x0; x < r.x1; x += 1) {
      F32 px = f32_from_i64(x) + 0.5f;
      F32 d = record_rect_distance(f, px - (record_field(m, 0) + hw), py - (record_field(m, 1) + hh), hw, hh, 0.0f);
      // The edge ramp is one pixel wide: distance -0.5 gives 1, 0 gives 0.5 and 0.5 gives 0. The
      // products are grouped as in filter_row, which keeps the rounding equal.
      F32 coverage = (clamp_unit(0.5f - d) * clip_coverage_at(m, px, py)) * record_field(m, 11);
      if (coverage > 0.0f && write_backdrop_pixel(m, x.v, y.v, slot, payload_slot, coverage)) return 1;
    }
  }
  return 0;
}
