// The backdrop filter by rows (decoded strips, cached row interpolations, per-row taps, the colour
// matrix's memo) against the plain per-pixel path, over random backdrops: frames of random sizes and
// content, the framebuffer or an ordinary or additive plane with its own rect, record rects across and
// beyond the frame, clips of both families, corner radii of both signs, opacities, blur radii from 0 to
// beyond the deepest level, with and without a colour matrix, and budgets that run out at the region or
// at any pass. Status, target bytes, pyramid texels and charges must be identical. Also: the branch-free
// half-float decode against decode_f16 over every pattern.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "backdrop/backdrop.h"
#include "backdrop/pyramid_passes.h"
#include "backdrop/pyramid_rows.h"
#include "backdrop/pyramid_setup.h"
#include "support/half_float.h"
#include "support/record_field.h"
#include "tests/unit/shape_compare.h"

namespace {

void half_decode_every_pattern() {
  int bad = 0;
  for (uint32_t h = 0; h < 65536; h++) bad += decode_f16_scaled(h).bits() != decode_f16(h).bits();
  CHECK_EQ(bad, 0);
}

// A colour matrix in payload slot ps: random weights and offsets, the identity, or zero with offsets.
void random_matrix(ShapeRandom& rnd, Mem m, int64_t ps) {
  float v[20];
  uint32_t k = rnd.below(4);
  for (int i = 0; i < 20; i++) {
    bool diagonal = i % 6 == 0 && i < 20 - 1;  // M[r][r]: 0, 6, 12, 18
    if (k == 0)
      v[i] = diagonal ? 1.0f : 0.0f;
    else if (k == 1)
      v[i] = i % 5 == 4 ? rnd.range(-0.5f, 1.5f) : 0.0f;
    else
      v[i] = rnd.range(-1.5f, 1.5f);
  }
  memcpy(store(m, layout::payload_store) + 80 * ps, v, 80);
}

float blur_radius(ShapeRandom& rnd) {
  const float radii[] = {0.0f, 1.0f, 1.58f, 4.53f, 6.0f, 9.62f, 15.0f, 30.0f, 60.0f, 100.0f, 400.0f};
  return rnd.below(3) == 0 ? rnd.range(0.0f, 160.0f) : radii[rnd.below(11)];
}

// Stages a random kind-13 record (and its payload) for a w x h frame; false when it came out invalid.
bool filter_record(ShapeRandom& rnd, Mem m, int64_t w, int64_t h, int64_t ps) {
  StagedRecord r = rnd.rect_record(m, 13, w, h);
  float rw = ShapeRandom::get(r, 2), rh = ShapeRandom::get(r, 3);
  float half = (rw < rh ? rw : rh) * 0.5f;
  for (int c = 4; c < 8; c++) r.set(c, rnd.radius(half * 1.2f));
  const float opacities[] = {1.0f, 1.0f, 0.5f, 0.0f, rnd.unit()};
  r.set(11, opacities[rnd.below(5)]);
  r.set(16, blur_radius(rnd));
  r.set(19, 1.0f);
  if (rnd.below(2)) {
    r.set(18, 1.0f);
    random_matrix(rnd, m, ps);
  }
  return rnd.finish(r);
}

// Busy content: the framebuffer noise with uniform stretches (which the decode's and the colour
// matrix's memos meet), or one colour whose alpha byte alone is noise; planes noise, half their pixels
// premultiplied, the rest anything in [0, 1.5] as additive planes hold.
void fill_busy(const LayerFixture& f, ShapeRandom& rnd, int64_t w, int64_t h) {
  shape_compare::fill_targets(f, rnd, w, h);
  uint8_t* fb = f.m.base + layout::framebuffer;
  bool alpha_noise = rnd.below(3) == 0;
  for (int64_t i = 0; i < w * h; i++) {
    if (alpha_noise)
      fb[4 * i + 3] = uint8_t(rnd.below(3) ? rnd.u32() : 255u);
    else if (rnd.below(4) != 0) {
      uint32_t v = rnd.u32();
      memcpy(fb + 4 * i, &v, 4);
    }
  }
  float* p = reinterpret_cast<float*>(plane_store_base(f.m));
  for (int64_t i = 0; i < f.top(); i++)
    if (rnd.below(2))
      for (int k = 0; k < 4; k++) p[4 * i + k] = rnd.range(0.0f, 1.5f);
}

std::vector<uint8_t> pyramid_bytes(Mem m, int64_t texels) {
  const uint8_t* p = pyramid_texel_bytes(m);
  return std::vector<uint8_t>(p, p + 8 * texels);
}

int compare(int cases, uint64_t seed) {
  ShapeRandom rnd(seed);
  Mem memory = hosted::fresh_memory();
  int mismatches = 0, drawn = 0, refused = 0, skipped = 0, matrices = 0, deep = 0;
  // The pyramid texels any case can reach: 2.25 times the largest level 0 of these frames (128 x 64).
  const int64_t texels = 9 * (128 * 64) / 4;
  for (int n = 0; n < cases; n++) {
    int64_t w = 24 + rnd.below(232), h = 12 + rnd.below(116);
    LayerFixture f(memory, w, h, 5);
    StreamState& st = owner<StreamState>(f.m);
    st.family_flag = rnd.below(2);
    st.feature_level_5 = 1;
    st.mask_atlas_width = st.mask_atlas_height = 1;
    int64_t target = rnd.below(3);  // framebuffer, ordinary plane, additive plane
    if (target > 0) {
      StagedRecord l = f.layer(0.5f);
      if (target == 2) l.set(16, 1.0f);
      float x0 = float(rnd.below(uint32_t(w / 4))), y0 = float(rnd.below(uint32_t(h / 4)));
      l.clip_rect(x0, y0, float(w - rnd.below(uint32_t(w / 4))), float(h - rnd.below(uint32_t(h / 4))));
      CHECK_EQ(f.open(0), 0);
    }
    fill_busy(f, rnd, w, h);
    int64_t ps = rnd.below(8);
    if (!filter_record(rnd, f.m, w, h, ps)) {
      skipped++;
      continue;
    }
    if (rnd.below(5) == 0) f.set_used(budget_cap - rnd.below(uint32_t(4 * w * h)));
    shape_compare::Snapshot before = shape_compare::take(f, w, h);
    std::vector<uint8_t> pyramid_before = pyramid_bytes(f.m, texels);
    int64_t fast = draw_backdrop_filter(f.m, ps);
    shape_compare::Snapshot after_fast = shape_compare::take(f, w, h);
    std::vector<uint8_t> pyramid_fast = pyramid_bytes(f.m, texels);
    shape_compare::restore(f, before);
    memcpy(pyramid_texel_bytes(f.m), pyramid_before.data(), pyramid_before.size());
    int64_t plain = draw_backdrop_filter_per_pixel(f.m, ps);
    shape_compare::Snapshot after_plain = shape_compare::take(f, w, h);
    if (fast != plain || !shape_compare::same(after_fast, after_plain) || pyramid_fast != pyramid_bytes(f.m, texels)) {
      if (mismatches++ < 5)
        fprintf(stderr, "case %d (%lld x %lld, target %lld, family %lld) differs: status %lld / %lld\n", n,
                (long long)w, (long long)h, (long long)target, (long long)st.family_flag, (long long)fast,
                (long long)plain);
    }
    refused += plain != 0;
    if (plain == 0 && (after_plain.frame != before.frame || after_plain.planes != before.planes)) {
      drawn++;
      matrices += record_field(f.m, 18) != 0.0f;
      deep += pyramid_setup(f.m).pyramid_depth >= 3;
    }
  }
  printf("%d cases: %d skipped as invalid, %d refused, %d drew (%d with a matrix, %d at depth 3 or more)\n", cases,
         skipped, refused, drawn, matrices, deep);
  CHECK(drawn > cases / 3);
  CHECK(matrices > drawn / 4);
  CHECK(deep > drawn / 5);
  CHECK(refused > 0);
  return mismatches;
}

}  // namespace

int main() {
  half_decode_every_pattern();
  CHECK_EQ(compare(300, 0xBAC0D0u), 0);
  return check::summary();
}
