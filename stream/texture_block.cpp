// The texture block: a single texture (which becomes the current texture; at feature level 5 a
// 0 x 0 header means the stream has none) or a counted texture array, stored back to back in stream
// order. Every size is range-checked before any product is formed from it.
#include "stream/texture_block.h"

#include "stream/atlas_and_clear.h"
#include "stream/stream_blocks.h"
#include "stream/state/stream_state.h"
#include "stream/state/texture_state.h"
#include "support/bounds.h"

// Defined with the task's main routine.
int64_t read_exact(Mem m, int64_t n);

namespace {

int64_t staging_u32(Mem m, uint64_t offset) { return int64_t(load_u32le(staging(m), layout::staging_bytes, offset)); }

bool side_in_range(int64_t v) { return v >= 1 && v <= max_texture_dimension(); }

uint8_t* texture_store_base(Mem m) { return store(m, layout::texture_store); }

}  // namespace

int64_t max_texture_dimension() { return profile::max_texture_side; }

int64_t read_single_texture(Mem m) {
  if (!read_exact(m, 8)) return 1;
  TextureState& t = owner<TextureState>(m);
  t.current_texture_width = staging_u32(m, 0);
  t.current_texture_height = staging_u32(m, 4);
  if (owner<StreamState>(m).feature_level_5 && t.current_texture_width == 0 && t.current_texture_height == 0)
    return 0;  // no texture: every textured rectangle of the stream is invalid
  if (!side_in_range(t.current_texture_width) || !side_in_range(t.current_texture_height)) return 1;
  I64 bytes = I64(t.current_texture_width) * I64(t.current_texture_height) * 4;
  if (!read_into_store(m, texture_store_base(m), profile::texture_store_bytes, 0, bytes)) return 1;
  return 0;
}

int64_t read_texture_block(Mem m) {
  if (!owner<StreamState>(m).texture_array_mode) return read_single_texture(m);
  if (!read_exact(m, 4)) return 1;
  TextureState& t = owner<TextureState>(m);
  t.texture_count = staging_u32(m, 0);  // stored before it is checked
  if (t.texture_count < 1 || t.texture_count > profile::max_array_textures) return 1;
  static_assert(profile::max_array_textures <= TextureState::table_entries, "texture table too small");

  I64 offset = 0;
  for (int64_t i = 0; i < t.texture_count; i++) {
    if (!read_exact(m, 8)) return 1;
    int64_t w = staging_u32(m, 0), h = staging_u32(m, 4);
    if (!side_in_range(w) || !side_in_range(h)) return 1;
    I64 end = offset + I64(w) * I64(h) * 4;
    if (end > profile::texture_store_bytes) return 1;  // before any of its texels is read
    uint64_t slot = checked_index(i, TextureState::table_entries);
    t.texture_offsets[slot] = (offset / 4).v;
    t.texture_widths[slot] = w;
    t.texture_heights[slot] = h;
    if (!read_into_store(m, texture_store_base(m), profile::texture_store_bytes, offset, end - offset)) return 1;
    offset = end;
  }
  return 0;
}
