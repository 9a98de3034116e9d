// The header extension's atlas and clear colour, and the texture block, called directly on a hosted
// memory: what is stored where, what is charged, and how far the input is read before a refusal.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "runtime/services.h"
#include "stream/atlas_and_clear.h"
#include "stream/stream_blocks.h"
#include "stream/stream_input.h"
#include "stream/state/stream_state.h"
#include "stream/texture_block.h"
#include "stream/state/texture_state.h"
#include "stream/state/work_budget.h"
#include "tests/hosted/hosted.h"
#include "tests/unit/check.h"

namespace {

constexpr int64_t cap = 134217728;

void put_u32(std::vector<uint8_t>& v, uint32_t w) {
  for (int i = 0; i < 4; i++) v.push_back(uint8_t(w >> (8 * i)));
}
uint32_t fbits(float f) { return check::bits(f); }

// The 28-byte extension in the staging buffer: count 0, atlas size, clear colour.
void stage_extension(Mem m, uint32_t aw, uint32_t ah, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  const uint32_t words[7] = {0, aw, ah, r, g, b, a};
  memcpy(staging(m), words, 28);
}
void stage_extension(Mem m, uint32_t aw, uint32_t ah, float r, float g, float b, float a) {
  stage_extension(m, aw, ah, fbits(r), fbits(g), fbits(b), fbits(a));
}

int64_t budget_used(Mem m) { return owner<WorkBudget>(m).work_budget_used; }

// The next byte of the stream, or -1 at its end: shows how much a refused block consumed.
int next_input_byte(Mem m) {
  int64_t r = read_stream(m, staging(m), 128, 0, 1);
  return r == 1 ? staging(m)[0] : -1;
}

bool all_zero(const uint8_t* p, int64_t n) {
  for (int64_t i = 0; i < n; i++)
    if (p[i]) return false;
  return true;
}

// --------------------------------------------------------------------------------------------------

void clear_colour_packing() {
  struct Case {
    float r, g, b, a;
    uint32_t want;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 0.0f, 0.0f, 0},
      {0.0f, 0.0f, 0.0f, 1.0f, 0xFF000000u},  // opaque black: bytes 0, 0, 0, 255
      // 255 * enc(x) = 187.516, 136.960, 99.086 for 0.5, 0.25, 0.125.
      {0.5f, 0.25f, 0.125f, 1.0f, 188u | 137u << 8 | 99u << 16 | 255u << 24},
      // 0.5 * 255 = 127.5 rounds up; 123.555, 89.044, 63.189 for 0.2, 0.1, 0.05.
      {0.2f, 0.1f, 0.05f, 0.5f, 124u | 89u << 8 | 63u << 16 | 128u << 24},
      // So faint that every byte is 0: below threshold 0 (about 0.000152), alpha 0.3825 rounds to 0.
      {0.0001f, 0.0001f, 0.0001f, 0.0015f, 0},
  };
  for (const Case& c : cases) CHECK_EQ(pack_framebuffer_color(c.r, c.g, c.b, c.a), c.want);
}

void clear_fills_and_charges() {
  // A non-zero word fills exactly pixel_count pixels and charges one unit per pixel.
  Mem m = hosted::fresh_memory();
  stage_extension(m, 2, 1, 0.0f, 0.0f, 0.0f, 1.0f);
  hosted::set_input({7, 9, 0xEE});
  CHECK_EQ(read_atlas_and_clear(m, 6), 0);
  CHECK_EQ(budget_used(m), 6);
  const uint8_t* fb = store(m, layout::framebuffer);
  for (int i = 0; i < 6; i++) CHECK_EQ(load_u32le(fb, 24, 4 * i), 0xFF000000u);
  CHECK(all_zero(fb + 24, 64));
  // The atlas bytes went to the atlas store, its size to the stream state; the next byte is unread.
  CHECK_EQ(store(m, layout::mask_atlas)[0], 7);
  CHECK_EQ(store(m, layout::mask_atlas)[1], 9);
  CHECK_EQ(owner<StreamState>(m).mask_atlas_width, 2);
  CHECK_EQ(owner<StreamState>(m).mask_atlas_height, 1);
  CHECK_EQ(next_input_byte(m), 0xEE);

  // A word of zero, or a colour so faint that it packs to zero, charges nothing and writes nothing.
  const float zero_colours[][4] = {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0001f, 0.0001f, 0.0001f, 0.0015f}, {-0.0f, 0.0f, -0.0f, -0.0f}};
  for (const auto& c : zero_colours) {
    m = hosted::fresh_memory();
    stage_extension(m, 1, 1, c[0], c[1], c[2], c[3]);
    hosted::set_input({1});
    CHECK_EQ(read_atlas_and_clear(m, 4096), 0);
    CHECK_EQ(budget_used(m), 0);
    CHECK(all_zero(store(m, layout::framebuffer), 4 * 4096));
  }

  // The charge is refused when it would pass the cap: nothing is filled, the counter is unchanged.
  m = hosted::fresh_memory();
  CHECK_EQ(charge_work_budget(m, cap - 99, 1), 0);
  stage_extension(m, 1, 1, 0.0f, 0.0f, 0.0f, 1.0f);
  hosted::set_input({1});
  CHECK_EQ(read_atlas_and_clear(m, 100), 1);
  CHECK_EQ(budget_used(m), cap - 99);
  CHECK(all_zero(store(m, layout::framebuffer), 400));
  // Exactly up to the cap is accepted.
  m = hosted::fresh_memory();
  CHECK_EQ(charge_work_budget(m, cap - 100, 1), 0);
  stage_extension(m, 1, 1, 0.0f, 0.0f, 0.0f, 1.0f);
  hosted::set_input({1});
  CHECK_EQ(read_atlas_and_clear(m, 100), 0);
  CHECK_EQ(budget_used(m), cap);
}

void atlas_and_colour_refusals() {
  const uint32_t side = uint32_t(profile::max_atlas_side);
  struct Case {
    uint32_t w, h;
    bool valid;
  };
  const Case sizes[] = {{0, 1, false},          {1, 0, false},           {side + 1, 1, false},
                        {1, side + 1, false},   {0xFFFFFFFFu, 1, false}, {1, 0xFFFFFFFFu, false},
                        {0xFFFFFFFFu, 0xFFFFFFFFu, false}, {side, 1, true}, {1, side, true}};
  for (const Case& c : sizes) {
    Mem m = hosted::fresh_memory();
    stage_extension(m, c.w, c.h, 0.0f, 0.0f, 0.0f, 0.0f);
    std::vector<uint8_t> in(c.valid ? side : 0, 3);
    in.push_back(0xEE);
    hosted::set_input(in);
    CHECK_EQ(read_atlas_and_clear(m, 1), c.valid ? 0 : 1);
    // The size is stored before it is checked; a refused size reads no atlas byte.
    CHECK_EQ(owner<StreamState>(m).mask_atlas_width, int64_t(c.w));
    CHECK_EQ(owner<StreamState>(m).mask_atlas_height, int64_t(c.h));
    CHECK_EQ(next_input_byte(m), 0xEE);
  }

  // Invalid clear colours are refused after the size was accepted and before any atlas byte is read.
  const uint32_t inf = 0x7F800000u, nan = 0x7FC00000u;
  const uint32_t invalid[][4] = {
      {fbits(0.5f), fbits(0.5f), fbits(0.5f), fbits(0.4f)},  // colour above alpha
      {0, 0, 0, 0x3F800001u},                                // alpha just above 1
      {0, 0, 0, fbits(-0.25f)},                              // negative alpha
      {0, 0, 0, nan},
      {0, 0, 0, inf},
      {fbits(-0.0001f), 0, 0, fbits(1.0f)},  // negative channel
      {0, nan, 0, fbits(1.0f)},
      {0, 0, inf, fbits(1.0f)},
      {fbits(0.0001f), 0, 0, 0},  // alpha 0 with a channel above it
  };
  for (const auto& c : invalid) {
    Mem m = hosted::fresh_memory();
    stage_extension(m, 1, 1, c[0], c[1], c[2], c[3]);
    hosted::set_input({0xEE});
    CHECK_EQ(read_atlas_and_clear(m, 1), 1);
    CHECK_EQ(next_input_byte(m), 0xEE);
    CHECK_EQ(budget_used(m), 0);
  }

  // A short atlas.
  Mem m = hosted::fresh_memory();
  stage_extension(m, 3, 2, 0.0f, 0.0f, 0.0f, 1.0f);
  hosted::set_input({1, 2, 3, 4, 5});
  CHECK_EQ(read_atlas_and_clear(m, 1), 1);
  CHECK_EQ(budget_used(m), 0);
}

// --------------------------------------------------------------------------------------------------

std::vector<uint8_t> texture(uint32_t w, uint32_t h, uint8_t first_byte) {
  std::vector<uint8_t> v;
  put_u32(v, w);
  put_u32(v, h);
  for (uint32_t i = 0; i < 4 * w * h; i++) v.push_back(uint8_t(first_byte + i));
  return v;
}

void single_texture() {
  const uint32_t side = uint32_t(max_texture_dimension());
  CHECK_EQ(max_texture_dimension(), profile::max_texture_side);
  // Level 4: a 3 x 2 texture becomes the current texture; texels from store byte 0.
  Mem m = hosted::fresh_memory();
  std::vector<uint8_t> in = texture(3, 2, 10);
  in.push_back(0xEE);
  hosted::set_input(in);
  CHECK_EQ(read_texture_block(m), 0);
  const TextureState& t = owner<TextureState>(m);
  CHECK_EQ(t.current_texture_width, 3);
  CHECK_EQ(t.current_texture_height, 2);
  CHECK_EQ(t.current_texture_offset, 0);
  for (int i = 0; i < 24; i++) CHECK_EQ(store(m, layout::texture_store)[i], 10 + i);
  CHECK_EQ(next_input_byte(m), 0xEE);

  struct Case {
    int64_t level5;
    uint32_t w, h;
    int64_t status;
  };
  const Case cases[] = {
      {0, 0, 0, 1},  {1, 0, 0, 0},                          // 0 x 0: invalid at level 4, no texture at level 5
      {1, 0, 1, 1},  {1, 1, 0, 1},  {0, 0, 1, 1},           // any other 0
      {1, side, 1, 0}, {1, 1, side, 0}, {0, side + 1, 1, 1}, {0, 1, side + 1, 1},
      {1, 0xFFFFFFFFu, 1, 1}, {1, 1, 0xFFFFFFFFu, 1}, {0, 0xFFFFFFFFu, 0xFFFFFFFFu, 1},
  };
  for (const Case& c : cases) {
    m = hosted::fresh_memory();
    owner<StreamState>(m).feature_level_5 = c.level5;
    std::vector<uint8_t> v;
    put_u32(v, c.w);
    put_u32(v, c.h);
    if (c.status == 0) v.resize(v.size() + 4 * size_t(c.w) * c.h, 1);
    v.push_back(0xEE);
    hosted::set_input(v);
    CHECK_EQ(read_single_texture(m), c.status);
    CHECK_EQ(owner<TextureState>(m).current_texture_width, int64_t(c.w));
    CHECK_EQ(owner<TextureState>(m).current_texture_height, int64_t(c.h));
    CHECK_EQ(next_input_byte(m), 0xEE);  // a refused header reads no texel
  }

  // Truncated header and texels.
  for (size_t n = 0; n < 16; n++) {
    m = hosted::fresh_memory();
    std::vector<uint8_t> v = texture(2, 1, 0);
    v.resize(n);
    hosted::set_input(v);
    CHECK_EQ(read_texture_block(m), 1);
  }
}

void texture_array() {
  const uint32_t side = uint32_t(max_texture_dimension());
  // Three textures keep their stream order, back to back.
  Mem m = hosted::fresh_memory();
  owner<StreamState>(m).texture_array_mode = 1;
  std::vector<uint8_t> in;
  put_u32(in, 3);
  for (auto t : {texture(2, 3, 0), texture(1, 1, 100), texture(4, 1, 200)}) in.insert(in.end(), t.begin(), t.end());
  in.push_back(0xEE);
  hosted::set_input(in);
  CHECK_EQ(read_texture_block(m), 0);
  const TextureState& t = owner<TextureState>(m);
  CHECK_EQ(t.texture_count, 3);
  const int64_t widths[] = {2, 1, 4}, heights[] = {3, 1, 1}, offsets[] = {0, 6, 7};
  for (int i = 0; i < 3; i++) {
    CHECK_EQ(t.texture_widths[i], widths[i]);
    CHECK_EQ(t.texture_heights[i], heights[i]);
    CHECK_EQ(t.texture_offsets[i], offsets[i]);
  }
  const uint8_t* s = store(m, layout::texture_store);
  CHECK_EQ(s[0], 0);
  CHECK_EQ(s[23], 23);
  CHECK_EQ(s[24], 100);  // the second texture's first texel is texel 2 * 3 of the store
  CHECK_EQ(s[28], 200);
  CHECK_EQ(s[43], 215);
  CHECK_EQ(t.current_texture_width, 0);  // no current texture until a record selects one
  CHECK_EQ(next_input_byte(m), 0xEE);

  // Count limits; the count is stored before it is checked.
  const uint32_t limit = uint32_t(profile::max_array_textures);
  const uint32_t counts[] = {0, limit + 1, 0xFFFFFFFFu, limit};
  for (uint32_t count : counts) {
    m = hosted::fresh_memory();
    owner<StreamState>(m).texture_array_mode = 1;
    std::vector<uint8_t> v;
    put_u32(v, count);
    bool valid = count >= 1 && count <= limit;
    if (valid)
      for (uint32_t i = 0; i < count; i++) {
        auto tx = texture(1, 1, uint8_t(i));
        v.insert(v.end(), tx.begin(), tx.end());
      }
    v.push_back(0xEE);
    hosted::set_input(v);
    CHECK_EQ(read_texture_block(m), valid ? 0 : 1);
    CHECK_EQ(owner<TextureState>(m).texture_count, int64_t(count));
    CHECK_EQ(next_input_byte(m), 0xEE);
  }

  // Sizes inside an array: a 0 x 0 texture is invalid there, as is any side past the limit.
  const uint32_t bad[][2] = {{0, 0}, {0, 1}, {side + 1, 1}, {1, 0xFFFFFFFFu}};
  for (const auto& b : bad) {
    m = hosted::fresh_memory();
    owner<StreamState>(m).texture_array_mode = 1;
    owner<StreamState>(m).feature_level_5 = 1;
    std::vector<uint8_t> v;
    put_u32(v, 2);
    auto first = texture(1, 1, 5);
    v.insert(v.end(), first.begin(), first.end());
    put_u32(v, b[0]);
    put_u32(v, b[1]);
    v.push_back(0xEE);
    hosted::set_input(v);
    CHECK_EQ(read_texture_block(m), 1);
    CHECK_EQ(next_input_byte(m), 0xEE);
  }
}

// The store holds exactly its capacity; a texture that would end past it is refused before any of
// its texels is read.
void texture_store_capacity() {
  const uint32_t side = uint32_t(max_texture_dimension());
  const int64_t full = int64_t(side) * side * 4;  // one texture of the largest size
  const int64_t store_bytes = profile::texture_store_bytes;
  // Large: 2 full textures and one of half the height fill 41,943,040 bytes. Small: 4 full ones.
  std::vector<std::pair<uint32_t, uint32_t>> sizes;
  int64_t used = 0;
  while (used + full <= store_bytes && int64_t(sizes.size()) < profile::max_array_textures) {
    sizes.push_back({side, side});
    used += full;
  }
  if (used < store_bytes) {
    int64_t rows = (store_bytes - used) / (int64_t(side) * 4);
    sizes.push_back({side, uint32_t(rows)});
    used += rows * side * 4;
  }
  CHECK_EQ(used, store_bytes);
  CHECK(int64_t(sizes.size()) <= profile::max_array_textures);

  for (int past = 0; past < 2; past++) {
    if (past && int64_t(sizes.size()) == profile::max_array_textures) {
      // Small profile: the count limit is reached first, the store cannot be passed.
      CHECK_EQ(int64_t(sizes.size()) * full, store_bytes);
      continue;
    }
    Mem m = hosted::fresh_memory();
    owner<StreamState>(m).texture_array_mode = 1;
    std::vector<uint8_t> v;
    put_u32(v, uint32_t(sizes.size() + past));
    for (auto sz : sizes) {
      put_u32(v, sz.first);
      put_u32(v, sz.second);
      v.resize(v.size() + size_t(sz.first) * sz.second * 4, 0x5A);
    }
    if (past) {  // one texel more than fits
      put_u32(v, 1);
      put_u32(v, 1);
    }
    v.push_back(0xEE);
    hosted::set_input(v);
    CHECK_EQ(read_texture_block(m), past ? 1 : 0);
    CHECK_EQ(next_input_byte(m), 0xEE);
    CHECK_EQ(store(m, layout::texture_store)[store_bytes - 1], 0x5A);
    CHECK_EQ(owner<TextureState>(m).texture_offsets[sizes.size() - 1], (store_bytes - int64_t(sizes.back().first) * sizes.back().second * 4) / 4);
  }
}

}  // namespace

int main() {
  clear_colour_packing();
  clear_fills_and_charges();
  atlas_and_colour_refusals();
  single_texture();
  texture_array();
  texture_store_capacity();
  return check::summary();
}
