// Byte moves of the freestanding build's memcpy, memmove and memset (support/mem_builtins.cpp), a
// word of 8 bytes at a time, beside the plain byte loops they must equal.
//
// The word paths store bytes up to an 8-byte boundary of the destination, then words (four per step),
// then the remaining bytes. Loads of the source need no alignment (both architectures allow them).
// Whoever compiles these must turn loop-pattern distribution off (-fno-tree-loop-distribute-patterns),
// or the compiler makes the loops calls to the functions built from them.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace mem_words {

inline void copy_bytes_forward(uint8_t* d, const uint8_t* s, size_t n) {
  for (size_t i = 0; i < n; i++) d[i] = s[i];
}

inline void copy_bytes_backward(uint8_t* d, const uint8_t* s, size_t n) {
  for (size_t i = n; i > 0; i--) d[i - 1] = s[i - 1];
}

inline void fill_bytes(uint8_t* d, uint8_t c, size_t n) {
  for (size_t i = 0; i < n; i++) d[i] = c;
}

inline uint64_t load_word(const uint8_t* p) {
  uint64_t w;
  __builtin_memcpy(&w, p, 8);
  return w;
}

inline void store_word(uint8_t* p, uint64_t w) { __builtin_memcpy(p, &w, 8); }

// Shorter moves go byte by byte.
constexpr size_t word_path_min_bytes = 16;

// The bytes s[0 .. n) copied to d[0 .. n), lowest first. Each step loads its words before it stores
// them, and a store never reaches a source byte that is still to be loaded when d <= s, so this is
// also the overlapping move towards lower addresses.
inline void copy_words_forward(uint8_t* d, const uint8_t* s, size_t n) {
  if (n >= word_path_min_bytes) {
    size_t head = size_t(0 - uintptr_t(d)) & 7;
    copy_bytes_forward(d, s, head);
    d += head, s += head, n -= head;
    for (; n >= 32; n -= 32, d += 32, s += 32) {
      uint64_t a = load_word(s), b = load_word(s + 8), c = load_word(s + 16), e = load_word(s + 24);
      store_word(d, a), store_word(d + 8, b), store_word(d + 16, c), store_word(d + 24, e);
    }
    for (; n >= 8; n -= 8, d += 8, s += 8) store_word(d, load_word(s));
  }
  copy_bytes_forward(d, s, n);
}

// The same copy, highest bytes first: the overlapping move towards higher addresses (d > s).
inline void copy_words_backward(uint8_t* d, const uint8_t* s, size_t n) {
  if (n >= word_path_min_bytes) {
    size_t tail = size_t(uintptr_t(d + n) & 7);
    n -= tail;
    copy_bytes_backward(d + n, s + n, tail);
    for (; n >= 32; n -= 32) {
      uint64_t a = load_word(s + n - 8), b = load_word(s + n - 16), c = load_word(s + n - 24),
               e = load_word(s + n - 32);
      store_word(d + n - 8, a), store_word(d + n - 16, b), store_word(d + n - 24, c), store_word(d + n - 32, e);
    }
    for (; n >= 8; n -= 8) store_word(d + n - 8, load_word(s + n - 8));
  }
  copy_bytes_backward(d, s, n);
}

// memmove's choice: forward unless the destination starts inside the source.
inline void move_words(uint8_t* d, const uint8_t* s, size_t n) {
  if (uintptr_t(d) - uintptr_t(s) >= n)
    copy_words_forward(d, s, n);
  else
    copy_words_backward(d, s, n);
}

inline void move_bytes(uint8_t* d, const uint8_t* s, size_t n) {
  if (uintptr_t(d) < uintptr_t(s))
    copy_bytes_forward(d, s, n);
  else
    copy_bytes_backward(d, s, n);
}

inline void fill_words(uint8_t* d, uint8_t c, size_t n) {
  if (n >= word_path_min_bytes) {
    uint64_t w = uint64_t(c) * 0x0101010101010101u;
    size_t head = size_t(0 - uintptr_t(d)) & 7;
    fill_bytes(d, c, head);
    d += head, n -= head;
    for (; n >= 32; n -= 32, d += 32) store_word(d, w), store_word(d + 8, w), store_word(d + 16, w), store_word(d + 24, w);
    for (; n >= 8; n -= 8, d += 8) store_word(d, w);
  }
  fill_bytes(d, c, n);
}

}  // namespace mem_words
