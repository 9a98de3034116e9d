// Builds a 128-byte record in the staging buffer of a hosted memory, for unit tests of code that
// reads the current record.
#pragma once
#include <string.h>
#include "stream/state/stream_state.h"
#include "support/mem.h"

struct StagedRecord {
  Mem m;
  explicit StagedRecord(Mem mem) : m(mem) {
    memset(staging(m), 0, 128);
    set(24, -1000000.0f);
    set(25, -1000000.0f);
    set(26, 1000000.0f);
    set(27, 1000000.0f);
  }
  StagedRecord& set(int field, float v) {
    memcpy(staging(m) + 4 * field, &v, 4);
    return *this;
  }
  StagedRecord& set_bits(int field, uint32_t v) {
    memcpy(staging(m) + 4 * field, &v, 4);
    return *this;
  }
  StagedRecord& byte(int at, uint8_t v) {
    staging(m)[at] = v;
    return *this;
  }
  StagedRecord& feather(int edge, uint16_t half) {
    staging(m)[112 + 2 * edge] = uint8_t(half);
    staging(m)[113 + 2 * edge] = uint8_t(half >> 8);
    return *this;
  }
  StagedRecord& clip_rect(float x0, float y0, float x1, float y1) {
    return set(24, x0).set(25, y0).set(26, x1).set(27, y1);
  }
};
