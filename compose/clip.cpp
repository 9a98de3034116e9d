// Decoding of a record's clip block into the clip state.
#include "compose/clip.h"

#include "stream/state/stream_state.h"
#include "support/half_float.h"
#include "support/record_field.h"

F32 decode_corner_radius(uint32_t word, int64_t corner) {
  // A float32 word with bits 29 and 30 both set would be at least 2^65, infinite or NaN: such words
  // are always packed radii.
  if ((word & 0x60000000u) != 0x60000000u) return F32::from_bits(word);
  uint32_t q = (word >> (7 * uint32_t(corner))) & 127u;
  if (q == 0) return 0.0f;
  F32 r = f32_from_i64(I64(q));
  r = (word & 0x10000000u) ? r * 2.0f : r / 2.0f;
  return (word & 0x80000000u) ? -r : r;
}

int64_t decode_record_clip(Mem m) {
  ClipState& c = owner<ClipState>(m);
  const uint8_t* rec = staging(m);
  bool i_family = owner<StreamState>(m).family_flag == 0;
  uint32_t word = load_u32le(rec, layout::staging_bytes, 124);
  const F32 one_127th = F32::from_bits(0x3C010204u);
  for (int64_t i = 0; i < 4; i++) {
    uint32_t h = uint32_t(rec[112 + 2 * i]) | uint32_t(rec[113 + 2 * i]) << 8;
    if ((h & 0x7C00u) == 0x7C00u) return 1;  // an infinite or NaN feather
    c.clip_feather[i] = decode_f16_finite(h);
    uint32_t b = rec[120 + i];
    if (i_family) {
      if (b > 127) return 1;
      c.clip_edge_offset[i] = f32_from_i64(I64(b)) * one_127th;
    } else {
      c.clip_edge_offset[i] = f32_from_i64(I64(b)) / 255.0f;
    }
    c.clip_rect[i] = record_field(m, 24 + i);
    F32 r = decode_corner_radius(word, i);
    if (abs_f32(r) > 1000000.0f) return 1;
    c.clip_corner_radius[i] = r;
  }
  c.clip_radii_word = word;
  bool tail_zero = word == 0;
  for (int i = 112; i < 120; i++) tail_zero = tail_zero && rec[i] == 0;
  c.clip_plain = tail_zero ? 1 : 0;
  c.clip_empty = 0;
  if (i_family)
    c.clip_empty = (c.clip_rect[2] <= c.clip_rect[0] || c.clip_rect[3] <= c.clip_rect[1]) ? 1 : 0;
  return 0;
}
