// memcpy, memmove, memset and memcmp for the freestanding images: the compiler emits calls to them
// for large copies even without a C library. The moves go a word at a time (support/mem_words.h).
// Built with loop-pattern distribution off, so these loops are not turned back into calls to
// themselves.
#include <stddef.h>
#include <stdint.h>

#include "support/mem_words.h"

extern "C" {
__attribute__((visibility("hidden"))) void* memcpy(void* d, const void* s, size_t n) {
  mem_words::copy_words_forward(static_cast<uint8_t*>(d), static_cast<const uint8_t*>(s), n);
  return d;
}
__attribute__((visibility("hidden"))) void* memmove(void* d, const void* s, size_t n) {
  mem_words::move_words(static_cast<uint8_t*>(d), static_cast<const uint8_t*>(s), n);
  return d;
}
__attribute__((visibility("hidden"))) void* memset(void* d, int c, size_t n) {
  mem_words::fill_words(static_cast<uint8_t*>(d), uint8_t(c), n);
  return d;
}
__attribute__((visibility("hidden"))) int memcmp(const void* a, const void* b, size_t n) {
  const uint8_t* ap = static_cast<const uint8_t*>(a);
  const uint8_t* bp = static_cast<const uint8_t*>(b);
  for (size_t i = 0; i < n; i++)
    if (ap[i] != bp[i]) return ap[i] < bp[i] ? -1 : 1;
  return 0;
}
}
