// The hosted build's linear memories: the memories of the last hosted::memories_held calls occupy
// disjoint ranges and keep what was written into them; each comes zero-filled, a reused one too.
#include "support/profile.h"
#include "tests/hosted/hosted.h"
#include "tests/unit/check.h"

namespace {

constexpr uint64_t bytes = uint64_t(profile::linear_memory_bytes);

void held_memories_do_not_alias() {
  Mem held[hosted::memories_held];
  for (int i = 0; i < hosted::memories_held; i++) {
    held[i] = hosted::fresh_memory();
    CHECK_EQ(held[i].base[0] | held[i].base[bytes / 2] | held[i].base[bytes - 1], 0);
    held[i].base[0] = uint8_t(1 + i);
    held[i].base[bytes / 2] = uint8_t(101 + i);
    held[i].base[bytes - 1] = uint8_t(201 + i);
  }
  for (int i = 0; i < hosted::memories_held; i++) {
    CHECK_EQ(held[i].base[0], 1 + i);
    CHECK_EQ(held[i].base[bytes / 2], 101 + i);
    CHECK_EQ(held[i].base[bytes - 1], 201 + i);
    for (int j = 0; j < i; j++) {
      uintptr_t a = uintptr_t(held[i].base), b = uintptr_t(held[j].base);
      CHECK(a >= b + bytes || b >= a + bytes);
    }
  }
  // One call more: the oldest memory again, zero-filled.
  Mem again = hosted::fresh_memory();
  CHECK(again.base == held[0].base);
  CHECK_EQ(again.base[0] | again.base[bytes / 2] | again.base[bytes - 1], 0);
  CHECK_EQ(held[1].base[0], 2);
}

}  // namespace

int main() {
  held_memories_do_not_alias();
  return check::summary();
}
