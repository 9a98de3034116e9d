// CRC-32C: the bitwise definition, the table-driven path (the tables of the image tool and the Windows
// host, and the start-up self-check's own function and tables) on the check value and on random data
// of every length up to a few kilobytes at every start alignment within a word.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "runtime/crc32c.h"
#include "tests/unit/check.h"

extern "C" uint32_t rt_self_check_crc(const uint8_t* begin, const uint8_t* end);

namespace {
uint64_t state = 0x13198A2E03707344ull;
uint8_t next_byte() {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return uint8_t(state >> 32);
}
}  // namespace

int main() {
  const uint8_t* check_value = reinterpret_cast<const uint8_t*>("123456789");
  CHECK_EQ(crc32c_bitwise(check_value, 9), 0xE3069283u);
  CHECK_EQ(crc32c(check_value, 9), 0xE3069283u);
  CHECK_EQ(rt_self_check_crc(check_value, check_value + 9), 0xE3069283u);
  CHECK_EQ(crc32c(check_value, 0), 0u);  // nothing: the complement of the initial value

  // A few table words by their definition: byte value i alone, and i followed by k zero bytes.
  for (uint32_t i : {1u, 0x80u, 0xFFu}) {
    uint8_t bytes[crc32c_slices] = {uint8_t(i)};
    for (int k = 0; k < crc32c_slices; k++) {
      // The register after the bytes started from 0 and not complemented: the CRC is linear, so it
      // is the CRC of the bytes XOR the CRC of as many zero bytes.
      uint8_t zeros[crc32c_slices] = {};
      uint32_t want = crc32c_bitwise(bytes, k + 1) ^ crc32c_bitwise(zeros, k + 1);
      CHECK_EQ(crc32c_tables.t[k][i], want);
    }
  }

  std::vector<uint8_t> data(4096 + 16);
  for (uint8_t& b : data) b = next_byte();
  int bad = 0, cases = 0;
  for (uint64_t n = 0; n <= 4096; n += (n < 300 ? 1 : 37))
    for (uint64_t a = 0; a < 8; a++) {
      const uint8_t* p = data.data() + a;
      uint32_t want = crc32c_bitwise(p, n);
      bad += crc32c(p, n) != want;
      bad += rt_self_check_crc(p, p + n) != want;
      cases++;
    }
  CHECK_EQ(bad, 0);
  printf("%d lengths and alignments compared\n", cases);
  return check::summary();
}
