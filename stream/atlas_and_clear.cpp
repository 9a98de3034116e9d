// The header extension after the record count: the mask-atlas size (checked per profile, then the
// atlas bytes read straight into their store) and the clear colour (validated, packed and, unless
// it packs to zero, filled into every pixel of the frame with the work charged).
#include "stream/atlas_and_clear.h"

#include "stream/stream_blocks.h"
#include "stream/stream_input.h"
#include "stream/state/stream_state.h"
#include "stream/validate_record.h"
#include "stream/state/work_budget.h"
#include "support/bounds.h"
#include "support/record_field.h"
#include "support/srgb.h"

int64_t read_into_store(Mem m, uint8_t* store, I64 capacity, I64 offset, I64 count) {
  check_byte_range(offset, count, capacity);
  I64 got = 0;
  while (got < count) {
    int64_t r = read_stream(m, store, capacity.v, (offset + got).v, (count - got).v);
    if (r == 0) return 0;
    got += r;
  }
  return 1;
}

uint32_t pack_framebuffer_color(F32 r, F32 g, F32 b, F32 a) {
  I64 word = I64(linear_to_srgb8(r)) + I64(linear_to_srgb8(g)) * 256 + I64(linear_to_srgb8(b)) * 65536 +
             I64(unit_to_u8(a)) * 16777216;
  return uint32_t(word.v);
}

int64_t read_atlas_and_clear(Mem m, int64_t pixel_count) {
  StreamState& s = owner<StreamState>(m);
  const uint8_t* ext = staging(m);
  // Stored before they are checked; both are u32, so the range test comes before any product.
  s.mask_atlas_width = int64_t(load_u32le(ext, layout::staging_bytes, 4));
  s.mask_atlas_height = int64_t(load_u32le(ext, layout::staging_bytes, 8));
  if (s.mask_atlas_width < 1 || s.mask_atlas_height < 1 || s.mask_atlas_width > profile::max_atlas_side ||
      s.mask_atlas_height > profile::max_atlas_side)
    return 1;

  // The clear colour sits where record fields 3..6 would be.
  if (!color_is_premultiplied(m, 3)) return 1;

  I64 atlas_bytes = I64(s.mask_atlas_width) * I64(s.mask_atlas_height);
  if (!read_into_store(m, store(m, layout::mask_atlas), i64_from_u64(layout::mask_atlas_bytes), 0, atlas_bytes))
    return 1;

  uint32_t packed = pack_framebuffer_color(record_field(m, 3), record_field(m, 4), record_field(m, 5),
                                           record_field(m, 6));
  if (packed == 0) return 0;  // the framebuffer starts as zero bytes: nothing to fill or charge
  if (charge_work_budget(m, pixel_count, 1)) return 1;
  I64 fill_bytes = I64(pixel_count) * 4;
  check_byte_range(0, fill_bytes, i64_from_u64(layout::framebuffer_bytes));
  uint8_t* fb = store(m, layout::framebuffer);
  for (int64_t i = 0; i < pixel_count; i++) __builtin_memcpy(fb + 4 * i, &packed, 4);
  return 0;
}
