// Begin-layer validation: blur only from feature level 3, an additive flag of 0 or 1, a known layer
// mode, the own-rect fields of mode 1 as small whole numbers, an ordered radial mask otherwise, and the
// older streams' rule on the sign of fields 12..15.
#include "compose/begin_layer_validation.h"

#include "stream/state/stream_state.h"
#include "support/numeric.h"
#include "support/record_field.h"

namespace {



constexpr float max_rect_field = 65535.0f;

}  // namespace

int64_t validate_begin_layer_record(Mem m) {
  const StreamState& s = owner<StreamState>(m);
  F32 mode = record_field(m, 19);

  if (!s.feature_level_3 && record_field(m, 18) != 0.0f) return 1;
  if (record_field(m, 16) != 0.0f && record_field(m, 16) != 1.0f) return 1;
  if (mode != 0.0f && mode != 1.0f && mode != 3.0f && mode != 5.0f) return 1;
  if (s.feature_level_2 && mode == 0.0f && record_field(m, 12) != 0.0f) return 1;

  if (mode == 1.0f) {
    for (int64_t i = 0; i < 4; i++) {
      F32 a = record_field(m, 4 + i), b = record_field(m, 20 + i);
      if (a < 0.0f || b < 0.0f || a > max_rect_field || b > max_rect_field) return 1;
      if (!is_integral_f32(a) || !is_integral_f32(b)) return 1;
    }
  } else {
    // Radial mask: inner radius not negative, outer radius not below it.
    if (record_field(m, 6) < 0.0f) return 1;
    if (record_field(m, 7) < record_field(m, 6)) return 1;
  }

  if (!s.feature_level_2 && (mode == 0.0f || mode == 1.0f)) {
    F32 c0 = record_field(m, 12), c1 = record_field(m, 13), c2 = record_field(m, 14), c3 = record_field(m, 15);
    F32 lo = min_f32(min_f32(c0, c1), min_f32(c2, c3));
    F32 hi = max_f32(max_f32(c0, c1), max_f32(c2, c3));
    if (lo < 0.0f && hi > 0.0f) return 1;  // fields 12..15 may not mix signs
  }
  return 0;
}
