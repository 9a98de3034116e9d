// The pyramid passes by rows: the same texels, bytes and charges as run_pyramid_pass and
// build_backdrop_pyramid (pyramid_passes.h), computed four channels at a time from decoded source rows.
//
// A pass runs over chunks of destination columns. For each chunk the source pixels of a source row are
// decoded once (four channels together) and turned into the horizontal interpolations of every tap of
// every column in the chunk; a destination row then takes its samples as vertical interpolations of
// those rows, and the rows stay cached for the next destination rows, which share most of them. Every
// interpolation is the plain sampler's lerp of the same decoded values, so every float is the same.
#pragma once
#include <stdint.h>
#include "support/mem.h"
#include "support/numeric.h"

// Four channels R, G, B, A.
struct Px {
  F32 c[4];
};

// lerp_f32 on each channel: a * (1 - t) + b * t.
__attribute__((always_inline)) inline Px lerp_px(const Px& a, const Px& b, F32 t) {
  F32 u = 1.0f - t;
  Px r;
  for (int c = 0; c < 4; c++) r.c[c] = (a.c[c] * u) + (b.c[c] * t);
  return r;
}

// decode_f16 of a pattern without branches: the magnitude's bits shifted into a float32 and scaled by
// 2^112 (exact for zeros, subnormals and normals alike), the exponent-31 patterns set to the infinity
// or NaN, the sign put back.
__attribute__((always_inline)) inline F32 decode_f16_scaled(uint32_t h) {
  F32 v = F32::from_bits((h & 0x7FFFu) << 13) * F32::from_bits(0x77800000u);  // 2^112
  uint32_t b = __builtin_bit_cast(uint32_t, v.raw());  // never a NaN: at most 65536 * (2 - 2^-10)
  if ((h & 0x7C00u) == 0x7C00u) b = 0x7F800000u | ((h & 1023u) << 13);
  return F32::from_bits(b | ((h & 0x8000u) << 16));
}

// The four channels of the texel at p (8 bytes: four little-endian binary16 patterns).
__attribute__((always_inline)) inline Px decode_texel(const uint8_t* p) {
  Px r;
  for (int c = 0; c < 4; c++) r.c[c] = decode_f16_scaled(uint32_t(p[2 * c]) | uint32_t(p[2 * c + 1]) << 8);
  return r;
}

// Texels [c0, c1] of the pyramid row whose first texel (column 0) is at texel index `row`, decoded into
// out[0 .. c1 - c0].
void decode_pyramid_row(Mem m, int64_t row, int64_t c0, int64_t c1, Px* out);

int64_t run_pyramid_pass_rows(Mem m, int64_t level, int64_t source, int64_t destination, int64_t up,
                              int64_t blend_slot);

// build_pyramid_with(m, run_pyramid_pass_rows): the slot of the level-0 result, or -1 when a pass was
// refused.
int64_t build_backdrop_pyramid_rows(Mem m);
