// memcpy, memmove, memset and memcmp for the freestanding images: the compiler emits calls to them
// for large copies even without a C library. Built with loop-pattern distribution off, so these
// loops are not turned back into calls to themselves.
#include <stddef.h>
#include <stdint.h>

extern "C" {
__attribute__((visibility("hidden"))) void* memcpy(void* d, const void* s, size_t n) {
  uint8_t* dp = static_cast<uint8_t*>(d);
  const uint8_t* sp = static_cast<const uint8_t*>(s);
  for (size_t i = 0; i < n; i++) dp[i] = sp[i];
  return d;
}
__attribute__((visibility("hidden"))) void* memmove(void* d, const void* s, size_t n) {
  uint8_t* dp = static_cast<uint8_t*>(d);
  const uint8_t* sp = static_cast<const uint8_t*>(s);
  if (dp < sp) {
    for (size_t i = 0; i < n; i++) dp[i] = sp[i];
  } else {
    for (size_t i = n; i > 0; i--) dp[i - 1] = sp[i - 1];
  }
  return d;
}
__attribute__((visibility("hidden"))) void* memset(void* d, int c, size_t n) {
  uint8_t* dp = static_cast<uint8_t*>(d);
  for (size_t i = 0; i < n; i++) dp[i] = uint8_t(c);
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
