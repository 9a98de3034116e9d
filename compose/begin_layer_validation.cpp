// Begin-layer validation: blur only from feature level 3, an additive flag of 0 or 1, a known layer
// mode, the own-rect fields of mode 1 as small whole numbers, an ordered radial mask otherwise, and the
// older streams' rule on the sign of fields 12..15.
#include "compose/begin_layer_validation.h"

#include "stream/state/stream_state.h"
#include "support/numeric.h"
#include "support/record_field.h"

namespace {

F32 field(Mem m, int64_t k) { return record_field(m, I64(k)); }

bool is_integral(F32 v) { return floor_f32(v) == v; }

constexpr float max_rect_field = 65535.0f;

}  // namespace

int64_t validate_begin_layer_record(Mem m) {
  const StreamState& s = owner<StreamState>(m);
  F32 mode = field(m, 19);

  if (!s.feature_level_3 && field(m, 18) != 0.0f) return 1;
  if (field(m, 16) != 0.0f && field(m, 16) != 1.0f) return 1;
  if (mode != 0.0f && mode != 1.0f && mode != 3.0f && mode != 5.0f) return 1;
  if (s.feature_level_2 && mode == 0.0f && field(m, 12) != 0.0f) return 1;

  if (mode == 1.0f) {
    for (int64_t i = 0; i < 4; i++) {
      F32 a = field(m, 4 + i), b = field(m, 20 + i);
      if (a < 0.0f || b < 0.0f || a > max_rect_field || b > max_rect_field) return 1;
      if (!is_integral(a) || !is_integral(b)) return 1;
    }
  } else {
    // Radial mask: inner radius not negative, outer radius not below it.
    if (field(m, 6) < 0.0f) return 1;
    if (field(m, 7) < field(m, 6)) return 1;
  }

  if (!s.feature_level_2 && (mode == 0.0f || mode == 1.0f)) {
    F32 lo = min_f32(min_f32(field(m, 12), field(m, 13)), min_f32(field(m, 14), field(m, 15)));
    F32 hi = max_f32(max_f32(field(m, 12), field(m, 13)), max_f32(field(m, 14), field(m, 15)));
    if (lo < 0.0f && hi > 0.0f) return 1;  // fields 12..15 may not mix signs
  }
  return 0;
}
