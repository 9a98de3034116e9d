// The texture table of a texture-array stream and the current texture that textured rectangles
// sample. Written by the texture block reader and by texture selection.
#pragma once
#include <stdint.h>
#include "support/mem.h"

struct TextureState {
  static constexpr uint64_t slot = layout::texture_state;
  static constexpr uint64_t slot_bytes = layout::texture_state_bytes;
  static constexpr int64_t table_entries = 10;  // the large profile's array limit; the small uses 4

  // TextureTable (array mode only).
  int64_t texture_count;
  int64_t texture_widths[table_entries];
  int64_t texture_heights[table_entries];
  int64_t texture_offsets[table_entries];  // first texel: byte position in the store / 4

  // CurrentTexture.
  int64_t current_texture_offset;  // in texels
  int64_t current_texture_width;   // also the row stride; 0 = no texture
  int64_t current_texture_height;
};
