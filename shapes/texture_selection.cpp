// Texture selection by index (texture-array streams) and the kind-7 rules: a texture must be present,
// the flags and the wrap mode are small whole numbers, and the source rect is whole texels inside the
// current texture.
#include "shapes/texture_selection.h"

#include "stream/state/stream_state.h"
#include "stream/state/texture_state.h"
#include "support/numeric.h"
#include "support/record_field.h"

namespace {



}  // namespace

int64_t select_record_texture(Mem m) {
  if (!owner<StreamState>(m).texture_array_mode) return 0;
  TextureState& t = owner<TextureState>(m);
  F32 i = record_field(m, 16);
  if (i < 0.0f || i >= f32_from_i64(I64(t.texture_count)) || i != floor_f32(i)) return 1;
  static_assert(profile::max_array_textures <= TextureState::table_entries, "texture table too small");
  uint64_t k = checked_index(i64_from_f32(i), I64(profile::max_array_textures));
  t.current_texture_offset = t.texture_offsets[k];
  t.current_texture_width = t.texture_widths[k];
  t.current_texture_height = t.texture_heights[k];
  return 0;
}

int64_t textured_record_is_valid(Mem m) {
  if (select_record_texture(m) == 1) return 0;
  const TextureState& t = owner<TextureState>(m);
  if (t.current_texture_width == 0) return 0;  // the stream carries no texture

  if (record_field(m, 18) > 255.0f) return 0;                           // flags
  if (record_field(m, 19) < 0.0f || record_field(m, 19) > 4.0f) return 0;      // wrap mode
  for (int64_t k = 18; k < 24; k++)
    if (!is_integral_f32(record_field(m, k))) return 0;
  if (record_field(m, 20) < 0.0f || record_field(m, 21) < 0.0f || record_field(m, 22) < 1.0f ||
      record_field(m, 23) < 1.0f)
    return 0;
  if (record_field(m, 20) + record_field(m, 22) > f32_from_i64(I64(t.current_texture_width)) ||
      record_field(m, 21) + record_field(m, 23) > f32_from_i64(I64(t.current_texture_height)))
    return 0;
  return 1;
}
