// Opening a layer: the layer is pushed onto the layer stack with its rect, then either elided (its
// records draw straight into the parent's target), made empty (nothing can be drawn into it), or given
// its own zeroed plane from the plane store, charged to the work budget.
#include "compose/begin_layer.h"

#include "compose/bounds_prepass.h"
#include "compose/clip.h"
#include "compose/layer_mode.h"
#include "compose/layer_stack.h"
#include "compose/layers.h"
#include "compose/plane_store.h"
#include "stream/state/replay_state.h"
#include "stream/state/stream_state.h"
#include "stream/state/work_budget.h"
#include "support/numeric.h"
#include "support/record_field.h"

namespace {



constexpr float no_clip = 1000000.0f;

// A layer with nothing of its own to apply: opacity exactly 1, no blur, transform, radial mask,
// rounded or feathered clip, not additive and not inside an additive target. Tested in this order.
bool layer_is_elided(Mem m, const LayerStack& ls, int64_t parent) {
  if (record_field(m, 18) != 0.0f) return false;
  if (layer_mode(m) != 0) return false;
  int64_t parent_target = ls.layer_target[parent];
  if (ls.layer_additive[layer_index(parent_target)] != 0) return false;
  if (record_field(m, 11) != 1.0f) return false;
  if (record_field(m, 16) != 0.0f) return false;
  if (owner<ClipState>(m).clip_radii_word != 0) return false;
  if (record_field(m, 7) != 0.0f) return false;
  return clip_is_pixel_aligned(m) == 1;
}

// The rect of the record at replay offset `offset` from the layer bounds table of a whole-frame
// replay: entry offset / 128, four float32 x0, y0, x1, y1, each integral.
void rect_from_bounds_table(Mem m, LayerStack& ls, int64_t d, I64 offset) {
  const uint8_t* e = layer_bounds_entry(m, offset);
  ls.layer_rect_x0[d] = i64_from_f32(load_f32(e)).v;
  ls.layer_rect_y0[d] = i64_from_f32(load_f32(e + 4)).v;
  ls.layer_rect_x1[d] = i64_from_f32(load_f32(e + 8)).v;
  ls.layer_rect_y1[d] = i64_from_f32(load_f32(e + 12)).v;
}

bool rect_is_empty(const LayerStack& ls, int64_t d) {
  return ls.layer_rect_x1[d] <= ls.layer_rect_x0[d] || ls.layer_rect_y1[d] <= ls.layer_rect_y0[d];
}

}  // namespace

int64_t clip_is_pixel_aligned(Mem m) {
  if (record_field(m, 24) == -no_clip && record_field(m, 25) == -no_clip && record_field(m, 26) == no_clip &&
      record_field(m, 27) == no_clip)
    return 1;
  const uint8_t* rec = staging(m);
  for (int64_t i = 112; i < 120; i++)
    if (rec[i] != 0) return 0;
  const F32 tolerance = 1.0f / 1000.0f;
  for (int64_t k = 24; k < 28; k++) {
    F32 a = abs_f32(record_field(m, k));
    if (abs_f32(a - floor_f32(a + 0.5f)) >= tolerance) return 0;
  }
  return 1;
}

int64_t begin_layer(Mem m, int64_t replay_offset) {
  LayerStack& ls = owner<LayerStack>(m);
  int64_t p = layer_index(ls.layer_depth);
  int64_t d = layer_index((I64(p) + 1).v);
  ls.layer_depth = d;
  ls.layer_open_offset[d] = replay_offset;

  ls.layer_rect_x0[d] = max_i64(ls.layer_rect_x0[p], floor_to_i64(record_field(m, 24))).v;
  ls.layer_rect_y0[d] = max_i64(ls.layer_rect_y0[p], floor_to_i64(record_field(m, 25))).v;
  ls.layer_rect_x1[d] = min_i64(ls.layer_rect_x1[p], ceil_to_i64(record_field(m, 26))).v;
  ls.layer_rect_y1[d] = min_i64(ls.layer_rect_y1[p], ceil_to_i64(record_field(m, 27))).v;

  if (layer_is_elided(m, ls, p)) {
    ls.layer_target[d] = ls.layer_target[p];
    return 0;
  }

  if (owner<ReplayState>(m).whole_frame_replay) {
    rect_from_bounds_table(m, ls, d, I64(replay_offset));
  } else if (record_field(m, 19) == 1.0f) {  // own rect
    ls.layer_rect_x0[d] = max_i64(ls.layer_rect_x0[d], floor_to_i64(record_field(m, 0))).v;
    ls.layer_rect_y0[d] = max_i64(ls.layer_rect_y0[d], floor_to_i64(record_field(m, 1))).v;
    ls.layer_rect_x1[d] = min_i64(ls.layer_rect_x1[d], ceil_to_i64(record_field(m, 0) + record_field(m, 2))).v;
    ls.layer_rect_y1[d] = min_i64(ls.layer_rect_y1[d], ceil_to_i64(record_field(m, 1) + record_field(m, 3))).v;
  }

  PlaneState& ps = owner<PlaneState>(m);
  ls.layer_target[d] = d;
  ls.layer_additive[d] = i64_from_f32(record_field(m, 16)).v;
  ls.layer_plane_base[d] = ps.plane_store_top;

  if (record_field(m, 11) == 0.0f || rect_is_empty(ls, p) || rect_is_empty(ls, d)) {
    ls.layer_rect_y1[d] = ls.layer_rect_y0[d];  // empty: no pixels, nothing drawn or composited
    return 0;
  }

  I64 w = I64(ls.layer_rect_x1[d]) - ls.layer_rect_x0[d];
  I64 h = I64(ls.layer_rect_y1[d]) - ls.layer_rect_y0[d];
  if (!plane_store_fits(ps.plane_store_top, w * h)) return 1;
  if (charge_work_budget(m, w, h)) return 1;
  if (take_plane(m, w * h)) return 1;
  return 0;
}
