// Replay of a top-level layer: its records are recorded into the replay buffer (record n at replay
// offset 128 * n, its payload in slot n) and run band by band, or once over the whole frame.
#pragma once
#include <stdint.h>
#include "support/bounds.h"
#include "support/mem.h"

struct ReplayState {
  static constexpr uint64_t slot = layout::replay_state;
  static constexpr uint64_t slot_bytes = layout::replay_state_bytes;

  // 1 while the current top-level layer needs the whole frame at once (a transformed or blurred
  // layer, or a backdrop filter, anywhere in it); reset when the next top-level layer starts.
  int64_t whole_frame_replay;
};

// Most layers a group may have open at once, the top-level one counting.
constexpr int64_t max_open_layers = 16;

// Rows of a band: a band holds at most this many frame pixels.
constexpr int64_t band_pixels = 65536;

constexpr int64_t replay_buffer_capacity = int64_t(layout::replay_buffer_bytes);

// The record at byte offset `offset` of the replay buffer; the 128 bytes must lie inside it.
inline uint8_t* replay_record(Mem m, I64 offset) {
  check_byte_range(offset, 128, replay_buffer_capacity);
  return store(m, layout::replay_buffer) + offset.v;
}
