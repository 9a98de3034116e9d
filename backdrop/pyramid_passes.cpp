/*
 * Computes the blur pyramid one channel of one texel at a time. build_pyramid_with picks the slots
 * and calls a pass per level; run_pyramid_pass prepares the taps, charges the work and then
 * filters each destination texel. Both filters are sums of bilinear samples, which fetch their
 * texels from the pyramid buffer or, for slot -1, from the current target. The passes share one
 * tap table and one destination range, so those must belong to the current pass before any sample
 * is taken.
 */
#include "backdrop/pyramid_passes.h"

#include "backdrop/pyramid_setup.h"
#include "compose/blend.h"
#include "compose/layer_stack.h"
#include "compose/plane_store.h"
#include "stream/state/work_budget.h"
#include "support/half_float.h"
#include "support/srgb.h"

namespace {

constexpr int64_t pyramid_buffer_bytes = int64_t(PyramidBuffer::slot_bytes);

F32 entry_fraction(const ResampleTaps& t, int64_t e) {
  return t.resample_fraction[checked_index(e, ResampleTaps::entries)];
}
int64_t entry_lower(const ResampleTaps& t, int64_t e) { return t.resample_lower[checked_index(e, ResampleTaps::entries)]; }
int64_t entry_upper(const ResampleTaps& t, int64_t e) { return t.resample_upper[checked_index(e, ResampleTaps::entries)]; }

}  // namespace

F32 target_load_channel(Mem m, int64_t target, int64_t element, int64_t channel) {
  if (target != 0) return plane_load_f32(m, plane_element_offset(m, target, element) + I64(4) * channel);
  I64 o = I64(element) + channel;
  uint64_t at = checked_index(o, framebuffer_capacity_bytes);
  I64 b = store(m, layout::framebuffer)[at];
  if (channel == 3) return f32_from_i64(b) / 255.0f;
  return srgb8_to_linear(b);
}

F32 pyramid_source_channel(Mem m, int64_t slot, int64_t texel, int64_t channel) {
  if (slot >= 0) {
    // A texel is four 2-byte channels, low byte first: slot 100, texel 3, channel 2 lies at bytes
    // 828 and 829.
    I64 o = ((I64(slot) + texel) * 8) + I64(2) * channel;
    uint64_t lo = checked_index(o, pyramid_buffer_bytes);
    uint64_t hi = checked_index(o + 1, pyramid_buffer_bytes);
    const uint8_t* b = pyramid_texel_bytes(m);
    return decode_f16(uint32_t(b[lo]) + 256u * uint32_t(b[hi]));
  }
  const LayerStack& ls = owner<LayerStack>(m);
  int64_t t = ls.layer_target[layer_index(ls.layer_depth)];
  if (t == 0) return target_load_channel(m, 0, (I64(4) * texel).v, channel);
  // Taps address whole frame pixels, but a plane stores just its layer rect, so the index is split
  // back into x and y for the rect test. With a frame width of 1920, texel 3850 is x = 10, y = 2.
  I64 w = pyramid_setup(m).pyramid_frame_size[0];
  I64 x = I64(texel) % w, y = I64(texel) / w;
  int64_t p = layer_index(t);
  if (x < ls.layer_rect_x0[p] || y < ls.layer_rect_y0[p] || x >= ls.layer_rect_x1[p] || y >= ls.layer_rect_y1[p])
    return 0.0f;
  return target_load_channel(m, t, pixel_element_index(m, t, x.v, y.v), channel);
}

// The y entries already hold row offsets (row times row width), so adding an x entry gives a texel
// index. Interpolation runs along x first and then y, the order the row path uses when it caches
// horizontal results; swapping it could change the rounding.
F32 pyramid_sample_bilinear(Mem m, int64_t slot, int64_t x_entry, int64_t y_entry, int64_t channel) {
  const ResampleTaps& t = resample_taps(m);
  I64 x0 = entry_lower(t, x_entry), x1 = entry_upper(t, x_entry);
  I64 y0 = entry_lower(t, y_entry), y1 = entry_upper(t, y_entry);
  F32 fx = entry_fraction(t, x_entry), fy = entry_fraction(t, y_entry);
  F32 s00 = pyramid_source_channel(m, slot, (x0 + y0).v, channel);
  F32 s10 = pyramid_source_channel(m, slot, (x1 + y0).v, channel);
  F32 top = lerp_f32(s00, s10, fx);
  F32 s01 = pyramid_source_channel(m, slot, (x0 + y1).v, channel);
  F32 s11 = pyramid_source_channel(m, slot, (x1 + y1).v, channel);
  F32 bottom = lerp_f32(s01, s11, fx);
  return lerp_f32(top, bottom, fy);
}

// Offsets -2..2 step through the five tap entries of each axis. The inner four samples weigh 1/8
// each and the four overlapping outer boxes 1/8 per box, so the centre totals 4/32, edge middles
// 2/32 and corners 1/32; everything sums to 1. The order of additions matches downsample_13tap in
// the row path, and changing it in one place could make the results differ.
F32 pyramid_downsample_13tap(Mem m, int64_t slot, int64_t x_entry, int64_t y_entry, int64_t channel) {
  auto b = [&](int64_t dx, int64_t dy) {
    return pyramid_sample_bilinear(m, slot, (I64(x_entry) + dx).v, (I64(y_entry) + dy).v, channel);
  };
  F32 a = b(-2, -2), bb = b(0, -2), c = b(2, -2);
  F32 d = b(-1, -1), e = b(1, -1);
  F32 f = b(-2, 0), g = b(0, 0), h = b(2, 0);
  F32 i = b(-1, 1), j = b(1, 1);
  F32 k = b(-2, 2), l = b(0, 2), n = b(2, 2);
  F32 inner = (((d + e) + i) + j) / 8.0f;
  F32 top_left = (((a + bb) + g) + f) / 32.0f;
  F32 top_right = (((bb + c) + h) + g) / 32.0f;
  F32 bottom_left = (((f + g) + l) + k) / 32.0f;
  F32 bottom_right = (((g + h) + n) + l) / 32.0f;
  return (((inner + top_left) + top_right) + bottom_left) + bottom_right;
}

// Weights are 4 for the centre, 2 per edge and 1 per corner, 16 in total. The tent touches only
// entries k = 1..3, which leaves k = 0 of each axis, two before the centre, for the blend source's
// own tap.
F32 pyramid_upsample_tent(Mem m, int64_t slot, int64_t x_entry, int64_t y_entry, int64_t channel,
                          int64_t blend_slot) {
  auto b = [&](int64_t dx, int64_t dy) {
    return pyramid_sample_bilinear(m, slot, (I64(x_entry) + dx).v, (I64(y_entry) + dy).v, channel);
  };
  F32 centre = b(0, 0);
  F32 e0 = b(1, 0), e1 = b(-1, 0), e2 = b(0, 1), e3 = b(0, -1);
  F32 edges = ((e0 + e1) + e2) + e3;
  F32 c0 = b(1, 1), c1 = b(-1, -1), c2 = b(1, -1), c3 = b(-1, 1);
  F32 corners = ((c0 + c1) + c2) + c3;
  F32 value = (((centre * 4.0f) + (edges * 2.0f)) + corners) / 16.0f;
  if (blend_slot < 0) return value;
  F32 blend_source =
      pyramid_sample_bilinear(m, blend_slot, (I64(x_entry) - 2).v, (I64(y_entry) - 2).v, channel);
  // A level blend of 0 keeps the downsampled level alone, 1 the upsampled value alone.
  return lerp_f32(blend_source, value, pyramid_setup(m).pyramid_level_blend);
}

int64_t charge_pyramid_pass(Mem m, int64_t up, int64_t blend) {
  const PyramidSetup& p = pyramid_setup(m);
  I64 area = (I64(p.pass_dest_end[0]) - p.pass_dest_first[0]) * (I64(p.pass_dest_end[1]) - p.pass_dest_first[1]);
  // The formula relies on up and blend being exactly 0 or 1; a 100 x 50 down pass charges 5000 *
  // 13 = 65000.
  return charge_work_budget(m, area, I64(13) - I64(4) * up + blend);
}

int64_t run_pyramid_pass(Mem m, int64_t level, int64_t source, int64_t destination, int64_t up, int64_t blend_slot) {
  int64_t e = blend_slot >= 0 ? 1 : 0;
  // Both axes come first because the charge and the loops below read the pass range.
  if (build_pyramid_pass_taps(m, level, 0, up, e)) return 1;
  if (build_pyramid_pass_taps(m, level, 1, up, e)) return 1;
  if (charge_pyramid_pass(m, up, e)) return 1;
  const PyramidSetup& p = pyramid_setup(m);
  I64 width = I64(p.pyramid_level0_size[0]) >> level;
  uint8_t* bytes = pyramid_texel_bytes(m);
  for (I64 y = p.pass_dest_first[1]; y < p.pass_dest_end[1]; y += 1) {
    for (I64 x = p.pass_dest_first[0]; x < p.pass_dest_end[0]; x += 1) {
      for (I64 c = 0; c < 4; c += 1) {
        // Each coordinate owns five entries and + 2 selects the middle one. The y entries start at
        // 5 * 2048 = 10240, so x = 3 uses entry 17 and y = 3 entry 10257; x must stay below 2048
        // to keep clear of them.
        I64 ex = I64(5) * x + 2, ey = I64(5) * (I64(2048) + y) + 2;
        F32 value = up ? pyramid_upsample_tent(m, source, ex.v, ey.v, c.v, blend_slot)
                       : pyramid_downsample_13tap(m, source, ex.v, ey.v, c.v);
        uint32_t h = encode_f16_trunc(value);
        I64 t = I64(destination) + y * width + x;
        I64 o = I64(8) * t + I64(2) * c;
        bytes[checked_index(o, pyramid_buffer_bytes)] = uint8_t(h & 255u);
        bytes[checked_index(o + 1, pyramid_buffer_bytes)] = uint8_t(h >> 8);
      }
    }
  }
  return 0;
}

// Level 1 halves both sides, rounding down, so it fits in a quarter of level 0. For 400 x 200,
// level 0 fills texels 0 to 79999, level 1 starts at 80000 and the third slot at 100000.
PyramidSlots pyramid_slots(Mem m) {
  const PyramidSetup& p = pyramid_setup(m);
  I64 area = I64(p.pyramid_level0_size[0]) * p.pyramid_level0_size[1];
  return PyramidSlots{area.v, (area + area / 4).v};
}

// With depth 2 the down passes write slot 0, A0 and slot 0 again; the up passes then write the
// third slot, blending in level 1 from A0, and finally slot 0. With depth 1 the result is in the
// third slot, and with depth 0 no up pass runs, so callers must use the returned slot.
int64_t build_pyramid_with(Mem m, PyramidPass pass) {
  PyramidSlots s = pyramid_slots(m);
  int64_t depth = pyramid_setup(m).pyramid_depth;
  int64_t source = -1, previous = -1;
  for (I64 level = 0; level <= depth; level += 1) {
    int64_t destination = ((level % 2) * s.area).v;
    if (pass(m, level.v, source, destination, 0, -1)) return -1;
    // After the loop this is the slot of level N - 1, still intact because the last down pass
    // wrote to the other slot.
    previous = source;
    source = destination;
  }
  for (I64 level = I64(depth) - 1; level >= 0; level -= 1) {
    // The destination always differs from the source, since a pass reads neighbouring texels while
    // it writes.
    int64_t destination = source == s.third ? 0 : s.third;
    if (pass(m, level.v, source, destination, 1, previous)) return -1;
    // Only the first up pass blends; a later one may overwrite the slot that held the blend
    // source.
    previous = -1;
    source = destination;
  }
  return source;
}

int64_t build_backdrop_pyramid(Mem m) { return build_pyramid_with(m, run_pyramid_pass); }
