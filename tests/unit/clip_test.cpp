// Clip block decoding and clip coverage at pixel centres, against values worked out by hand.
#include <math.h>

#include "compose/clip.h"
#include "stream/state/stream_state.h"
#include "tests/hosted/hosted.h"
#include "tests/unit/check.h"
#include "tests/unit/record_fixture.h"

namespace {

Mem fresh(int64_t family_flag) {
  Mem m = hosted::fresh_memory();
  owner<StreamState>(m).family_flag = family_flag;
  return m;
}

float cov(Mem m, float x, float y) { return clip_coverage_at(m, x, y).raw(); }

void no_clip_and_hard_edges() {
  Mem m = fresh(1);
  StagedRecord r(m);
  CHECK_EQ(decode_record_clip(m), 0);
  CHECK_EQ(owner<ClipState>(m).clip_plain, 1);
  bool all_one = true;
  for (int y = 0; y < 4096; y += 97)
    for (int x = 0; x < 4096; x += 89) all_one = all_one && cov(m, x + 0.5f, y + 0.5f) == 1.0f;
  CHECK(all_one);

  r.clip_rect(10.25f, 0, 20, 5);
  CHECK_EQ(decode_record_clip(m), 0);
  CHECK_BITS(cov(m, 10.5f, 2.5f), 0.75f);
  CHECK_BITS(cov(m, 9.5f, 2.5f), 0.0f);
  CHECK_BITS(cov(m, 19.5f, 4.5f), 1.0f);
  CHECK_BITS(cov(m, 20.5f, 2.5f), 0.0f);
  // Edge-offset bytes do not matter while the feathers are zero: the block stays plain.
  r.byte(120, 200).byte(123, 17);
  CHECK_EQ(decode_record_clip(m), 0);
  CHECK_EQ(owner<ClipState>(m).clip_plain, 1);
  CHECK_BITS(cov(m, 10.5f, 2.5f), 0.75f);
}

void feathers() {
  Mem m = fresh(1);
  StagedRecord r(m);
  r.clip_rect(0, -1000000, 1000000, 1000000).feather(0, 0x4400);  // +4.0 on the left edge
  CHECK_EQ(decode_record_clip(m), 0);
  CHECK_EQ(owner<ClipState>(m).clip_plain, 0);
  CHECK_BITS(cov(m, 0.5f, 0.5f), 0.04296875f);
  CHECK_BITS(cov(m, 4.0f, 0.5f), 1.0f);
  CHECK_BITS(cov(m, 0.0f, 0.5f), 0.0f);
  CHECK_BITS(cov(m, -0.5f, 0.5f), 0.0f);
  r.feather(0, 0xC400);  // -4.0: a linear ramp
  CHECK_EQ(decode_record_clip(m), 0);
  CHECK_BITS(cov(m, 0.5f, 0.5f), 0.125f);
  CHECK_BITS(cov(m, 0.0f, 0.5f), 0.0f);

  // S family, feather 4 and offset byte 51 (a = 0.2): part of the ramp moves outside the edge.
  r.feather(0, 0x4400).byte(120, 51);
  CHECK_EQ(decode_record_clip(m), 0);
  CHECK_BITS(owner<ClipState>(m).clip_edge_offset[0].raw(), 51.0f / 255.0f);
  CHECK_BITS(cov(m, -0.5f, 0.5f), 0.0f);
  CHECK(fabsf(cov(m, -0.25f, 0.5f) - 0.0515195f) < 1e-7f);
  CHECK(fabsf(cov(m, 0.0f, 0.5f) - 0.104f) < 1e-7f);
  CHECK(fabsf(cov(m, 0.5f, 0.5f) - 0.248219f) < 1e-6f);
  CHECK_BITS(cov(m, 3.25f, 0.5f), 1.0f);
  CHECK(cov(m, 3.0f, 0.5f) < 1.0f);
}

void families() {
  // I family: bytes above 127 are invalid, 127 is exactly 1 (only the hard edge), an inverted rect is empty.
  Mem m = fresh(0);
  StagedRecord r(m);
  r.clip_rect(0, -1000000, 1000000, 1000000).feather(0, 0x4400).byte(120, 128);
  CHECK_EQ(decode_record_clip(m), 1);
  r.byte(120, 127);
  CHECK_EQ(decode_record_clip(m), 0);
  CHECK_BITS(owner<ClipState>(m).clip_edge_offset[0].raw(), 1.0f);
  CHECK_BITS(cov(m, 0.0f, 0.5f), 0.5f);
  CHECK_BITS(cov(m, 0.5f, 0.5f), 1.0f);
  // b * (1/127) differs from b / 127 in the last bit for b = 9.
  r.byte(120, 9);
  CHECK_EQ(decode_record_clip(m), 0);
  CHECK_BITS(owner<ClipState>(m).clip_edge_offset[0].raw(), 9.0f * 0.00787401572f);
  CHECK(check::bits(owner<ClipState>(m).clip_edge_offset[0].raw()) != check::bits(9.0f / 127.0f));
  r.byte(120, 0).feather(0, 0).clip_rect(10, 0, 9.5f, 5);
  CHECK_EQ(decode_record_clip(m), 0);
  CHECK_EQ(owner<ClipState>(m).clip_empty, 1);
  CHECK_BITS(cov(m, 9.75f, 2.5f), 0.0f);
  r.clip_rect(0, 5, 10, 5);
  CHECK_EQ(decode_record_clip(m), 0);
  CHECK_EQ(owner<ClipState>(m).clip_empty, 1);

  // S family: the same inverted rect is not flagged; the product still applies.
  Mem s = fresh(1);
  StagedRecord rs(s);
  rs.clip_rect(10, 0, 9.5f, 5);
  CHECK_EQ(decode_record_clip(s), 0);
  CHECK_EQ(owner<ClipState>(s).clip_empty, 0);
  CHECK_BITS(cov(s, 9.75f, 2.5f), 0.0625f);
  rs.byte(120, 255).feather(0, 0x3C00);
  CHECK_EQ(decode_record_clip(s), 0);  // any byte is valid in the S family
  CHECK_BITS(owner<ClipState>(s).clip_edge_offset[0].raw(), 1.0f);
}

void invalid_feathers_and_radii() {
  Mem m = fresh(1);
  StagedRecord r(m);
  for (uint16_t bad : {0x7C00, 0xFC00, 0x7E00, 0x7C01, 0xFFFF})
    for (int edge = 0; edge < 4; edge++) {
      StagedRecord t(m);
      t.feather(edge, bad);
      CHECK_EQ(decode_record_clip(m), 1);
    }
  StagedRecord ok(m);
  ok.feather(3, 0x7BFF);  // the largest finite half is a valid feather
  CHECK_EQ(decode_record_clip(m), 0);
  ok.feather(3, 0).set_bits(31, 0x49800000u);  // 1048576.0
  CHECK_EQ(decode_record_clip(m), 1);
  ok.set_bits(31, 0x49742400u);  // 1000000.0
  CHECK_EQ(decode_record_clip(m), 0);
}

void corner_radii_words() {
  CHECK_BITS(decode_corner_radius(0x41200000u, 0).raw(), 10.0f);
  CHECK_BITS(decode_corner_radius(0x41200000u, 3).raw(), 10.0f);
  for (int c = 0; c < 4; c++) CHECK_BITS(decode_corner_radius(0x60000000u, c).raw(), 0.0f);
  uint32_t lane5 = 0x60000000u | (5u << 7);  // corner 1
  CHECK_BITS(decode_corner_radius(lane5, 1).raw(), 2.5f);
  CHECK_BITS(decode_corner_radius(lane5, 0).raw(), 0.0f);
  CHECK_BITS(decode_corner_radius(lane5 | 0x10000000u, 1).raw(), 10.0f);
  CHECK_BITS(decode_corner_radius(lane5 | 0x80000000u, 1).raw(), -2.5f);
  CHECK_BITS(decode_corner_radius(lane5 | 0x90000000u, 1).raw(), -10.0f);
  CHECK_BITS(decode_corner_radius(lane5 | 0x80000000u, 2).raw(), 0.0f);  // lane 0 is +0.0, sign or not
  CHECK_BITS(decode_corner_radius(0x60000000u | (127u << 21), 3).raw(), 63.5f);
  // 0x7FC00000 has bits 29 and 30 set: packed, radii 0, 0, 0 and 126 * 2.
  CHECK_BITS(decode_corner_radius(0x7FC00000u, 0).raw(), 0.0f);
  CHECK_BITS(decode_corner_radius(0x7FC00000u, 2).raw(), 0.0f);
  CHECK_BITS(decode_corner_radius(0x7FC00000u, 3).raw(), 252.0f);
}

void corner_term() {
  // A packed word of four zero radii still applies the box term: on a hard edge (t = 0, d = 0) the
  // coverage is 0.5 * 0.5.
  Mem m = fresh(1);
  StagedRecord r(m);
  r.clip_rect(0, 0, 20, 20).set_bits(31, 0x60000000u);
  CHECK_EQ(decode_record_clip(m), 0);
  CHECK_EQ(owner<ClipState>(m).clip_plain, 0);
  CHECK_BITS(cov(m, 0.0f, 10.0f), 0.25f);
  CHECK_BITS(cov(m, 10.5f, 10.5f), 1.0f);
  // Radius 10 on a 20 x 20 clip: the corner pixel (0.5, 0.5) lies outside the circle of centre (10, 10).
  r.set_bits(31, 0x41200000u);
  CHECK_EQ(decode_record_clip(m), 0);
  CHECK_BITS(cov(m, 0.5f, 0.5f), 0.0f);
  CHECK_BITS(cov(m, 10.5f, 5.5f), 1.0f);
  // At (3, 3) the distance to the circle is sqrt(98) - 10 = -0.1005: coverage clamp(0.5 + 0.1005).
  float want = 0.5f - (sqrtf(49.0f + 49.0f) - 10.0f);
  CHECK_BITS(cov(m, 3.0f, 3.0f), want);
}

}  // namespace

int main() {
  no_clip_and_hard_edges();
  feathers();
  families();
  invalid_feathers_and_radii();
  corner_radii_words();
  corner_term();
  return check::summary();
}
