// The block structure of a command stream, read from the raw input independently of the task: the
// revision, the image size, the mask atlas, the texture block and the byte offset of every complete
// record and colour-matrix payload. The fuzz target limits the stores by it and the stream-aware
// mutations edit streams through it.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

namespace fuzz_stream {

// What a magic selects: feature level, family, texture block.
struct Revision {
  bool magic = false;      // false: a legacy stream (header words width, height, count)
  bool i_family = false;
  int level = 0;           // 0 legacy, 1..5
  bool texture_block = false;
  bool array = false;      // texture array (VSS6, VSI5)
};

// The revision of a stream starting with `word` (its first four bytes, little-endian).
Revision revision_of(uint32_t word);
// The magic word of a revision with the given family and level (level 5 with or without an array);
// 0 when there is none (legacy, level 1 of the I family).
uint32_t magic_of(bool i_family, int level, bool array);

struct Texture {
  size_t header_at;  // the 8-byte header; the 4 * width * height texel bytes follow it
  uint32_t width, height;
};

struct RecordAt {
  size_t at;     // the 128 record bytes
  bool payload;  // a kind-13 record whose field 18 is 1: 80 payload bytes follow
  size_t end() const { return at + 128 + (payload ? 80 : 0); }
};

struct Layout {
  Revision revision;
  bool header = false;  // the header and, with a magic, the extension are present
  uint32_t width = 0, height = 0, count = 0;
  size_t count_at = 8;  // where the record count is stored
  // Mask atlas (streams with a magic): its size words and bytes.
  uint32_t atlas_width = 0, atlas_height = 0;
  size_t atlas_at = 0;
  bool atlas_ok = false;  // its size is within the profile's limits and its bytes are present
  // Texture block (levels 4 and 5): the array's count word and every texture whose header is valid,
  // in stream order, up to the first whose header is invalid or whose texels are cut (that one
  // included: the task reads what is there of it).
  size_t texture_block_at = 0;
  uint32_t texture_count_word = 0;
  std::vector<Texture> textures;
  bool textures_ok = false;  // the whole block is valid and present (a 0 x 0 level-5 texture included)
  // Records: where they begin (when every block before is present and valid) and each complete one,
  // at most `count`.
  bool blocks_ok = false;
  size_t records_at = 0;
  std::vector<RecordAt> records;
  size_t end = 0;  // the end of the last complete block
};

Layout parse(const uint8_t* data, size_t size);

inline uint32_t u32_at(const uint8_t* data, size_t at) {
  uint32_t w;
  memcpy(&w, data + at, 4);
  return w;
}
inline float f32_at(const uint8_t* data, size_t at) {
  float f;
  memcpy(&f, data + at, 4);
  return f;
}
// Field k of the record at byte `at`.
inline float record_field(const uint8_t* data, size_t at, int k) { return f32_at(data, at + 4 * size_t(k)); }
// The kind of a record (field 17) when it is an integral value 0..13, else -1.
int record_kind(const uint8_t* data, size_t at);

}  // namespace fuzz_stream
