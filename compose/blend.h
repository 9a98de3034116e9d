// Blending premultiplied linear samples into the current target: the framebuffer (sRGB-encoded
// colour bytes and linear alpha bytes, source-over in linear light with the destination decoded and
// re-encoded on every sample) or the plane of an open layer (float32, source-over, or plain addition
// in an additive plane). A sample with alpha 0 or less (ordered comparison: a NaN alpha is blended)
// changes nothing.
//
// blend_into_target looks the target up for every sample. Pixel loops resolve it once instead:
// with_blend_target(m, f) calls f with a FramebufferBlend, PlaneBlend<false> or PlaneBlend<true> for
// the current target, whose element() and blend() make no decision that depends on the target.
#pragma once
#include <stdint.h>
#include "compose/framebuffer_pages.h"
#include "compose/layer_stack.h"
#include "compose/plane_store.h"
#include "support/convert.h"
#include "support/float_memory.h"
#include "support/mem.h"
#include "support/srgb.h"

constexpr int64_t framebuffer_capacity_bytes = int64_t(layout::framebuffer_bytes);

// The four bytes of a framebuffer pixel whose bytes were d (R, G, B, A in memory order) after the
// blend: each colour byte becomes the encoding of src + decode(byte) * (1 - a), the alpha byte that of
// a + (byte / 255) * (1 - a). The caller has tested a > 0 (or NaN).
__attribute__((always_inline)) inline uint32_t blended_framebuffer_pixel(uint32_t d, F32 r, F32 g, F32 b, F32 a) {
  uint8_t in[4], out[4];
  __builtin_memcpy(in, &d, 4);
  F32 k = 1.0f - a;
  out[0] = uint8_t(linear_to_srgb8(r + srgb8_to_linear(I64(in[0])) * k).v);
  out[1] = uint8_t(linear_to_srgb8(g + srgb8_to_linear(I64(in[1])) * k).v);
  out[2] = uint8_t(linear_to_srgb8(b + srgb8_to_linear(I64(in[2])) * k).v);
  out[3] = uint8_t(unit_to_u8(a + u8_to_unit(I64(in[3])) * k).v);  // u8_to_unit: byte / 255
  uint32_t result;
  __builtin_memcpy(&result, out, 4);
  return result;
}

// One framebuffer pixel at p blended in place.
inline void blend_framebuffer_pixel(uint8_t* p, F32 r, F32 g, F32 b, F32 a) {
  uint32_t d;
  __builtin_memcpy(&d, p, 4);
  d = blended_framebuffer_pixel(d, r, g, b, a);
  __builtin_memcpy(p, &d, 4);
}

// One plane pixel at p (four float32): each channel becomes src + d * k, the product first.
// k is 1 - a for an ordinary plane and 1 for an additive one (d * 1 is d exactly).
inline void blend_plane_pixel(uint8_t* p, F32 r, F32 g, F32 b, F32 a, F32 k) {
  store_f32(p, r + load_f32(p) * k);
  store_f32(p + 4, g + load_f32(p + 4) * k);
  store_f32(p + 8, b + load_f32(p + 8) * k);
  store_f32(p + 12, a + load_f32(p + 12) * k);
}

// The element index of frame pixel (x, y) in target `target`: 0 is the framebuffer (the pixel's byte
// offset, rows as wide as the depth-0 layer rect), p the plane of depth p (the index of the pixel's R
// value, counted in float32 values from the plane's first pixel). The pixel is not range-tested here.
inline int64_t pixel_element_index(Mem m, int64_t target, int64_t x, int64_t y) {
  const LayerStack& ls = owner<LayerStack>(m);
  if (target == 0) return (I64(4) * (I64(y) * ls.layer_rect_x1[0] + x)).v;
  int64_t p = layer_index(target);
  I64 x0 = ls.layer_rect_x0[p], y0 = ls.layer_rect_y0[p];
  I64 w = I64(ls.layer_rect_x1[p]) - x0;
  return (I64(4) * ((I64(y) - y0) * w + (I64(x) - x0))).v;
}

// The framebuffer branch of blend_into_target; offset is the pixel's byte offset, and all four bytes
// must lie inside the framebuffer. Returns 0.
inline int64_t blend_into_framebuffer(Mem m, int64_t offset, F32 r, F32 g, F32 b, F32 a) {
  if (a <= 0.0f) return 0;
  check_byte_range(offset, 4, framebuffer_capacity_bytes);
  blend_framebuffer_pixel(store(m, layout::framebuffer) + offset, r, g, b, a);
  return 0;
}

// Blends one sample into the target of the current depth at element index `element`. Returns 0.
inline int64_t blend_into_target(Mem m, int64_t element, F32 r, F32 g, F32 b, F32 a) {
  const LayerStack& ls = owner<LayerStack>(m);
  int64_t t = ls.layer_target[layer_index(ls.layer_depth)];
  if (t == 0) return blend_into_framebuffer(m, element, r, g, b, a);
  if (a <= 0.0f) return 0;
  I64 o = plane_element_offset(m, t, element);
  F32 k = ls.layer_additive[layer_index(t)] ? F32(1.0f) : 1.0f - a;
  check_byte_range(o, 16, plane_store_capacity_bytes);
  blend_plane_pixel(plane_store_base(m) + o.v, r, g, b, a, k);
  return 0;
}

// The framebuffer as a resolved target.
//
// The pixel blend is a function of the four destination bytes and the four sample values only, so a
// pixel whose bytes and sample equal those of the last blended pixel gets that pixel's result without
// recomputing it: uniform backgrounds under uniform samples cost a comparison per pixel. The sample is
// compared by value: values that compare equal are the same float but for the sign of a zero, and a
// zero colour channel gives the same byte with either sign (every encoder maps both to 0; alpha is
// positive here); a NaN never compares equal, so it is always blended anew. The memo starts with a NaN
// alpha, which no sample matches. A sample of alpha 1 does not depend on the destination at all: its
// weight 1 - a is 0, and decode(byte) * 0 and (byte / 255) * 0 are +0 for every byte, so such a pixel
// takes the memo whatever its bytes.
//
// Before a pixel's page is first read it is touched (compose/framebuffer_pages.h), so that a page of
// a never-written part of the frame faults once, not twice. The blends keep a window of element
// indices inside one page already touched; only a pixel outside it takes the way through the page
// bits, and that way also holds the range check of the element (the window lies inside the
// framebuffer).
struct FramebufferBlend {
  uint8_t* base;
  int64_t width;     // row length in pixels
  uint8_t* present;  // FramebufferPages::present
  mutable int64_t window_first = 0, window_size = 0;  // elements [first, first + size) need no touch
  mutable uint32_t memo_dest = 0, memo_result = 0;
  mutable F32 memo_r = 0.0f, memo_g = 0.0f, memo_b = 0.0f, memo_a = F32::from_bits(F32::canonical_nan_bits);

  // The element index of frame pixel (x, y); the next pixel of the row is 4 further.
  int64_t element(int64_t x, int64_t y) const { return (I64(4) * (I64(y) * width + x)).v; }

  // A pixel outside the window: the range check, its page touched, the window moved to that page.
  __attribute__((noinline)) void reach(int64_t element) const {
    if (uint64_t(element) > uint64_t(framebuffer_capacity_bytes - 4)) trap();
    int64_t page = element / framebuffer_page_bytes;
    touch_framebuffer_page(base, present, page);
    window_first = page * framebuffer_page_bytes;
    window_size = framebuffer_page_bytes - 3;  // the pixels whose four bytes lie in the page
  }

  void blend(int64_t element, F32 r, F32 g, F32 b, F32 a) const {
    if (a <= 0.0f) return;
    if (uint64_t(element) - uint64_t(window_first) >= uint64_t(window_size)) reach(element);
    uint8_t* p = base + element;
    uint32_t dest;
    __builtin_memcpy(&dest, p, 4);
    if ((dest == memo_dest || a == 1.0f) && a == memo_a && r == memo_r && g == memo_g && b == memo_b) {
      __builtin_memcpy(p, &memo_result, 4);
      return;
    }
    uint32_t result = blended_framebuffer_pixel(dest, r, g, b, a);
    __builtin_memcpy(p, &result, 4);
    memo_dest = dest, memo_result = result;
    memo_r = r, memo_g = g, memo_b = b, memo_a = a;
  }

  // The same sample blended into the n pixels from element on, the next pixel 4 further each time;
  // the same bytes as n calls of blend(). The whole run must lie inside the framebuffer.
  void blend_run(int64_t element, int64_t n, F32 r, F32 g, F32 b, F32 a) const {
    if (n <= 0 || a <= 0.0f) return;
    const uint64_t cap = uint64_t(framebuffer_capacity_bytes);
    if (uint64_t(element) > cap - 4 || uint64_t(n) > (cap - uint64_t(element)) / 4) trap();
    for (int64_t page = element / framebuffer_page_bytes, last = (element + 4 * n - 1) / framebuffer_page_bytes;
         page <= last; page++)
      touch_framebuffer_page(base, present, page);
    uint8_t* p = base + element;
    bool same_sample = a == memo_a && r == memo_r && g == memo_g && b == memo_b;
    uint32_t last_dest = memo_dest, last_result = memo_result;
    if (a == 1.0f) {  // the same bytes for every destination
      if (!same_sample) {
        __builtin_memcpy(&last_dest, p, 4);
        last_result = blended_framebuffer_pixel(last_dest, r, g, b, a);
      }
      for (int64_t k = 0; k < n; k++, p += 4) __builtin_memcpy(p, &last_result, 4);
      memo_dest = last_dest, memo_result = last_result;
      memo_r = r, memo_g = g, memo_b = b, memo_a = a;
      return;
    }
    for (int64_t k = 0; k < n; k++, p += 4) {
      uint32_t dest;
      __builtin_memcpy(&dest, p, 4);
      if (same_sample && dest == last_dest) {
        __builtin_memcpy(p, &last_result, 4);
        continue;
      }
      last_dest = dest;
      last_result = blended_framebuffer_pixel(dest, r, g, b, a);
      __builtin_memcpy(p, &last_result, 4);
      same_sample = true;
    }
    memo_dest = last_dest, memo_result = last_result;
    memo_r = r, memo_g = g, memo_b = b, memo_a = a;
  }
};

// A layer's plane as a resolved target; Additive selects plain addition.
template <bool Additive>
struct PlaneBlend {
  uint8_t* base;        // the plane's first pixel
  int64_t x0, y0, width;  // its layer rect's origin and width
  int64_t lowest;       // element indices [lowest, highest] keep the pixel inside the store
  int64_t highest;

  int64_t element(int64_t x, int64_t y) const { return (I64(4) * ((I64(y) - y0) * width + (I64(x) - x0))).v; }

  void blend(int64_t element, F32 r, F32 g, F32 b, F32 a) const {
    if (a <= 0.0f) return;
    if (uint64_t(element) - uint64_t(lowest) > uint64_t(highest) - uint64_t(lowest)) trap();
    F32 k = Additive ? F32(1.0f) : 1.0f - a;
    blend_plane_pixel(base + element * 4, r, g, b, a, k);
  }

  // The same sample blended into the n pixels from element on, the next pixel 4 further each time.
  void blend_run(int64_t element, int64_t n, F32 r, F32 g, F32 b, F32 a) const {
    for (int64_t k = 0; k < n; k++, element += 4) blend(element, r, g, b, a);
  }
};

inline FramebufferBlend framebuffer_blend(Mem m) {
  return FramebufferBlend{store(m, layout::framebuffer), owner<LayerStack>(m).layer_rect_x1[0],
                          owner<FramebufferPages>(m).present};
}

// The plane of target t (1..16) as a resolved target; Additive must be the plane's additive flag.
template <bool Additive>
inline PlaneBlend<Additive> plane_blend(Mem m, int64_t t) {
  const LayerStack& ls = owner<LayerStack>(m);
  int64_t p = layer_index(t);
  I64 first = ls.layer_plane_base[p];
  if (!plane_store_fits(first, 0)) trap();
  I64 lowest = I64(-4) * first;
  I64 highest = (I64(plane_store_capacity_pixels) - first) * 4 - 4;
  return PlaneBlend<Additive>{plane_store_base(m) + (first * 16).v, ls.layer_rect_x0[p], ls.layer_rect_y0[p],
                              (I64(ls.layer_rect_x1[p]) - ls.layer_rect_x0[p]).v, lowest.v, highest.v};
}

// Calls f with the resolved current target and returns its result.
template <class F>
inline int64_t with_blend_target(Mem m, F&& f) {
  const LayerStack& ls = owner<LayerStack>(m);
  int64_t t = ls.layer_target[layer_index(ls.layer_depth)];
  if (t == 0) return f(framebuffer_blend(m));
  if (ls.layer_additive[layer_index(t)]) return f(plane_blend<true>(m, t));
  return f(plane_blend<false>(m, t));
}
