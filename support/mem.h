// Access to the task's linear memory. Task functions take the memory base as a small value and reach
// every store through the fixed offsets of memory_layout.h.
#pragma once
#include <stdint.h>
#include "support/memory_layout.h"
#include "support/trap.h"

struct Mem {
  uint8_t* base;
};

// The owner struct T placed at its fixed slot.
template <class T>
inline T& owner(Mem m) {
  static_assert(sizeof(T) <= T::slot_bytes, "owner struct larger than its slot");
  return *reinterpret_cast<T*>(m.base + T::slot);
}

inline uint8_t* store(Mem m, uint64_t offset) { return m.base + offset; }

// Little-endian 32-bit load from a byte store, index-checked against its capacity.
inline uint32_t load_u32le(const uint8_t* p, uint64_t capacity, uint64_t offset) {
  if (offset >= capacity || capacity - offset < 4) trap();
  return uint32_t(p[offset]) | uint32_t(p[offset + 1]) << 8 | uint32_t(p[offset + 2]) << 16 |
         uint32_t(p[offset + 3]) << 24;
}
