// Blending into the framebuffer, an ordinary plane and an additive plane; element indices and range
// traps; the resolved-target path against blend_into_target.
//
// Expected framebuffer bytes were worked out by hand from the blend rule: decoded destinations are
// the decode-table check values (byte 1 0x399F22B4, 9 0x3B33070B, 10 0x3B46EB61, 11 0x3B5B518D,
// 64 0x3D51FFEE, 128 0x3E5D0A8B, 254 0x3F7DB8E0, 255 1.0), every step rounded to float32, and the
// result encoded as round-half-up of 255 * enc(x) with enc(x) = 1.055 * x^(5/12) - 0.055 (x * 12.92
// up to 0.0031308) wherever that product lies well away from a half, or through a threshold
// check value where the sum lands on one.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "compose/blend.h"
#include "compose/layer_stack.h"
#include "compose/plane_store.h"
#include "tests/hosted/hosted.h"
#include "tests/unit/check.h"

namespace {

constexpr float nan_f = __builtin_nanf("");

struct Pixel8 {
  uint8_t b[4];
};
struct Sample {
  float r, g, b, a;
};
struct Pixel32 {
  float c[4];
};

uint32_t fbits(float f) { return check::bits(f); }
float from_bits(uint32_t u) {
  float f;
  memcpy(&f, &u, 4);
  return f;
}

// A frame of width w with no layer open.
LayerStack& frame(Mem m, int64_t w, int64_t h) {
  LayerStack& ls = owner<LayerStack>(m);
  ls.layer_rect_x1[0] = w;
  ls.layer_rect_y1[0] = h;
  return ls;
}

// Opens a layer with a plane at depth d over rect (x0, y0)..(x1, y1).
void open_plane(Mem m, int64_t d, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t additive) {
  LayerStack& ls = owner<LayerStack>(m);
  ls.layer_depth = d;
  ls.layer_rect_x0[d] = x0;
  ls.layer_rect_y0[d] = y0;
  ls.layer_rect_x1[d] = x1;
  ls.layer_rect_y1[d] = y1;
  ls.layer_target[d] = d;
  ls.layer_additive[d] = additive;
  ls.layer_plane_base[d] = plane_store_top(m);
  CHECK_EQ(take_plane(m, I64(x1 - x0) * (y1 - y0)), 0);
}

uint8_t* fb(Mem m) { return store(m, layout::framebuffer); }

void set_plane_pixel(Mem m, int64_t byte_offset, const float* v) { memcpy(plane_store_base(m) + byte_offset, v, 16); }

void check_plane_pixel(Mem m, int64_t byte_offset, const Pixel32& want) {
  for (int c = 0; c < 4; c++) {
    uint32_t got;
    memcpy(&got, plane_store_base(m) + byte_offset + 4 * c, 4);
    CHECK_EQ(got, fbits(want.c[c]));
  }
}

// --------------------------------------------------------------------------------------------------
// Framebuffer

struct FramebufferCase {
  Pixel8 dst;
  Sample src;
  Pixel8 want;
};

const FramebufferCase framebuffer_cases[] = {
    // Opaque source: the encoded source whatever was there; enc*255 = 187.516, 136.960, 99.086.
    {{{255, 128, 0, 40}}, {0.5f, 0.25f, 0.125f, 1.0f}, {{188, 137, 99, 255}}},
    // Half over opaque grey: 0.25 + 0.21586 * 0.5 = 0.35793 -> 161.31; alpha 0.5 + 1 * 0.5 = 1.
    {{{128, 128, 128, 255}}, {0.25f, 0.25f, 0.25f, 0.5f}, {{161, 161, 161, 255}}},
    // Onto transparent black: the source itself; alpha 0.4 * 255 = 102.
    {{{0, 0, 0, 0}}, {0.2f, 0.1f, 0.05f, 0.4f}, {{124, 89, 63, 102}}},
    // Transparent-black source at alpha 0.5 darkens: 0.10793 -> 92.37, 0.025635 -> 44.43; byte 1
    // decodes to 0x399F22B4, half of which is exactly threshold 0 (0x391F22B4): byte 1 again.
    // Alpha 0.5 * 255 = 127.5 goes up to 128.
    {{{128, 64, 1, 0}}, {0.0f, 0.0f, 0.0f, 0.5f}, {{92, 44, 1, 128}}},
    // Channels outside [0, alpha] are not corrected: 2 + ... saturates to 255, -1 + 1 * 0.5 is
    // negative (0); alpha 0.5 + (128 / 255) * 0.5 = 0.75098 -> 191.5 -> 192.
    {{{64, 255, 0, 128}}, {2.0f, -1.0f, 0.5f, 0.5f}, {{255, 0, 188, 192}}},
    // k = 0.75: 0.1 + 0.99215 * 0.75 = 0.84333 -> 236.56; 0.1 + 0.0003035 * 0.75 = 0.10023 -> 89.14;
    // 0.1 + 0.75 = 0.85 -> 237.39.
    {{{254, 1, 255, 255}}, {0.1f, 0.1f, 0.1f, 0.25f}, {{237, 89, 237, 255}}},
    // Dark values on the linear part of the curve: 0.0037044 -> 12.08, 0.0050049 -> 15.57,
    // 0.0063131 -> 18.58; alpha 0.01 + (200 / 255) * 0.99 = 0.78647 -> 200.55 -> 201.
    {{{9, 10, 11, 200}}, {0.001f, 0.002f, 0.003f, 0.01f}, {{12, 16, 19, 201}}},
    // Alpha 0, negative alpha and -0.0: nothing changes, whatever the colour.
    {{{128, 64, 1, 7}}, {0.3f, 0.3f, 0.3f, 0.0f}, {{128, 64, 1, 7}}},
    {{{128, 64, 1, 7}}, {0.3f, 0.3f, 0.3f, -0.5f}, {{128, 64, 1, 7}}},
    {{{128, 64, 1, 7}}, {0.3f, 0.3f, 0.3f, -0.0f}, {{128, 64, 1, 7}}},
    // A NaN alpha is blended (the test is ordered) and every byte encodes the NaN as 0.
    {{{128, 64, 1, 7}}, {0.3f, 0.3f, 0.3f, nan_f}, {{0, 0, 0, 0}}},
};

void framebuffer_blend_table() {
  for (const FramebufferCase& c : framebuffer_cases) {
    // Through blend_into_target (depth 0 draws into the framebuffer), at pixel (2, 1) of a 5 x 3 frame.
    Mem m = hosted::fresh_memory();
    frame(m, 5, 3);
    int64_t e = pixel_element_index(m, 0, 2, 1);
    CHECK_EQ(e, 4 * (1 * 5 + 2));
    memcpy(fb(m) + e, c.dst.b, 4);
    CHECK_EQ(blend_into_target(m, e, c.src.r, c.src.g, c.src.b, c.src.a), 0);
    for (int i = 0; i < 4; i++) CHECK_EQ(fb(m)[e + i], c.want.b[i]);
    // Neighbours untouched.
    for (int i = 0; i < 4; i++) CHECK_EQ(fb(m)[e - 4 + i] | fb(m)[e + 4 + i], 0);

    // Through the resolved target.
    memcpy(fb(m) + e, c.dst.b, 4);
    with_blend_target(m, [&](auto t) {
      CHECK_EQ(t.element(2, 1), e);
      t.blend(e, c.src.r, c.src.g, c.src.b, c.src.a);
      return int64_t(0);
    });
    for (int i = 0; i < 4; i++) CHECK_EQ(fb(m)[e + i], c.want.b[i]);
  }
}

// An opaque sample gives exactly the threshold rule's bytes: a channel equal to threshold i is byte
// i + 1, the float just below it byte i (threshold check values 9, 64 and 128).
void framebuffer_thresholds() {
  Mem m = hosted::fresh_memory();
  frame(m, 1, 1);
  struct Case {
    uint32_t x;
    uint8_t want;
  };
  const Case cases[] = {{0x3B3CF936u, 10}, {0x3B3CF935u, 9},   {0x3D553E73u, 65},
                        {0x3D553E72u, 64}, {0x3E5EE9D2u, 129}, {0x3E5EE9D1u, 128}};
  for (const Case& c : cases) {
    memset(fb(m), 77, 4);
    blend_into_framebuffer(m, 0, from_bits(c.x), from_bits(c.x), 0.0f, 1.0f);
    CHECK_EQ(fb(m)[0], c.want);
    CHECK_EQ(fb(m)[1], c.want);
    CHECK_EQ(fb(m)[2], 0);
    CHECK_EQ(fb(m)[3], 255);
  }
}

void framebuffer_range() {
  Mem m = hosted::fresh_memory();
  frame(m, 4, 4);
  const int64_t cap = int64_t(layout::framebuffer_bytes);
  CHECK_NO_TRAP(blend_into_framebuffer(m, cap - 4, 0.5f, 0.5f, 0.5f, 0.5f));
  CHECK_TRAPS(blend_into_framebuffer(m, cap - 3, 0.5f, 0.5f, 0.5f, 0.5f));
  CHECK_TRAPS(blend_into_framebuffer(m, -1, 0.5f, 0.5f, 0.5f, 0.5f));
  CHECK_TRAPS(blend_into_target(m, cap, 0.5f, 0.5f, 0.5f, 0.5f));
  // A sample that changes nothing is dropped before the range is looked at.
  CHECK_NO_TRAP(blend_into_framebuffer(m, cap, 0.5f, 0.5f, 0.5f, 0.0f));
  FramebufferBlend t = framebuffer_blend(m);
  CHECK_NO_TRAP(t.blend(cap - 4, 0.5f, 0.5f, 0.5f, 0.5f));
  CHECK_TRAPS(t.blend(cap - 3, 0.5f, 0.5f, 0.5f, 0.5f));
  CHECK_TRAPS(t.blend(-4, 0.5f, 0.5f, 0.5f, 0.5f));
}

// --------------------------------------------------------------------------------------------------
// Planes

struct PlaneCase {
  Pixel32 dst;
  Sample src;
  Pixel32 ordinary;  // source-over: src + d * (1 - a)
  Pixel32 additive;  // src + d
};

const PlaneCase plane_cases[] = {
    {{{0.5f, 0.25f, 0.125f, 0.5f}}, {0.25f, 0.25f, 0.25f, 0.5f}, {{0.5f, 0.375f, 0.3125f, 0.75f}},
     {{0.75f, 0.5f, 0.375f, 1.0f}}},
    // Nothing is clamped: channels above alpha or negative, sums above 1.
    {{{1.0f, 1.0f, 1.0f, 1.0f}}, {3.0f, -2.0f, 0.0f, 0.25f}, {{3.75f, -1.25f, 0.75f, 1.0f}},
     {{4.0f, -1.0f, 1.0f, 1.25f}}},
    // Rounded steps: k = 1 - 0.3 = 0x3F333333, 0.7 * k = 0x3EFAE147; sums 0x3F170A3D, 0x3F30A3D7,
    // 0x3F4A3D70. Additive: 0.1 + 0.7 = 0x3F4CCCCD, 0.2 + 0.7 = 0x3F666666, 0.3 + 0.7 = 1.
    {{{0.7f, 0.7f, 0.7f, 0.7f}},
     {0.1f, 0.2f, 0.3f, 0.3f},
     {{from_bits(0x3F170A3Du), from_bits(0x3F30A3D7u), from_bits(0x3F4A3D70u), from_bits(0x3F4A3D70u)}},
     {{from_bits(0x3F4CCCCDu), from_bits(0x3F666666u), 1.0f, 1.0f}}},
    // Two samples of alpha 0.75 leave 1.5 in an additive plane.
    {{{0.5f, 0.5f, 0.5f, 0.75f}}, {0.25f, 0.5f, 1.0f, 0.75f}, {{0.375f, 0.625f, 1.125f, 0.9375f}},
     {{0.75f, 1.0f, 1.5f, 1.5f}}},
    // Alpha 0, -0.0 and negative: unchanged, also in an additive plane.
    {{{0.5f, 0.5f, 0.5f, 0.5f}}, {0.25f, 0.25f, 0.25f, 0.0f}, {{0.5f, 0.5f, 0.5f, 0.5f}}, {{0.5f, 0.5f, 0.5f, 0.5f}}},
    {{{0.5f, 0.5f, 0.5f, 0.5f}}, {0.25f, 0.25f, 0.25f, -0.0f}, {{0.5f, 0.5f, 0.5f, 0.5f}}, {{0.5f, 0.5f, 0.5f, 0.5f}}},
    {{{0.5f, 0.5f, 0.5f, 0.5f}}, {1.0f, 1.0f, 1.0f, -2.0f}, {{0.5f, 0.5f, 0.5f, 0.5f}}, {{0.5f, 0.5f, 0.5f, 0.5f}}},
    // NaN alpha: every value NaN in an ordinary plane; in an additive plane colour adds normally.
    {{{0.5f, 0.5f, 0.5f, 0.5f}},
     {0.25f, 0.125f, 0.0f, nan_f},
     {{nan_f, nan_f, nan_f, nan_f}},
     {{0.75f, 0.625f, 0.5f, nan_f}}},
};

void plane_blend_table() {
  for (const PlaneCase& c : plane_cases) {
    for (int additive = 0; additive < 2; additive++) {
      const Pixel32& want = additive ? c.additive : c.ordinary;
      Mem m = hosted::fresh_memory();
      frame(m, 64, 64);
      open_plane(m, 1, 0, 0, 8, 8, 0);  // a plane below, so that the tested plane does not start at 0
      open_plane(m, 2, 10, 20, 16, 24, additive);
      int64_t e = pixel_element_index(m, 2, 13, 22);
      CHECK_EQ(e, 4 * ((22 - 20) * 6 + (13 - 10)));
      int64_t o = plane_element_offset(m, 2, e).v;
      CHECK_EQ(o, 64 * 16 + e * 4);
      set_plane_pixel(m, o, c.dst.c);
      CHECK_EQ(blend_into_target(m, e, c.src.r, c.src.g, c.src.b, c.src.a), 0);
      check_plane_pixel(m, o, want);
      // NaNs are stored canonical.
      for (int ch = 0; ch < 4; ch++)
        if (isnan(want.c[ch])) CHECK_EQ(load_u32le(plane_store_base(m), plane_store_capacity_bytes, o + 4 * ch), 0x7FC00000u);
      // The neighbours and the plane below are untouched.
      check_plane_pixel(m, o - 16, Pixel32{{0, 0, 0, 0}});
      check_plane_pixel(m, o + 16, Pixel32{{0, 0, 0, 0}});

      // The resolved target gives the same values.
      set_plane_pixel(m, o, c.dst.c);
      with_blend_target(m, [&](auto t) {
        CHECK_EQ(t.element(13, 22), e);
        t.blend(e, c.src.r, c.src.g, c.src.b, c.src.a);
        return int64_t(0);
      });
      check_plane_pixel(m, o, want);
    }
  }
}

// An elided layer draws into its parent's target, and that plane's additive flag decides.
void elided_layer_uses_parent_target() {
  Mem m = hosted::fresh_memory();
  LayerStack& ls = frame(m, 32, 32);
  open_plane(m, 1, 4, 4, 12, 12, 1);
  ls.layer_depth = 2;
  ls.layer_target[2] = 1;
  ls.layer_additive[2] = 0;
  ls.layer_rect_x0[2] = 5;  // the elided layer's own (smaller) rect plays no part in addressing
  ls.layer_rect_y0[2] = 5;
  ls.layer_rect_x1[2] = 8;
  ls.layer_rect_y1[2] = 8;
  int64_t e = pixel_element_index(m, ls.layer_target[2], 4, 4);
  CHECK_EQ(e, 0);
  blend_into_target(m, e, 0.5f, 0.5f, 0.5f, 0.75f);
  blend_into_target(m, e, 0.5f, 0.5f, 0.5f, 0.75f);
  check_plane_pixel(m, 0, Pixel32{{1.0f, 1.0f, 1.0f, 1.5f}});
  // Back at depth 0 the framebuffer is the target again.
  ls.layer_depth = 0;
  blend_into_target(m, pixel_element_index(m, 0, 1, 0), 0.0f, 0.0f, 0.0f, 1.0f);
  CHECK_EQ(fb(m)[4 + 3], 255);
}

void element_indices() {
  Mem m = hosted::fresh_memory();
  frame(m, 7, 5);
  open_plane(m, 1, 3, 2, 9, 6, 0);
  // Framebuffer: byte offsets, rows as wide as the frame.
  CHECK_EQ(pixel_element_index(m, 0, 0, 0), 0);
  CHECK_EQ(pixel_element_index(m, 0, 6, 4), 4 * (4 * 7 + 6));
  // Plane: (x0, y0) is 0, (x1 - 1, y1 - 1) is 4 * (w * h - 1).
  CHECK_EQ(pixel_element_index(m, 1, 3, 2), 0);
  CHECK_EQ(pixel_element_index(m, 1, 8, 5), 4 * (6 * 4 - 1));
  CHECK_EQ(pixel_element_index(m, 1, 3, 3), 4 * 6);
  // Target ids outside 0..16 trap.
  CHECK_TRAPS(pixel_element_index(m, 17, 0, 0));
  CHECK_TRAPS(pixel_element_index(m, -1, 0, 0));
  // So does a corrupt depth or target in the stack.
  LayerStack& ls = owner<LayerStack>(m);
  ls.layer_depth = 17;
  CHECK_TRAPS(blend_into_target(m, 0, 0.5f, 0.5f, 0.5f, 0.5f));
  ls.layer_depth = 1;
  ls.layer_target[1] = 17;
  CHECK_TRAPS(blend_into_target(m, 0, 0.5f, 0.5f, 0.5f, 0.5f));
}

void plane_range() {
  Mem m = hosted::fresh_memory();
  frame(m, 16, 16);
  LayerStack& ls = owner<LayerStack>(m);
  // A plane whose base sits near the end of the store: element indices past the store trap.
  ls.layer_depth = 1;
  ls.layer_target[1] = 1;
  ls.layer_plane_base[1] = plane_store_capacity_pixels - 2;
  ls.layer_rect_x1[1] = 2;
  ls.layer_rect_y1[1] = 1;
  CHECK_NO_TRAP(blend_into_target(m, 4, 0.5f, 0.5f, 0.5f, 0.5f));
  CHECK_TRAPS(blend_into_target(m, 5, 0.5f, 0.5f, 0.5f, 0.5f));
  CHECK_TRAPS(blend_into_target(m, 8, 0.5f, 0.5f, 0.5f, 0.5f));
  CHECK_NO_TRAP(blend_into_target(m, 8, 0.5f, 0.5f, 0.5f, 0.0f));  // dropped before it is addressed
  PlaneBlend<false> t = plane_blend<false>(m, 1);
  CHECK_NO_TRAP(t.blend(4, 0.5f, 0.5f, 0.5f, 0.5f));
  CHECK_TRAPS(t.blend(5, 0.5f, 0.5f, 0.5f, 0.5f));
  // Below the store's start.
  ls.layer_plane_base[1] = 1;
  CHECK_NO_TRAP(blend_into_target(m, -4, 0.5f, 0.5f, 0.5f, 0.5f));
  CHECK_TRAPS(blend_into_target(m, -5, 0.5f, 0.5f, 0.5f, 0.5f));
  PlaneBlend<true> u = plane_blend<true>(m, 1);
  CHECK_NO_TRAP(u.blend(-4, 0.5f, 0.5f, 0.5f, 0.5f));
  CHECK_TRAPS(u.blend(-5, 0.5f, 0.5f, 0.5f, 0.5f));
}

}  // namespace

int main() {
  framebuffer_blend_table();
  framebuffer_thresholds();
  framebuffer_range();
  plane_blend_table();
  elided_layer_uses_parent_target();
  element_indices();
  plane_range();
  return check::summary();
}
