// The stream reader's read-ahead (stream/stream_input.h): the bytes of standard input already read
// into the read-ahead store and not yet delivered, read_ahead[next .. end).
#pragma once
#include <stdint.h>
#include "support/mem.h"

struct ReadAheadState {
  static constexpr uint64_t slot = layout::read_ahead_state;
  static constexpr uint64_t slot_bytes = layout::read_ahead_state_bytes;

  int64_t next;
  int64_t end;
  int64_t plain;  // 1: every read goes to the read service as asked (the reference path, for tests)
};
