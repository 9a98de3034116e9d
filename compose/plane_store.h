// The plane store: one float32 area of pixels (four premultiplied linear channels R, G, B, A, 16
// bytes a pixel) from which the planes of open layers are taken and returned like a stack, with
// the top counted in pixels. A plane's pixels are addressed by element index (the pixel's R value
// counted in float32 values from the plane's first pixel), turned into a byte offset in the store
// by plane_element_offset.
#pragma once
#include <stdint.h>
#include "compose/layer_stack.h"
#include "support/bounds.h"
#include "support/float_memory.h"
#include "support/mem.h"
#include "support/scalar.h"

struct PlaneState {
  static constexpr uint64_t slot = layout::plane_state;
  static constexpr uint64_t slot_bytes = layout::plane_state_bytes;

  int64_t plane_store_top;  // first free pixel; 0 at start and again after every band
};

constexpr int64_t plane_store_capacity_pixels = profile::plane_store_pixels;
constexpr int64_t plane_store_capacity_bytes = int64_t(layout::plane_store_bytes);
static_assert(plane_store_capacity_bytes == plane_store_capacity_pixels * 16, "plane store is 16 bytes a pixel");

inline uint8_t* plane_store_base(Mem m) { return store(m, layout::plane_store); }

inline int64_t plane_store_top(Mem m) { return owner<PlaneState>(m).plane_store_top; }

// 1 when pixels [first, first + count) lie inside the store's capacity, else 0.
inline int64_t plane_store_fits(I64 first, I64 count) {
  return first >= 0 && count >= 0 && first <= plane_store_capacity_pixels &&
                 count <= I64(plane_store_capacity_pixels) - first
             ? 1
             : 0;
}

// Takes a plane of `pixels` pixels at the top, all channels zero, and raises the top past it:
// 0 done, 1 when it would pass the store's capacity (nothing changes then). The plane's first pixel
// is the top read before the call.
int64_t take_plane(Mem m, I64 pixels);

// Returns the plane starting at pixel `base`, and everything above it, to the store. A base above the
// top (a release out of stack order) traps.
void release_plane(Mem m, I64 base);

// The byte offset in the store of element `element` of plane `plane` (its first pixel * 16 +
// element * 4). No range test: the loads and stores check.
inline I64 plane_element_offset(Mem m, I64 plane, I64 element) {
  const LayerStack& ls = owner<LayerStack>(m);
  return I64(ls.layer_plane_base[layer_index(plane.v)]) * 16 + element * 4;
}

// The float32 at a byte offset of the store (NaN canonical); the four bytes must lie inside it.
inline F32 plane_load_f32(Mem m, I64 offset) {
  check_byte_range(offset, 4, plane_store_capacity_bytes);
  return load_f32(plane_store_base(m) + offset.v);
}

inline int64_t plane_store_f32(Mem m, I64 offset, F32 value) {
  check_byte_range(offset, 4, plane_store_capacity_bytes);
  store_f32(plane_store_base(m) + offset.v, value);
  return 0;
}

// A plane value, clamped to [0, 1] when clamp is not 0 (how an additive plane is read out).
inline F32 plane_load_channel(Mem m, I64 offset, I64 clamp) {
  F32 v = plane_load_f32(m, offset);
  return clamp != 0 ? clamp_unit(v) : v;
}
