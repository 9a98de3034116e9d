// Run-wide state of the stream reader: the revision flags, the image size and the record count,
// set once from the header and never changed, and the mask-atlas size of the extension.
#pragma once
#include <stdint.h>
#include "support/mem.h"

struct StreamState {
  static constexpr uint64_t slot = layout::stream_state;
  static constexpr uint64_t slot_bytes = layout::stream_state_bytes;

  int64_t feature_level_2;
  int64_t feature_level_3;
  int64_t feature_level_5;
  int64_t texture_array_mode;
  int64_t family_flag;  // 1: S family and legacy streams, 0: I family
  int64_t image_width;
  int64_t image_height;
  int64_t record_count;
  int64_t mask_atlas_width;  // 0 in a legacy stream
  int64_t mask_atlas_height;
};

// The staging buffer: receives every small read of the stream from its first byte.
inline uint8_t* staging(Mem m) { return m.base + layout::staging_buffer; }
