// Raw Linux system calls on AArch64: number in x8, arguments in x0..x5, result in x0.
#pragma once
#include <stdint.h>

namespace sys {
constexpr int64_t nr_read = 63, nr_write = 64, nr_openat = 56, nr_close = 57, nr_exit = 93,
                  nr_exit_group = 94, nr_mmap = 222, nr_rt_sigaction = 134;

inline int64_t call3(int64_t n, int64_t a, int64_t b, int64_t c) {
  register int64_t x8 asm("x8") = n;
  register int64_t x0 asm("x0") = a;
  register int64_t x1 asm("x1") = b;
  register int64_t x2 asm("x2") = c;
  asm volatile("svc #0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2) : "memory");
  return x0;
}
inline int64_t call4(int64_t n, int64_t a, int64_t b, int64_t c, int64_t d) {
  register int64_t x8 asm("x8") = n;
  register int64_t x0 asm("x0") = a;
  register int64_t x1 asm("x1") = b;
  register int64_t x2 asm("x2") = c;
  register int64_t x3 asm("x3") = d;
  asm volatile("svc #0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3) : "memory");
  return x0;
}
[[noreturn]] inline void exit_group(int64_t status) {
  register int64_t x8 asm("x8") = nr_exit_group;
  register int64_t x0 asm("x0") = status;
  asm volatile("svc #0\n\tbrk #0" : : "r"(x8), "r"(x0) : "memory");
  __builtin_unreachable();
}
// The remembered starting stack pointer lives in x28, which no task code touches.
inline uint64_t* start_stack() {
  uint64_t* p;
  asm volatile("mov %0, x28" : "=r"(p));
  return p;
}
}  // namespace sys
