// Linear memory of the sanitizer builds: a fixed-size anonymous mapping, guard regions on both
// sides, and AddressSanitizer poison on the bytes outside every store (padding between stores, the
// unused head of the memory, the unused tail of each owner's state slot, the end of the last page).
#include "tests/fuzz/fuzz_memory.h"

#include <sanitizer/asan_interface.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>

#include "stream/state/read_ahead_state.h"
#include "support/memory_layout.h"
#include "support/profile.h"

// State owners known at this point; an owner that does not exist yet is simply not poisoned.
#if __has_include("stream/state/stream_state.h")
#include "stream/state/stream_state.h"
#define VOSH_HAVE_STREAM_STATE 1
#endif
#if __has_include("stream/state/work_budget.h")
#include "stream/state/work_budget.h"
#define VOSH_HAVE_WORK_BUDGET 1
#endif
#if __has_include("stream/state/texture_state.h")
#include "stream/state/texture_state.h"
#define VOSH_HAVE_TEXTURE_STATE 1
#endif
#if __has_include("compose/layer_stack.h")
#include "compose/layer_stack.h"
#define VOSH_HAVE_LAYER_STACK 1
#endif
#if __has_include("compose/plane_store.h")
#include "compose/plane_store.h"
#define VOSH_HAVE_PLANE_STORE 1
#endif
#if __has_include("compose/clip.h")
#include "compose/clip.h"
#define VOSH_HAVE_CLIP 1
#endif
#if __has_include("backdrop/pyramid_setup.h")
#include "backdrop/pyramid_setup.h"
#define VOSH_HAVE_BACKDROP 1
#endif
#if __has_include("stream/state/replay_state.h")
#include "stream/state/replay_state.h"
#define VOSH_HAVE_REPLAY 1
#endif

namespace {

constexpr uint64_t page_bytes = 4096;
constexpr uint64_t guard_bytes = 1 << 20;
constexpr uint64_t memory_bytes = uint64_t(profile::linear_memory_bytes);
constexpr uint64_t mapped_bytes = (memory_bytes + page_bytes - 1) / page_bytes * page_bytes;

uint8_t* memory = nullptr;

// Current limit of each limited store (its capacity until the first limit_store).
uint64_t store_limit[fuzz_memory::store_count];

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
    default: return {layout::layer_bounds_table, layout::layer_bounds_table_bytes};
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
#ifdef VOSH_HAVE_STREAM_STATE
  poison_slot_tail<StreamState>();
#endif
#ifdef VOSH_HAVE_WORK_BUDGET
  poison_slot_tail<WorkBudget>();
#endif
#ifdef VOSH_HAVE_TEXTURE_STATE
  poison_slot_tail<TextureState>();
#endif
#ifdef VOSH_HAVE_LAYER_STACK
  poison_slot_tail<LayerStack>();
#endif
#ifdef VOSH_HAVE_PLANE_STORE
  poison_slot_tail<PlaneState>();
#endif
#ifdef VOSH_HAVE_CLIP
  poison_slot_tail<ClipState>();
#endif
#ifdef VOSH_HAVE_REPLAY
  poison_slot_tail<ReplayState>();
#endif
#ifdef VOSH_HAVE_BACKDROP
  poison_slot_tail<BackdropState>();
  poison_slot_tail<ResampleTaps>();
#endif
  poison_slot_tail<ReadAheadState>();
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

void reset() {
  if (!memory) return;
  if (madvise(memory, mapped_bytes, MADV_DONTNEED) != 0) {
    perror("linear memory reset");
    abort();
  }
}

}  // namespace fuzz_memory
