// Which record kinds this build draws. Execution refuses a record of any other kind as invalid (the
// run ends with status 64), in one place.
#pragma once
#include <stdint.h>
#include "support/bounds.h"

inline bool record_kind_is_drawn(int64_t kind) {
  static constexpr bool drawn[14] = {
      true,   // 0 rounded rectangle
      true,   // 1 box shadow
      true,   // 2 mask image
      true,   // 3 inset shadow
      true,   // 4 vertical-gradient rectangle
      true,   // 5 line
      true,   // 6 triangle
      true,   // 7 textured rectangle
      true,   // 8 begin layer
      true,   // 9 end layer
      true,   // 10 border decoration
      true,   // 11 gradient
      true,   // 12 no-op
      true,   // 13 backdrop filter
  };
  return drawn[checked_index(I64(kind), I64(14))];
}
