// A small test harness: CHECK-style assertions that count and report, and one summary line.
#pragma once
#include <stdint.h>
#include <stdio.h>
#include <string.h>

namespace check {
// Running totals for the whole test program: record() raises one of them per check, and summary()
// turns them into the printed line and the exit status.
struct Counts {
  int passed = 0;
  int failed = 0;
};
// The static local of an inline function is one object across translation units, so this header
// needs no separate definition.
inline Counts& counts() {
  static Counts c;
  return c;
}
// A failure is only counted and printed, never thrown, so the checks after it still run.
inline void record(bool ok, const char* file, int line, const char* what) {
  if (ok) {
    counts().passed++;
  } else {
    counts().failed++;
    fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  }
}
// Copies the representation, so 1.0f gives 0x3F800000 and -0.0f differs from 0.0f.
inline uint32_t bits(float f) {
  uint32_t u;
  memcpy(&u, &f, 4);
  return u;
}
inline uint64_t bits(double d) {
  uint64_t u;
  memcpy(&u, &d, 8);
  return u;
}
// Prints "N passed, M failed" and gives the process status.
inline int summary() {
  printf("%d passed, %d failed\n", counts().passed, counts().failed);
  // A run that made no checks also returns 1.
  return counts().failed == 0 && counts().passed > 0 ? 0 : 1;
}
}  // namespace check

#define CHECK(cond) ::check::record((cond), __FILE__, __LINE__, #cond)
// Each operand is evaluated once into a copy, so side effects such as end_layer() happen once even
// when the values are printed.
#define CHECK_EQ(a, b)                                                                         \
  do {                                                                                         \
    auto va_ = (a);                                                                            \
    auto vb_ = (b);                                                                            \
    bool ok_ = va_ == vb_;                                                                     \
    ::check::record(ok_, __FILE__, __LINE__, #a " == " #b);                                    \
    if (!ok_)                                                                                  \
      fprintf(stderr, "    got 0x%llx, want 0x%llx\n", (unsigned long long)(va_),             \
              (unsigned long long)(vb_));                                                      \
  } while (0)
// Compares float bit patterns, so NaN patterns and signed zeros count.
#define CHECK_BITS(a, b) CHECK_EQ(::check::bits(a), ::check::bits(b))
// Usable only where hosted::traps is declared, since this header does not include it.
#define CHECK_TRAPS(expr) CHECK(::hosted::traps([&] { (void)(expr); }))
#define CHECK_NO_TRAP(expr) CHECK(!::hosted::traps([&] { (void)(expr); }))
