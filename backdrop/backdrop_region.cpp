// The region a backdrop-filter record works on, and its colour-matrix payload.
#include "backdrop/backdrop.h"

#include "compose/clip.h"
#include "compose/layer_stack.h"
#include "support/float_memory.h"
#include "support/record_field.h"

// Low edges round down and high edges round up (-floor(-v)), so partly covered pixels stay in: a
// record from 10.3 to 15.3 yields [10, 16). Layer entry 0 supplies the frame's far edges. r is
// filled in even when the result is false.
bool backdrop_region(Mem m, BackdropRegion& r) {
  const ClipState& clip = owner<ClipState>(m);
  F32 rx0 = max_f32(clip.clip_rect[0], record_field(m, 0));
  F32 ry0 = max_f32(clip.clip_rect[1], record_field(m, 1));
  F32 rx1 = min_f32(clip.clip_rect[2], record_field(m, 0) + record_field(m, 2));
  F32 ry1 = min_f32(clip.clip_rect[3], record_field(m, 1) + record_field(m, 3));
  const LayerStack& ls = owner<LayerStack>(m);
  int64_t d = layer_index(ls.layer_depth);
  r.x0 = max_i64(max_i64(0, ls.layer_rect_x0[d]), floor_to_i64(rx0)).v;
  r.x1 = min_i64(min_i64(ls.layer_rect_x1[0], ls.layer_rect_x1[d]), -floor_to_i64(-rx1)).v;
  r.y0 = max_i64(max_i64(0, ls.layer_rect_y0[d]), floor_to_i64(ry0)).v;
  r.y1 = min_i64(min_i64(ls.layer_rect_y1[0], ls.layer_rect_y1[d]), -floor_to_i64(-ry1)).v;
  if (r.x0 >= r.x1 || r.y0 >= r.y1) return false;
  if (clip.clip_empty) return false;
  return record_field(m, 11) > 0.0f;
}

// A slot is 20 floats, 80 bytes. The index has its own check so that it cannot run into the next
// slot; slot 2, index 7 reads at byte 160 + 28 = 188.
F32 color_matrix_entry(Mem m, int64_t payload_slot, int64_t index) {
  uint64_t slot = checked_index(payload_slot, profile::max_records);
  uint64_t i = checked_index(index, 20);
  return load_f32(store(m, layout::payload_store) + 80 * slot + 4 * i);
}
