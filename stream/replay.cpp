// A layer opened at the top level: the begin-layer record and every record up to the matching
// end-layer record are recorded into the replay buffer, then run again and again, once per
// horizontal band of the frame, with the depth-0 layer rect set to the band. A band holds at most
// 65536 pixels, so no plane of a banded replay is larger than that. A group with a transformed or
// blurred layer or a backdrop filter runs once over the whole frame instead, after the bounds pre-pass.
#include "stream/state/replay_state.h"

#include "compose/bounds_prepass.h"
#include "compose/layer_mode.h"
#include "compose/layer_stack.h"
#include "compose/plane_store.h"
#include "stream/stream_blocks.h"
#include "stream/state/stream_state.h"
#include "support/numeric.h"
#include "support/record_field.h"

namespace {

// 1 when the begin-layer record in the staging buffer needs the whole frame: transformed or blurred.
bool layer_needs_whole_frame(Mem m) { return layer_mode(m) >= 2 || record_field(m, 18) > 0.0f; }

void copy_record(uint8_t* to, const uint8_t* from) { __builtin_memcpy(to, from, 128); }

}  // namespace

int64_t replay_top_level_layer(Mem m, int64_t width, int64_t height, int64_t records_remaining) {
  ReplayState& rs = owner<ReplayState>(m);
  rs.whole_frame_replay = layer_needs_whole_frame(m) ? 1 : 0;

  // Recording: the group ends where its opening layer closes.
  I64 depth = 1, n = 1;
  copy_record(replay_record(m, 0), staging(m));
  while (depth > 0) {
    if (n >= records_remaining) return 0;  // the layer does not close within the declared records
    if (read_record(m, n.v)) return 0;
    int64_t kind = i64_from_f32(record_field(m, 17)).v;
    if (kind == 13) rs.whole_frame_replay = 1;
    if (kind == 8) {
      if (layer_needs_whole_frame(m)) rs.whole_frame_replay = 1;
      depth += 1;
      if (depth > max_open_layers) return 0;
    }
    if (kind == 9) depth -= 1;
    copy_record(replay_record(m, n * 128), staging(m));
    n += 1;
  }

  I64 band = I64(band_pixels) / width;
  // A group that needs the whole frame runs once over the full height; the pre-pass sizes its
  // planes before anything is drawn.
  if (rs.whole_frame_replay) {
    if (precompute_layer_bounds(m, n.v)) return 0;
    band = height;
  }

  LayerStack& ls = owner<LayerStack>(m);
  for (I64 y0 = 0; y0 < height; y0 += band) {
    ls.layer_rect_y0[0] = y0.v;
    ls.layer_rect_y1[0] = min_i64(I64(height), y0 + band).v;
    for (I64 offset = 0; offset < n * 128; offset += 128) {
      copy_record(staging(m), replay_record(m, offset));
      if (execute_record(m, offset.v)) return 0;
    }
    if (ls.layer_depth != 0 || plane_store_top(m) != 0) return 0;
  }
  ls.layer_rect_y0[0] = 0;
  ls.layer_rect_y1[0] = height;
  return n.v;
}
