// Raw Linux system calls on x86-64: number in rax, arguments in rdi, rsi, rdx, r10, result in rax;
// the syscall instruction clobbers rcx and r11.
#pragma once
#include <stdint.h>

namespace sys {
constexpr int64_t nr_read = 0, nr_write = 1, nr_openat = 257, nr_close = 3, nr_exit = 60,
                  nr_exit_group = 231, nr_mmap = 9, nr_rt_sigaction = 13;

inline int64_t call3(int64_t n, int64_t a, int64_t b, int64_t c) {
  int64_t r;
  asm volatile("syscall" : "=a"(r) : "a"(n), "D"(a), "S"(b), "d"(c) : "rcx", "r11", "memory");
  return r;
}
inline int64_t call4(int64_t n, int64_t a, int64_t b, int64_t c, int64_t d) {
  int64_t r;
  register int64_t r10 asm("r10") = d;
  asm volatile("syscall" : "=a"(r) : "a"(n), "D"(a), "S"(b), "d"(c), "r"(r10) : "rcx", "r11", "memory");
  return r;
}
[[noreturn]] inline void exit_group(int64_t status) {
  asm volatile("syscall\n\tud2" : : "a"(nr_exit_group), "D"(status) : "rcx", "r11", "memory");
  __builtin_unreachable();
}
// The remembered starting stack pointer lives in r15, which no task code touches.
inline uint64_t* start_stack() {
  uint64_t* p;
  asm volatile("mov %%r15, %0" : "=r"(p));
  return p;
}
}  // namespace sys
