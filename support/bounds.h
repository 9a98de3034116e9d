// Index and byte-range checks: a position outside its buffer is a trap, never an error code.
#pragma once
#include <stdint.h>
#include "support/i64.h"
#include "support/trap.h"

// i as an index into a buffer of n elements; traps unless 0 <= i < n.
inline uint64_t checked_index(I64 i, I64 n) {
  if (i.v < 0 || i.v >= n.v) trap();
  return uint64_t(i.v);
}

// Traps unless the bytes [offset, offset + length) lie inside a buffer of `capacity` bytes
// (offset and length not negative, their sum not above capacity, without overflow).
inline void check_byte_range(I64 offset, I64 length, I64 capacity) {
  if (offset.v < 0 || length.v < 0 || offset.v > capacity.v || length.v > capacity.v - offset.v) trap();
}
