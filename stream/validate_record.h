// Validation of the current record (in the staging buffer) before anything is drawn with it: the
// drawing code relies on finite, bounded fields, a known kind, sizes that are not negative and valid
// premultiplied colours.
#pragma once
#include <stdint.h>
#include "support/f32.h"
#include "support/mem.h"

// Largest magnitude of a record field or payload value (exact in float32).
constexpr float max_field_magnitude = 1000000.0f;


// 0 valid, 1 invalid. The rules run in a fixed order and the first that fails decides.
int64_t validate_record(Mem m);

// 1 when fields k, k + 1, k + 2, k + 3 of the staging buffer are a premultiplied colour R, G, B, A:
// all finite and 0 <= channel <= alpha <= 1 (-0.0 counts as 0); else 0.
int64_t color_is_premultiplied(Mem m, int64_t k);
