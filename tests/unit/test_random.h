// The pseudo-random draws of the randomised tests: xorshift64 (shifts 13, 7, 17), a fixed sequence for
// each seed, the same on every architecture.
#pragma once
#include <stdint.h>
#include <string.h>

struct XorShift {
  uint64_t state;

  // The next state of the sequence.
  uint64_t step() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  uint32_t next() { return uint32_t(step() >> 16); }
  uint32_t below(uint32_t n) { return next() % n; }
  int64_t from(int64_t lo, int64_t hi) { return lo + int64_t(below(uint32_t(hi - lo + 1))); }
  // In [0, 1), in steps of 2^-24.
  float unit() { return float(next() & 0xFFFFFF) / float(0x1000000); }
  float between(float lo, float hi) { return lo + (hi - lo) * unit(); }
};

// The float whose bit pattern is u.
inline float bits_float(uint32_t u) {
  float f;
  memcpy(&f, &u, 4);
  return f;
}
