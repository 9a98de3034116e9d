// The word-wide byte moves of the freestanding build against the plain byte loops: every destination
// and source alignment within two words and every length up to a few hundred bytes, a few long moves,
// moves between overlapping ranges in both directions (memmove) and fills with every kind of value
// byte. The bytes around each destination must stay untouched. Compiled with loop-pattern
// distribution off, as the freestanding build compiles them.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <vector>

#include "support/mem_words.h"
#include "tests/unit/check.h"

namespace {

uint64_t state = 0x243F6A8885A308D3ull;
uint8_t next_byte() {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return uint8_t(state >> 24);
}

void randomize(std::vector<uint8_t>& v) {
  for (uint8_t& b : v) b = next_byte();
}

constexpr size_t guard = 40;  // bytes on each side of every move that must stay as they were

std::vector<size_t> lengths() {
  std::vector<size_t> n;
  for (size_t k = 0; k <= 200; k++) n.push_back(k);
  for (size_t k : {255, 256, 257, 1000, 1023, 1024, 1025, 4095, 4096, 4097, 65537}) n.push_back(k);
  return n;
}

// One copy between separate buffers, word path against byte path.
bool copy_matches(size_t dst_align, size_t src_align, size_t n) {
  std::vector<uint8_t> src(n + 2 * guard + 16), a(n + 2 * guard + 16);
  randomize(src);
  randomize(a);
  std::vector<uint8_t> b = a;
  uint8_t* da = a.data() + guard + dst_align;
  uint8_t* db = b.data() + guard + dst_align;
  const uint8_t* s = src.data() + guard + src_align;
  mem_words::copy_words_forward(da, s, n);
  mem_words::copy_bytes_forward(db, s, n);
  return a == b;
}

// One move inside a single buffer from offset `from` to offset `to` (overlapping when they are less
// than n apart).
bool move_matches(size_t from, size_t to, size_t n) {
  std::vector<uint8_t> a(n + from + to + 2 * guard);
  randomize(a);
  std::vector<uint8_t> b = a;
  mem_words::move_words(a.data() + guard + to, a.data() + guard + from, n);
  mem_words::move_bytes(b.data() + guard + to, b.data() + guard + from, n);
  return a == b;
}

bool fill_matches(size_t align, size_t n, uint8_t c) {
  std::vector<uint8_t> a(n + 2 * guard + 16);
  randomize(a);
  std::vector<uint8_t> b = a;
  mem_words::fill_words(a.data() + guard + align, c, n);
  mem_words::fill_bytes(b.data() + guard + align, c, n);
  return a == b;
}

}  // namespace

int main() {
  int bad_copy = 0, bad_move = 0, bad_fill = 0, cases = 0;
  for (size_t n : lengths()) {
    for (size_t d = 0; d < 16; d++)
      for (size_t s = 0; s < 16; s++) {
        if (n > 1024 && (d + s) % 5 != 0) continue;  // long moves: a sample of the alignments
        bad_copy += !copy_matches(d, s, n);
        cases++;
      }
    // Overlapping moves both ways at distances 0 to 20 and at n - 1, n, n + 1; each start alignment.
    std::vector<size_t> distances;
    for (size_t k = 0; k <= 20; k++) distances.push_back(k);
    for (size_t k : {n > 0 ? n - 1 : 0, n, n + 1}) distances.push_back(k);
    for (size_t k : distances)
      for (size_t a = 0; a < 8; a++) {
        if (n > 1024 && a != 3) continue;
        bad_move += !move_matches(a, a + k, n);  // towards higher addresses
        bad_move += !move_matches(a + k, a, n);  // towards lower addresses
        cases += 2;
      }
    for (size_t a = 0; a < 16; a++)
      for (uint8_t c : {uint8_t(0), uint8_t(0xFF), uint8_t(0x80), uint8_t(0x5A), next_byte()}) {
        bad_fill += !fill_matches(a, n, c);
        cases++;
      }
  }
  CHECK_EQ(bad_copy, 0);
  CHECK_EQ(bad_move, 0);
  CHECK_EQ(bad_fill, 0);
  CHECK(cases > 100000);
  printf("%d moves and fills compared\n", cases);
  return check::summary();
}
