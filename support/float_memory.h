// Floats in the linear memory: four or eight little-endian bytes at p (both targets are little-endian).
// Stores write the canonical NaN, so no other NaN pattern ever reaches task state. The caller checks the
// byte range (bounds.h) once per row or record, not per access.
#pragma once
#include <stdint.h>
#include "support/f32.h"
#include "support/f64.h"

inline F32 load_f32(const void* p) {
  uint32_t u;
  __builtin_memcpy(&u, p, 4);
  return F32::from_bits(u);
}
inline void store_f32(void* p, F32 x) {
  uint32_t u = x.bits();
  __builtin_memcpy(p, &u, 4);
}
inline F64 load_f64(const void* p) {
  uint64_t u;
  __builtin_memcpy(&u, p, 8);
  return F64::from_bits(u);
}
inline void store_f64(void* p, F64 x) {
  uint64_t u = x.bits();
  __builtin_memcpy(p, &u, 8);
}
