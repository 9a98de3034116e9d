// Runs a check over every 32-bit pattern (every `stride`-th one under qemu, where it is slow), split
// over a few threads. chunk(first, last, stride) visits first, first + stride, ... up to last and
// returns how many patterns failed; the total is returned.
#pragma once
#include <stdint.h>

#include <thread>

#if defined(__aarch64__)
constexpr uint64_t whole_domain_stride = 511;
#else
constexpr uint64_t whole_domain_stride = 1;
#endif

template <class Chunk>
uint64_t failures_over_all_u32(Chunk chunk, uint64_t stride = whole_domain_stride) {
  const uint64_t parts = 8, span = (uint64_t(1) << 32) / parts;
  uint64_t failures[parts] = {};
  std::thread workers[parts];
  for (uint64_t p = 0; p < parts; p++) {
    uint64_t first = p * span + (stride - (p * span) % stride) % stride;  // stay on the global stride
    uint64_t last = (p + 1) * span - 1;
    workers[p] = std::thread([=, &failures] { failures[p] = chunk(first, last, stride); });
  }
  uint64_t total = 0;
  for (uint64_t p = 0; p < parts; p++) {
    workers[p].join();
    total += failures[p];
  }
  return total;
}
