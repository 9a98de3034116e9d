/*
 * Picks the mode number, testing the rotation shorthand first because field 19 = 0 alone would
 * convert to plain.
 */
#include "compose/layer_mode.h"

#include "stream/state/stream_state.h"
#include "support/numeric.h"
#include "support/record_field.h"

int64_t layer_mode(Mem m) {
  F32 mode = record_field(m, 19);
  if (owner<StreamState>(m).feature_level_2 && mode == 0.0f && record_field(m, 13) != 0.0f) return 2;
  return i64_from_f32(mode).v;
}
