// Mask images (kind 2) pixel by pixel: colour 1 painted through a coverage mask of the mask atlas,
// scaled from a source rect of the atlas to the destination rect, turned about the destination's
// centre when field 16 != 0, the coverage raised to the exponent of field 19. These per-pixel
// functions are the reference of the row loops (mask_image_rows.cpp).
#pragma once
#include <stdint.h>
#include "support/mem.h"
#include "support/numeric.h"

// Texel (ix, iy) of the mask atlas as its byte / 255; 0 anywhere outside the atlas (tested before an
// index is formed, so no read leaves the atlas).
F32 atlas_texel(Mem m, int64_t ix, int64_t iy);

// The integer part of v, rounded toward zero: minus floor(-v) for v < 0, else floor(v), converted
// exactly. Traps on NaN and on magnitudes of 2^63 or more.
inline I64 float_to_int_toward_zero(F32 v) {
  if (v < 0.0f) return -i64_from_f32(floor_f32(-v));
  return i64_from_f32(floor_f32(v));
}

// Coverage in [0, 1] of the pixel centred at (px, py) in frame coordinates; half_w and half_h are half
// of fields 2 and 3. Reads the current record, the mask rotation and the atlas.
F32 mask_image_coverage(Mem m, F32 px, F32 py, F32 half_w, F32 half_h);
