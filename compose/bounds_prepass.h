// The bounds pre-pass of a whole-frame replay: one walk over the recorded group, without drawing,
// that computes for every begin-layer record the pixel rect its plane covers, in the space its
// members draw in (a transformed layer's own space), grown by its blur pad, and writes it into the
// layer bounds table, from which begin_layer takes the layer rects of the replay.
//
// Each drawing record contributes its padded box cut by its clip rect; each layer starts from its own
// rect, grows by its members and its blur pad, is clipped by the clip chain of its ancestors (a first
// transformed layer by the frame only), is rounded outward and handed on to its parent, mapped forward
// through its transform where it has one. All bound arithmetic is float32.
#pragma once
#include <stdint.h>
#include "support/mem.h"
#include "support/numeric.h"

// Per depth 0..16 the state of one open layer of the walk. Entry 0 is the frame: its clip rect is
// (0, 0, width, height) and it is never transformed.
struct BoundsStackEntry {
  int64_t transformed;  // this layer or an ancestor has a transformed mode
  F32 clip_x0, clip_y0, clip_x1, clip_y1;  // in the members' space, grown by the blur pad when not empty
  F32 content_x0, content_y0, content_x1, content_y1;
};

struct BoundsStack {
  BoundsStackEntry entry[17];
};

// The bounds of the current non-layer record.
struct RecordBounds {
  F32 x0, y0, x1, y1;
};

struct BoundsState {
  static constexpr uint64_t slot = layout::bounds_state;
  static constexpr uint64_t slot_bytes = layout::bounds_state_bytes;

  BoundsStack stack;
  RecordBounds record;
};

// The layer bounds table: 16 bytes per record of the replay buffer, the entry of the record at replay
// offset o at byte o / 8: four float32 x0, y0, x1, y1, whole numbers within [-2^23, 2^23] (all zero
// for an empty rect). Only begin-layer records' entries are written.
inline uint8_t* layer_bounds_entry(Mem m, I64 replay_offset) {
  I64 at = replay_offset / 8;
  check_byte_range(at, 16, i64_from_u64(layout::layer_bounds_table_bytes));
  return store(m, layout::layer_bounds_table) + at.v;
}

// Walks the `count` records of the replay buffer: 0 done (the depth after the last record), 1 a
// record's clip block is invalid or a layer bound lies beyond +-2^23.
int64_t precompute_layer_bounds(Mem m, int64_t count);

// Opens entry `level` (1..16) for the begin-layer record in the staging buffer at replay_offset.
int64_t bounds_push_layer(Mem m, int64_t level, int64_t replay_offset);

// Closes entry `level`: writes its table entry and adds its bounds to the parent. 0, or 1 when a
// bound lies beyond +-2^23.
int64_t bounds_pop_layer(Mem m, int64_t level);

// Widens the content bounds of entry `level` by a non-empty box; nothing at level 0. Returns 0.
int64_t bounds_union_at_depth(Mem m, int64_t level, F32 x0, F32 y0, F32 x1, F32 y1);

// ceil(3 * min(64, field 18)) of the begin-layer record in the staging buffer.
F32 layer_blur_pad(Mem m);

// The RecordBounds of the non-layer record in the staging buffer, its clip block decoded. Returns 0.
int64_t record_bounds(Mem m, int64_t kind);
