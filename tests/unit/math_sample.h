// Helpers of the numeric-function tests: bit-pattern floats, ulp distances, a fixed pseudo-random
// sample, and the digest of result bits that the cross-architecture test compares (every test binary
// prints its digest when run with --digest; the e2e test runs the x86-64 and the AArch64 build and
// compares the lines).
#pragma once
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <thread>

namespace sample {

inline float f(uint32_t bits) { return __builtin_bit_cast(float, bits); }
inline uint32_t bits_of(float x) { return __builtin_bit_cast(uint32_t, x); }

// Hides a value from the optimiser so that the operations on it run at run time.
template <class T>
T opaque(T v) {
  asm volatile("" : "+m"(v));
  return v;
}

// Floats in the order of the number line (-0.0 and +0.0 both 0), so that the distance of two finite
// floats of any signs is their difference in ulps.
inline int64_t ordinal(uint32_t b) { return (b & 0x80000000u) ? -int64_t(b & 0x7FFFFFFFu) : int64_t(b); }
inline int64_t ulps(uint32_t a, uint32_t b) {
  int64_t d = ordinal(a) - ordinal(b);
  return d < 0 ? -d : d;
}
// The oracle's value rounded to float32 (the double result of the host library).
inline uint32_t rounded(double x) { return bits_of(float(x)); }

// xorshift64*: a fixed sequence, the same on every architecture.
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed ? seed : 1) {}
  uint64_t next() {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return s * 0x2545F4914F6CDD1Dull;
  }
  uint32_t u32() { return uint32_t(next() >> 32); }
  // Uniform in [lo, hi) in float32 steps of the unit interval.
  float uniform(float lo, float hi) { return lo + (hi - lo) * (float(u32() >> 8) * 0x1p-24f); }
};

// FNV-1a over result bit patterns.
struct Digest {
  uint64_t h = 0xCBF29CE484222325ull;
  uint64_t count = 0;
  void add(uint32_t v) {
    for (int i = 0; i < 4; i++) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 0x100000001B3ull;
    }
    count++;
  }
  void print(const char* name) const {
    printf("%s %llu %016llx\n", name, (unsigned long long)count, (unsigned long long)h);
  }
};

// Runs chunk(first, last, stride) over the patterns lo, lo + stride, ... up to hi (inclusive), split over
// eight threads; returns the sum of the failure counts the chunks return.
template <class Chunk>
uint64_t failures_over_range(uint64_t lo, uint64_t hi, uint64_t stride, Chunk chunk) {
  const uint64_t parts = 8;
  uint64_t steps = (hi - lo) / stride + 1;
  uint64_t per = (steps + parts - 1) / parts;
  uint64_t failures[parts] = {};
  std::thread workers[parts];
  for (uint64_t p = 0; p < parts; p++) {
    uint64_t first_step = p * per, last_step = first_step + per - 1;
    if (last_step >= steps) last_step = steps - 1;
    if (first_step > last_step) continue;
    uint64_t first = lo + first_step * stride, last = lo + last_step * stride;
    workers[p] = std::thread([=, &failures] { failures[p] = chunk(first, last, stride); });
  }
  uint64_t total = 0;
  for (uint64_t p = 0; p < parts; p++) {
    if (workers[p].joinable()) workers[p].join();
    total += failures[p];
  }
  return total;
}

// The stride of a whole-range loop is `native` times this factor: AArch64 tests run under qemu, about
// 15 times slower; the functions do not depend on the memory profile, so the small-profile build
// samples sparsely and leaves the dense loops to the large one.
#if defined(__aarch64__)
constexpr bool under_qemu = true;
constexpr uint64_t stride_factor = 521;
#elif defined(VOSH_PROFILE_SMALL)
constexpr bool under_qemu = false;
constexpr uint64_t stride_factor = 17;
#else
constexpr bool under_qemu = false;
constexpr uint64_t stride_factor = 1;
#endif
constexpr uint64_t stride(uint64_t native) { return stride_factor * native; }

inline bool digest_mode(int argc, char** argv) { return argc > 1 && strcmp(argv[1], "--digest") == 0; }

}  // namespace sample
