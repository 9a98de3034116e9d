// The task's main routine: stream header and revision, limits, the blocks after the header, the
// record loop, the end-of-input probe and the single write of the framebuffer.
#include "compose/layer_stack.h"
#include "runtime/services.h"
#include "stream/stream_blocks.h"
#include "stream/stream_input.h"
#include "stream/state/stream_state.h"
#include "support/mem.h"
#include "support/record_field.h"

namespace {

// The first character lands in the low byte, matching a little-endian load of the stream's first
// four bytes: 'V', 'S', 'S', '1' gives 0x31535356. The unsigned casts keep the result
// non-negative, as header words are.
constexpr int64_t magic(char a, char b, char c, char d) {
  return int64_t(uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
                 uint32_t(uint8_t(d)) << 24);
}
constexpr int64_t vss1 = magic('V', 'S', 'S', '1'), vss2 = magic('V', 'S', 'S', '2'),
                  vss3 = magic('V', 'S', 'S', '3'), vss4 = magic('V', 'S', 'S', '4'),
                  vss5 = magic('V', 'S', 'S', '5'), vss6 = magic('V', 'S', 'S', '6'),
                  vsi1 = magic('V', 'S', 'I', '1'), vsi2 = magic('V', 'S', 'I', '2'),
                  vsi3 = magic('V', 'S', 'I', '3'), vsi4 = magic('V', 'S', 'I', '4'),
                  vsi5 = magic('V', 'S', 'I', '5');

int64_t checked_mul(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) trap();
  return r;
}

int64_t checked_add(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_add_overflow(a, b, &r)) trap();
  return r;
}

int64_t header_word(Mem m, uint64_t k) { return int64_t(load_u32le(staging(m), layout::staging_bytes, 4 * k)); }

}  // namespace

// Reads exactly n bytes of standard input into the staging buffer; 1 when all arrived, 0 when the
// input ended first.
int64_t read_exact(Mem m, int64_t n) {
  // Filling restarts at staging byte 0 on each call, so earlier contents are overwritten. A read
  // may deliver fewer bytes than asked, hence the loop.
  int64_t got = 0;
  while (got < n) {
    int64_t r = read_stream(m, staging(m), int64_t(layout::staging_bytes), got, n - got);
    if (r == 0) return 0;
    got = checked_add(got, r);
  }
  return 1;
}

// The two texture-array magics stand for their single-texture revision with the array flag set.
int64_t normalize_magic(Mem m, int64_t word) {
  StreamState& s = owner<StreamState>(m);
  if (word == vss6) {
    s.texture_array_mode = 1;
    return vss5;
  }
  if (word == vsi5) {
    s.texture_array_mode = 1;
    return vsi4;
  }
  return word;
}

extern "C" int64_t task_main(Mem m) {
  StreamState& s = owner<StreamState>(m);
  if (!read_exact(m, 12)) return 64;
  // Copied out now because the 28-byte extension read below overwrites these words.
  int64_t word0 = header_word(m, 0), word1 = header_word(m, 1), word2 = header_word(m, 2);
  int64_t M = normalize_magic(m, word0);
  s.family_flag = 1;

  s.feature_level_5 = (M == vss5 || M == vsi4) ? 1 : 0;
  // Levels are cumulative: VSS6 becomes VSS5, which sets level 5, then the texture block, level 3,
  // the extension and level 2.
  bool texture_block = M == vss4 || M == vsi3 || s.feature_level_5;
  s.feature_level_3 = (M == vss3 || M == vsi2 || texture_block) ? 1 : 0;
  bool extension = M == vss1 || M == vsi1 || M == vss2 || s.feature_level_3;
  s.feature_level_2 = (M == vss2 || M == vsi1 || s.feature_level_3) ? 1 : 0;

  int64_t width, height, count;
  if (extension) {
    if (M == vsi1 || M == vsi2 || M == vsi3 || M == vsi4) s.family_flag = 0;
    width = word1;
    height = word2;
    // The 28 bytes are the record count, two atlas sides and four colour floats. They must stay in
    // staging until read_atlas_and_clear has parsed them.
    if (!read_exact(m, 28)) return 64;
    count = header_word(m, 0);
  } else {
    // No known magic matched, so the first word is already the width and the header ends after 12
    // bytes.
    width = word0;
    height = word1;
    count = word2;
  }

  if (width < 1 || width > profile::max_image_side || height < 1 || height > profile::max_image_side ||
      count > profile::max_records)
    return 64;
  int64_t pixels = checked_mul(width, height);
  if (checked_mul(pixels, count) > profile::max_pixel_record_product) return 64;
  s.image_width = width;
  s.image_height = height;
  s.record_count = count;

  if (extension && read_atlas_and_clear(m, pixels)) return 64;
  if (texture_block && read_texture_block(m)) return 64;

  LayerStack& layers = owner<LayerStack>(m);
  // The depth-0 rect spans the full frame for records outside layers; a replay narrows its rows to
  // bands and restores them afterwards.
  layers.layer_rect_x1[0] = width;
  layers.layer_rect_y1[0] = height;

  int64_t i = 0;
  while (i < count) {
    // Outside a group each record runs before the next is read, so payload slot 0 can be reused.
    if (read_record(m, 0)) return 64;
    if (record_field(m, 17) == 8.0f) {  // begin layer
      // The replay reads the rest of the group itself. With count 10 and i 4 it may use 6 records;
      // a group of 3 moves i to 7.
      int64_t n = replay_top_level_layer(m, width, height, count - i);
      if (n == 0) return 64;
      i = checked_add(i, n);
    } else {
      if (execute_record(m, 0)) return 64;
      i = checked_add(i, 1);
    }
  }

  // One byte beyond the declared records makes the stream invalid, and this is decided before any
  // pixel is written.
  if (read_stream(m, staging(m), int64_t(layout::staging_bytes), 0, 1) != 0) return 64;
  if (rt_write(1, m.base + layout::framebuffer, int64_t(layout::framebuffer_bytes), 0, checked_mul(4, pixels)) < 0)
    trap();
  return 0;
}
