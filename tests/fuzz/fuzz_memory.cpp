// Linear memory of the sanitizer builds: a fixed-size anonymous mapping, guard regions on both
// sides, and AddressSanitizer poison on the bytes outside every store (padding between stores, the
// unused head of the memory, the unused tail of each owner's state slot and table entries no record
// can use, the end of the last page), and on the parts of stores and tables that the current stream
// cannot use (set by the fuzz target).
#include "tests/fuzz/fuzz_memory.h"

#include <sanitizer/asan_interface.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>

#include "stream/state/read_ahead_state.h"
#include "support/memory_layout.h"
#include "support/profile.h"

#include "backdrop/pyramid_setup.h"
#include "compose/bounds_prepass.h"
#include "compose/clip.h"
#include "compose/layer_blur.h"
#include "compose/layer_stack.h"
#include "compose/layer_transform.h"
#include "compose/plane_store.h"
#include "shapes/mask_image_columns.h"
#include "shapes/shape_state.h"
#include "stream/state/replay_state.h"
#include "stream/state/stream_state.h"
#include "stream/state/texture_state.h"
#include "stream/state/work_budget.h"

namespace {

constexpr uint64_t page_bytes = 4096;
constexpr uint64_t guard_bytes = 1 << 20;
constexpr uint64_t memory_bytes = uint64_t(profile::linear_memory_bytes);
constexpr uint64_t mapped_bytes = (memory_bytes + page_bytes - 1) / page_bytes * page_bytes;

uint8_t* memory = nullptr;

// Current limit of each limited store (its capacity until the first limit_store).
uint64_t store_limit[fuzz_memory::store_count];

// Current limits of the resample taps and of the mask-image column terms.
uint64_t tap_limits[3] = {0, 0, 0};
bool taps_limited = false;
uint64_t mask_columns_limit = uint64_t(MaskImageColumns::max_columns);

struct StoreSpan {
  uint64_t offset, bytes;
};

StoreSpan store_span(fuzz_memory::Store s) {
  switch (s) {
    case fuzz_memory::framebuffer: return {layout::framebuffer, layout::framebuffer_bytes};
    case fuzz_memory::mask_atlas: return {layout::mask_atlas, layout::mask_atlas_bytes};
    case fuzz_memory::texture_store: return {layout::texture_store, layout::texture_store_bytes};
    case fuzz_memory::replay_buffer: return {layout::replay_buffer, layout::replay_buffer_bytes};
    case fuzz_memory::payload_store: return {layout::payload_store, layout::payload_store_bytes};
    case fuzz_memory::layer_bounds_table: return {layout::layer_bounds_table, layout::layer_bounds_table_bytes};
    default: return {layout::pyramid_buffer, layout::pyramid_buffer_bytes};
  }
}

// Poisons [from, to) of the memory, rounded inwards to AddressSanitizer's 8-byte granules.
void poison(uint64_t from, uint64_t to) {
  from = (from + 7) / 8 * 8;
  to = to / 8 * 8;
  if (to > from) ASAN_POISON_MEMORY_REGION(memory + from, to - from);
}

template <class T>
void poison_slot_tail() {
  poison(T::slot + sizeof(T), T::slot + T::slot_bytes);
}

void poison_unowned_bytes() {
  poison(0, layout::staging_buffer);
  poison_slot_tail<StreamState>();
  poison_slot_tail<WorkBudget>();
  poison_slot_tail<TextureState>();
  poison_slot_tail<LayerStack>();
  poison_slot_tail<PlaneState>();
  poison_slot_tail<ClipState>();
  poison_slot_tail<ShapeState>();
  poison_slot_tail<TransformState>();
  poison_slot_tail<BoundsState>();
  poison_slot_tail<BlurTaps>();
  poison_slot_tail<BackdropState>();
  poison_slot_tail<ReplayState>();
  poison_slot_tail<MaskImageColumns>();
  poison_slot_tail<ResampleTaps>();
  poison_slot_tail<ReadAheadState>();
  // The blur tap tables beyond the most entries a pass uses (sigma 64).
  poison(BlurTaps::slot + offsetof(BlurTaps, blur_tap_offsets) + 4 * max_blur_taps,
         BlurTaps::slot + offsetof(BlurTaps, blur_tap_offsets) + 4 * BlurTaps::capacity);
  poison(BlurTaps::slot + offsetof(BlurTaps, blur_tap_weights) + 4 * max_blur_taps,
         BlurTaps::slot + offsetof(BlurTaps, blur_tap_weights) + 4 * BlurTaps::capacity);
  poison(layout::state_end, layout::state_block_bytes);
  // Padding between the bulk stores, in their order in the memory.
  const uint64_t stores[][2] = {
      {layout::framebuffer, layout::framebuffer_bytes},
      {layout::mask_atlas, layout::mask_atlas_bytes},
      {layout::texture_store, layout::texture_store_bytes},
      {layout::replay_buffer, layout::replay_buffer_bytes},
      {layout::payload_store, layout::payload_store_bytes},
      {layout::plane_store, layout::plane_store_bytes},
      {layout::layer_bounds_table, layout::layer_bounds_table_bytes},
      {layout::pyramid_buffer, layout::pyramid_buffer_bytes},
      {layout::resample_taps, layout::resample_taps_bytes},
      {layout::read_ahead, layout::read_ahead_bytes},
  };
  constexpr int n = sizeof(stores) / sizeof(stores[0]);
  for (int i = 0; i + 1 < n; i++) poison(stores[i][0] + stores[i][1], stores[i + 1][0]);
  poison(stores[n - 1][0] + stores[n - 1][1], mapped_bytes);
}

}  // namespace

namespace fuzz_memory {

uint8_t* base() {
  if (memory) return memory;
  void* p = mmap(nullptr, mapped_bytes + 2 * guard_bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                 -1, 0);
  if (p == MAP_FAILED) {
    perror("linear memory");
    abort();
  }
  memory = static_cast<uint8_t*>(p) + guard_bytes;
  if (mprotect(memory, mapped_bytes, PROT_READ | PROT_WRITE) != 0) {
    perror("linear memory");
    abort();
  }
  poison_unowned_bytes();
  for (int i = 0; i < store_count; i++) store_limit[i] = store_span(Store(i)).bytes;
  return memory;
}

void limit_store(Store s, uint64_t used) {
  base();
  StoreSpan span = store_span(s);
  if (used > span.bytes) used = span.bytes;
  // Granules of 8 bytes: a limit inside a granule leaves that granule's tail open.
  used = (used + 7) / 8 * 8;
  if (used > span.bytes) used = span.bytes;
  uint64_t old = store_limit[s];
  if (used < old)
    ASAN_POISON_MEMORY_REGION(memory + span.offset + used, old - used);
  else if (used > old)
    ASAN_UNPOISON_MEMORY_REGION(memory + span.offset + old, used - old);
  store_limit[s] = used;
}

void limit_resample_taps(uint64_t x_entries, uint64_t final_rows, uint64_t pass_rows) {
  base();
  uint64_t limits[3] = {x_entries, final_rows, pass_rows};
  if (taps_limited && limits[0] == tap_limits[0] && limits[1] == tap_limits[1] && limits[2] == tap_limits[2])
    return;
  taps_limited = true;
  for (int i = 0; i < 3; i++) tap_limits[i] = limits[i];
  // Entry ranges of each table: x entries from 0, final y entries from final_y_entries, pass y
  // entries from pass_y_entries; the starts are even entries, so whole granules.
  const uint64_t entries = uint64_t(ResampleTaps::entries);
  const uint64_t ranges[3][2] = {{0, x_entries},
                                 {uint64_t(final_y_entries), uint64_t(final_y_entries) + final_rows},
                                 {uint64_t(pass_y_entries), uint64_t(pass_y_entries) + 5 * pass_rows}};
  const uint64_t tables[3] = {offsetof(ResampleTaps, resample_lower), offsetof(ResampleTaps, resample_upper),
                              offsetof(ResampleTaps, resample_fraction)};
  for (uint64_t table : tables) {
    uint64_t at = ResampleTaps::slot + table;
    ASAN_POISON_MEMORY_REGION(memory + at, 4 * entries);
    for (const auto& r : ranges) {
      uint64_t to = r[1] < entries ? r[1] : entries;
      if (to > r[0]) ASAN_UNPOISON_MEMORY_REGION(memory + at + 4 * r[0], 4 * (to - r[0]));
    }
  }
}

void limit_mask_image_columns(uint64_t columns) {
  base();
  const uint64_t max = uint64_t(MaskImageColumns::max_columns);
  if (columns > max) columns = max;
  if (columns == mask_columns_limit) return;
  mask_columns_limit = columns;
  const uint64_t at = MaskImageColumns::slot;
  const uint64_t tables[3][2] = {{offsetof(MaskImageColumns, texel), 8},
                                 {offsetof(MaskImageColumns, weight), 4},
                                 {offsetof(MaskImageColumns, rest), 4}};
  for (const auto& t : tables) {
    uint64_t first = at + t[0];
    ASAN_POISON_MEMORY_REGION(memory + first, t[1] * max);
    ASAN_UNPOISON_MEMORY_REGION(memory + first, t[1] * columns);
  }
}

void reset() {
  if (!memory) return;
  if (madvise(memory, mapped_bytes, MADV_DONTNEED) != 0) {
    perror("linear memory reset");
    abort();
  }
}

}  // namespace fuzz_memory
