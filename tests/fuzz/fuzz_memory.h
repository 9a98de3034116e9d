// The task's linear memory for the sanitizer builds: one mapping of the profile's size between two
// inaccessible guard regions, with the bytes that no store owns poisoned for AddressSanitizer, so
// that a read or write that leaves its store into padding or past the end is reported.
#pragma once
#include <stdint.h>

namespace fuzz_memory {

// The linear memory, zero-filled on first use (mapped once per process).
uint8_t* base();

// Makes the whole linear memory read as zero again. The pages are dropped and refilled with zeros
// lazily, so the cost follows the pages the last run touched, not the profile's size.
void reset();

// The bulk stores whose used part follows from the stream: each has a capacity, and the bytes
// beyond what the stream declares (its frame, atlas, textures, record count, the backdrop pyramids
// of the records about to run) are poisoned.
enum Store {
  framebuffer,
  mask_atlas,
  texture_store,
  replay_buffer,
  payload_store,
  layer_bounds_table,
  pyramid_buffer,
  store_count
};

// Poisons store s from byte `used` (clamped to its capacity) to its end and unpoisons the bytes
// before; only the bytes between the previous and the new limit change, so repeated calls are cheap.
void limit_store(Store s, uint64_t used);

// Limits the resample-tap entries (each of the three tables alike) to the x entries [0, x_entries),
// the final y entries of frame rows [0, final_rows) and the pass y entries of level rows
// [0, pass_rows), and poisons the others. Ranges are widened to whole 8-byte granules.
void limit_resample_taps(uint64_t x_entries, uint64_t final_rows, uint64_t pass_rows);

// Limits the column terms of the mask-image row loops to the first `columns` entries of each table.
void limit_mask_image_columns(uint64_t columns);

}  // namespace fuzz_memory
