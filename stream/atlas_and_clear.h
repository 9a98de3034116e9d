// The header extension's mask atlas and clear colour, and bulk reads of the stream straight into a
// store (mask-atlas bytes, texels).
#pragma once
#include <stdint.h>
#include "support/f32.h"
#include "support/i64.h"
#include "support/mem.h"

// Reads count bytes of standard input into store bytes [offset, offset + count), repeating the read
// for the bytes still missing: 1 when all arrived, 0 when the input ended first. The range must lie
// inside the store's capacity (else the task traps); a read error traps.
int64_t read_into_store(Mem m, uint8_t* store, I64 capacity, I64 offset, I64 count);

// The four framebuffer bytes of a premultiplied linear colour (sRGB-encoded colour, linear alpha)
// as one little-endian word, R in the low byte.
uint32_t pack_framebuffer_color(F32 r, F32 g, F32 b, F32 a);
