// The plane store: planes taken and returned like a stack, zeroed when taken, refused past the
// capacity; plane loads and stores with their range checks and the clamped read of additive planes.
#include <stdint.h>
#include <string.h>

#include "compose/plane_store.h"
#include "tests/hosted/hosted.h"
#include "tests/unit/check.h"

namespace {

constexpr float nan_f = __builtin_nanf("");

void plane_store_stack() {
  Mem m = hosted::fresh_memory();
  const int64_t cap = plane_store_capacity_pixels;
  CHECK_EQ(plane_store_top(m), 0);
  memset(plane_store_base(m), 0xAB, 16 * 200);  // stale values from an earlier plane
  CHECK_EQ(take_plane(m, 100), 0);
  CHECK_EQ(plane_store_top(m), 100);
  CHECK_EQ(take_plane(m, 0), 0);  // an empty plane takes nothing
  CHECK_EQ(take_plane(m, 50), 0);
  CHECK_EQ(plane_store_top(m), 150);
  bool zero = true;
  for (int64_t i = 0; i < 16 * 150; i++) zero = zero && plane_store_base(m)[i] == 0;
  CHECK(zero);
  CHECK_EQ(plane_store_base(m)[16 * 150], 0xAB);  // nothing beyond the planes is touched

  // Filling the store exactly is accepted; one pixel more is refused and changes nothing.
  CHECK_EQ(take_plane(m, cap - 150 + 1), 1);
  CHECK_EQ(plane_store_top(m), 150);
  CHECK_EQ(plane_store_fits(150, cap - 150), 1);
  CHECK_EQ(plane_store_fits(150, cap - 149), 0);
  CHECK_EQ(take_plane(m, cap - 150), 0);
  CHECK_EQ(plane_store_top(m), cap);
  CHECK_EQ(take_plane(m, 1), 1);
  CHECK_EQ(take_plane(m, INT64_MAX), 1);  // no overflow on absurd sizes
  CHECK_EQ(plane_store_top(m), cap);

  // Released in stack order.
  release_plane(m, 150);
  CHECK_EQ(plane_store_top(m), 150);
  release_plane(m, 100);
  release_plane(m, 100);  // an empty plane's base is the top
  CHECK_EQ(plane_store_top(m), 100);
  CHECK_TRAPS(release_plane(m, 101));  // above the top: out of stack order
  CHECK_TRAPS(release_plane(m, -1));
  CHECK_TRAPS(take_plane(m, -1));
  release_plane(m, 0);
  CHECK_EQ(plane_store_top(m), 0);
}

void plane_loads_and_stores() {
  Mem m = hosted::fresh_memory();
  const int64_t cap = plane_store_capacity_bytes;
  plane_store_f32(m, 0, 1.7f);
  plane_store_f32(m, 4, -0.5f);
  plane_store_f32(m, 8, nan_f);
  plane_store_f32(m, cap - 4, 0.25f);
  CHECK_BITS(plane_load_channel(m, 0, 0).raw(), 1.7f);
  CHECK_BITS(plane_load_channel(m, 0, 1).raw(), 1.0f);
  CHECK_BITS(plane_load_channel(m, 4, 0).raw(), -0.5f);
  CHECK_BITS(plane_load_channel(m, 4, 1).raw(), 0.0f);
  CHECK_EQ(plane_load_channel(m, 8, 1).bits(), 0x7FC00000u);
  CHECK_EQ(load_u32le(plane_store_base(m), uint64_t(cap), 8), 0x7FC00000u);
  CHECK_BITS(plane_load_f32(m, cap - 4).raw(), 0.25f);
  CHECK_TRAPS(plane_load_f32(m, cap - 3));
  CHECK_TRAPS(plane_load_f32(m, -1));
  CHECK_TRAPS(plane_store_f32(m, cap - 3, 0.0f));
  CHECK_TRAPS(plane_store_f32(m, -4, 0.0f));
}

}  // namespace

int main() {
  plane_store_stack();
  plane_loads_and_stores();
  return check::summary();
}
