// Block structure of a raw command stream (see stream_layout.h).
#include "tests/fuzz/stream_layout.h"

#include "support/profile.h"

namespace fuzz_stream {

namespace {

// Puts the first character in the lowest byte, the order in which u32_at reads stream bytes on a
// little-endian host, so a magic compares as one word: "VSS1" gives 0x31535356.
constexpr uint32_t word_of(const char m[5]) {
  return uint32_t(uint8_t(m[0])) | uint32_t(uint8_t(m[1])) << 8 | uint32_t(uint8_t(m[2])) << 16 |
         uint32_t(uint8_t(m[3])) << 24;
}

bool within(uint64_t v, int64_t lo, int64_t hi) { return int64_t(v) >= lo && int64_t(v) <= hi; }

}  // namespace

Revision revision_of(uint32_t word) {
  static const char magics[11][5] = {"VSS1", "VSS2", "VSS3", "VSS4", "VSS5", "VSS6",
                                     "VSI1", "VSI2", "VSI3", "VSI4", "VSI5"};
  Revision r;
  for (int i = 0; i < 11; i++) {
    if (word != word_of(magics[i])) continue;
    r.magic = true;
    r.i_family = i >= 6;
    // VSI1 (i = 6) gives 2 and VSI4 (i = 9) gives 5. The array magics would give 6, so they take
    // level 5 separately.
    int n = r.i_family ? i - 6 + 2 : i + 1;  // VSI<n> behaves as level n + 1
    r.array = i == 5 || i == 10;
    r.level = r.array ? 5 : n;
    r.texture_block = r.level >= 4;
    return r;
  }
  // With no match the defaults stand, and parse reads the same word as a legacy width.
  return r;
}

uint32_t magic_of(bool i_family, int level, bool array) {
  if (level < 1 || level > 5 || (array && level != 5)) return 0;
  if (i_family && level < 2) return 0;
  char m[5] = {'V', 'S', i_family ? 'I' : 'S', 0, 0};
  m[3] = char('0' + (i_family ? level - 1 : level) + (array ? 1 : 0));
  return word_of(m);
}

int record_kind(const uint8_t* data, size_t at) {
  float k = record_field(data, at, 17);
  // The range test is written so that NaN fails it, and it comes before the cast, which is
  // undefined for values outside int. A field of -0.0 counts as kind 0.
  if (!(k >= 0.0f && k <= 13.0f) || float(int(k)) != k) return -1;
  return int(k);
}

Layout parse(const uint8_t* data, size_t size) {
  Layout l;
  // Too short even for the legacy header of three words; every flag stays false.
  if (size < 12) return l;
  l.revision = revision_of(u32_at(data, 0));
  size_t at = 12;
  if (!l.revision.magic) {
    l.header = true;
    l.width = u32_at(data, 0);
    l.height = u32_at(data, 4);
    l.count = u32_at(data, 8);
    l.count_at = 8;
    l.atlas_ok = true;
    l.textures_ok = true;
  } else {
    if (size < 40) return l;
    l.header = true;
    l.width = u32_at(data, 4);
    l.height = u32_at(data, 8);
    l.count = u32_at(data, 12);
    l.count_at = 12;
    l.atlas_width = u32_at(data, 16);
    l.atlas_height = u32_at(data, 20);
    l.atlas_at = 40;
    at = 40;
    if (!within(l.atlas_width, 1, profile::max_atlas_side) || !within(l.atlas_height, 1, profile::max_atlas_side))
      return l;
    // Both sides were checked against the profile just before, which bounds the product.
    at += size_t(l.atlas_width) * l.atlas_height;
    if (at > size) return l;
    l.atlas_ok = true;
    l.end = at;
    if (!l.revision.texture_block) {
      l.textures_ok = true;
    } else if (!l.revision.array) {
      l.texture_block_at = at;
      if (at + 8 > size) return l;
      uint32_t w = u32_at(data, at), h = u32_at(data, at + 4);
      // At level 5 a 0 x 0 header stands for no texture: its 8 bytes are skipped and the texture
      // list stays empty.
      if (l.revision.level == 5 && w == 0 && h == 0) {
        at += 8;
      } else {
        if (!within(w, 1, profile::max_texture_side) || !within(h, 1, profile::max_texture_side)) return l;
        l.textures.push_back(Texture{at, w, h});
        if (at + 8 + 4 * size_t(w) * h > size) return l;
        at += 8 + 4 * size_t(w) * h;
      }
      l.textures_ok = true;
    } else {
      l.texture_block_at = at;
      if (at + 4 > size) return l;
      l.texture_count_word = u32_at(data, at);
      at += 4;
      uint64_t bytes = 0;
      // The profile's maximum caps the loop, so a huge count word costs no more than a valid one;
      // the check after the loop then rejects it, as it rejects zero.
      for (uint32_t i = 0; i < l.texture_count_word && i < uint32_t(profile::max_array_textures); i++) {
        if (at + 8 > size) return l;
        uint32_t w = u32_at(data, at), h = u32_at(data, at + 4);
        if (!within(w, 1, profile::max_texture_side) || !within(h, 1, profile::max_texture_side)) return l;
        bytes += 4 * uint64_t(w) * h;
        if (bytes > uint64_t(profile::texture_store_bytes)) return l;
        l.textures.push_back(Texture{at, w, h});
        if (at + 8 + 4 * size_t(w) * h > size) return l;
        at += 8 + 4 * size_t(w) * h;
      }
      l.textures_ok = within(l.texture_count_word, 1, profile::max_array_textures);
      if (!l.textures_ok) return l;
    }
  }
  l.blocks_ok = true;
  l.records_at = at;
  l.end = at;
  // Ends at the declared count or at the first record that is cut. Bytes left over show as end <
  // size.
  while (l.records.size() < l.count && at + 128 <= size) {
    RecordAt r{at, false};
    r.payload = record_kind(data, at) == 13 && record_field(data, at, 18) == 1.0f;
    // A record at byte 100 that asks for a payload ends at 100 + 128 + 80 = 308, and the next one
    // starts there.
    if (r.end() > size) break;
    l.records.push_back(r);
    at = r.end();
    l.end = at;
  }
  return l;
}

}  // namespace fuzz_stream
