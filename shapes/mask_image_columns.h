// The column terms of the mask-image record being drawn by rows, one entry per column of the strip of
// its visited range being drawn (at most a frame row's width), and the coverage of each atlas byte
// under the record's exponent; rewritten by every such strip.
#pragma once
#include <stdint.h>
#include "support/mem.h"
#include "support/numeric.h"

struct MaskImageColumns {
  static constexpr uint64_t slot = layout::mask_image_columns;
  static constexpr uint64_t slot_bytes = layout::mask_image_columns_bytes;
  static constexpr int64_t max_columns = profile::max_image_side;

  int64_t texel[max_columns];  // the atlas column of the column's (first) texel
  F32 weight[max_columns];     // bilinear: fx, the weight of the second texel; rotated: cos * dx
  F32 rest[max_columns];       // bilinear: 1 - fx; rotated: sin * dx
  F32 byte_coverage[256];      // nearest: pow_nonneg(byte / 255, field 19), or -1 until needed
};
