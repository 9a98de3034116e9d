// The layer stack: the current nesting depth and, per depth 0..16, the layer rect (half-open frame
// pixels), the target drawing goes into, the plane base, the begin-layer record's replay offset and
// the additive flag of the plane owned at that depth.
#pragma once
#include <stdint.h>
#include "support/mem.h"

struct LayerStack {
  static constexpr uint64_t slot = layout::layer_stack;
  static constexpr uint64_t slot_bytes = layout::layer_stack_bytes;
  static constexpr int64_t depths = 17;

  int64_t layer_depth;
  int64_t layer_rect_x0[depths];
  int64_t layer_rect_y0[depths];
  int64_t layer_rect_x1[depths];
  int64_t layer_rect_y1[depths];
  int64_t layer_target[depths];
  int64_t layer_plane_base[depths];
  int64_t layer_open_offset[depths];
  int64_t layer_additive[depths];
};

// Index check for a depth: outside 0..16 is a failed run-time check.
inline int64_t layer_index(int64_t d) {
  if (uint64_t(d) >= uint64_t(LayerStack::depths)) trap();
  return d;
}
