// Runs one record: its clip block is decoded (every record must carry a valid one), then the record
// goes to the code of its kind.
#include "backdrop/backdrop.h"
#include "compose/clip.h"
#include "compose/layers.h"
#include "shapes/shape_record.h"
#include "shapes/texture_selection.h"
#include "stream/record_kinds.h"
#include "stream/stream_blocks.h"
#include "support/record_field.h"
#include "support/reference_paths.h"

int64_t execute_record(Mem m, int64_t replay_offset) {
  if (decode_record_clip(m)) return 1;
  int64_t kind = i64_from_f32(record_field(m, 17)).v;
  if (!record_kind_is_drawn(kind)) return 1;
  if (kind == 8) return begin_layer(m, replay_offset);
  if (kind == 9) return end_layer(m);
  if (kind == 13) {
    if (reference_paths) return draw_backdrop_filter_per_pixel(m, replay_offset / 128);
    return draw_backdrop_filter(m, replay_offset / 128);
  }
  // Replayed records run after later records were read: a texture-array record selects again.
  if (kind == 7 && select_record_texture(m)) return 1;
  return draw_shape_record(m, kind);
}
