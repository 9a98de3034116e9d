// CRC-32C (Castagnoli, reflected polynomial 0x82F63B78, initial value and final complement
// 0xFFFFFFFF). Freestanding, nothing writable: used by the image tool, the Windows host and the
// Linux start-up self-check (runtime/linux/self_check.cpp).
//
// crc32c_bitwise is the definition, bit by bit. crc32c_sliced gives the same value sixteen bytes at
// a time from sixteen constant tables of 256 words: table 0 holds the CRC register after each byte
// value, and table k the register after a byte value followed by k zero bytes, so the XOR of the
// sixteen table words of a group's bytes (the first of them XORed with the register) advances the
// register over the whole group. The rest goes byte by byte through table 0.
#pragma once
#include <stdint.h>

constexpr uint32_t crc32c_polynomial = 0x82F63B78u;

inline uint32_t crc32c_bitwise(const uint8_t* bytes, uint64_t length) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint64_t i = 0; i < length; i++) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (crc32c_polynomial & (0u - (crc & 1u)));
  }
  return ~crc;
}

constexpr int crc32c_slices = 16;

struct Crc32cTables {
  uint32_t t[crc32c_slices][256];
};

constexpr Crc32cTables make_crc32c_tables() {
  Crc32cTables tables{};
  for (uint32_t i = 0; i < 256; i++) {
    uint32_t crc = i;
    for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (crc32c_polynomial & (0u - (crc & 1u)));
    tables.t[0][i] = crc;
  }
  for (int k = 1; k < crc32c_slices; k++)
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t prev = tables.t[k - 1][i];
      tables.t[k][i] = (prev >> 8) ^ tables.t[0][prev & 0xFFu];
    }
  return tables;
}

inline uint32_t crc32c_load_u32le(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

__attribute__((always_inline)) inline uint32_t crc32c_sliced(const Crc32cTables& tab, const uint8_t* bytes,
                                                             uint64_t length) {
  const uint32_t(*t)[256] = tab.t;
  uint32_t crc = 0xFFFFFFFFu;
  uint64_t i = 0;
  for (; length - i >= 16; i += 16) {
    const uint8_t* p = bytes + i;
    uint32_t w0 = crc ^ crc32c_load_u32le(p), w1 = crc32c_load_u32le(p + 4), w2 = crc32c_load_u32le(p + 8),
             w3 = crc32c_load_u32le(p + 12);
    crc = t[15][w0 & 0xFFu] ^ t[14][(w0 >> 8) & 0xFFu] ^ t[13][(w0 >> 16) & 0xFFu] ^ t[12][w0 >> 24] ^
          t[11][w1 & 0xFFu] ^ t[10][(w1 >> 8) & 0xFFu] ^ t[9][(w1 >> 16) & 0xFFu] ^ t[8][w1 >> 24] ^
          t[7][w2 & 0xFFu] ^ t[6][(w2 >> 8) & 0xFFu] ^ t[5][(w2 >> 16) & 0xFFu] ^ t[4][w2 >> 24] ^
          t[3][w3 & 0xFFu] ^ t[2][(w3 >> 8) & 0xFFu] ^ t[1][(w3 >> 16) & 0xFFu] ^ t[0][w3 >> 24];
  }
  for (; i < length; i++) crc = (crc >> 8) ^ t[0][(crc ^ bytes[i]) & 0xFFu];
  return ~crc;
}

// The tables as one constant object, for the image tool and the Windows host.
inline constexpr Crc32cTables crc32c_tables = make_crc32c_tables();

inline uint32_t crc32c(const uint8_t* bytes, uint64_t length) { return crc32c_sliced(crc32c_tables, bytes, length); }
