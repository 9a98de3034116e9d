// Binary16 bit patterns (held in an integer: bit 15 sign, bits 10..14 exponent with bias 15, bits 0..9
// fraction) to and from float32.
//
// decode_f16_finite does not treat exponent 31 specially (0x7C00 decodes as 65536.0); decode_f16 gives
// the infinities and the canonical NaN for it. encode_f16 truncates toward zero (round 0) or rounds
// half to even (round 1, then it is the IEEE conversion but for the NaN, which always becomes 0x7E00).
// Patterns are taken and returned as uint32_t values in 0..0xFFFF; only the low 16 bits of an argument
// pattern are looked at.
#pragma once
#include <stdint.h>
#include "support/f32.h"

inline F32 decode_f16_finite(uint32_t h) {
  uint32_t m = h & 0x7FFFu;
  F32 value = m < 1024 ? F32(float(int32_t(m))) / 16777216.0f  // m * 2^-24, exact
                       : F32::from_bits(0x38000000u + m * 8192u);
  return (h & 0x8000u) != 0 ? -value : value;
}

inline F32 decode_f16(uint32_t h) {
  if ((h & 0x7C00u) == 0x7C00u) return F32::from_bits((h & 0x8000u) * 65536u + 0x7F800000u + (h & 1023u) * 8192u);
  return decode_f16_finite(h);
}

inline uint32_t encode_f16(F32 x, uint32_t round) {
  uint32_t u = x.bits();
  uint32_t sign = (u >> 16) & 0x8000u;
  uint32_t a = u & 0x7FFFFFFFu;
  uint32_t e = a >> 23;
  if (e == 255) return a == 0x7F800000u ? sign + 0x7C00u : 0x7E00u;
  if (e > 142) return sign + 0x7BFFu + round;
  if (e < 102) return sign;
  uint32_t v = a - 0x38000000u;
  uint32_t s = 13;
  if (e < 113) {
    v = 0x800000u + (a & 0x7FFFFFu);
    s = 126 - e;
  }
  if (round == 1) v = v + (1u << (s - 1)) - 1 + ((v >> s) & 1);
  return sign + (v >> s);
}

inline uint32_t encode_f16_trunc(F32 x) { return encode_f16(x, 0); }
