// CRC-32C (Castagnoli, reflected polynomial 0x82F63B78, initial value and final complement
// 0xFFFFFFFF), bit by bit. Freestanding: used by the image tool and the Windows host.
#pragma once
#include <stdint.h>

inline uint32_t crc32c(const uint8_t* bytes, uint64_t length) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint64_t i = 0; i < length; i++) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0x82F63B78u & (0u - (crc & 1u)));
  }
  return ~crc;
}
