// Field access to the current record, which sits in the staging buffer.
#pragma once
#include <stdint.h>
#include "support/f32.h"
#include "support/i64.h"
#include "support/mem.h"
#include "support/memory_layout.h"
#include "support/scalar.h"
#include "support/trap.h"

// Field k (0..31) of the current record: the little-endian word at byte 4k of the staging buffer, as a
// float with NaN canonicalised. Any other k traps.
inline F32 record_field(Mem m, I64 k) {
  I64 offset = k * 4;
  if (uint64_t(offset.v) >= 125) trap();
  return f32_from_bits(I64(load_u32le(store(m, layout::staging_buffer), layout::staging_bytes,
                                      uint64_t(offset.v))));
}
