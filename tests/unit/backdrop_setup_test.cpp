// The backdrop pyramid's shape and taps: the depth table and the level blend at its boundaries, the
// source region, origin and level-0 size of a worked record, the pass entries of levels 0 and 1 in
// both families, the frame's left edge, the failures of the set-up, and the charges of a pass and of a
// record's region.
#include <stdint.h>
#include <string.h>

#include "backdrop/backdrop.h"
#include "backdrop/pyramid_passes.h"
#include "backdrop/pyramid_setup.h"
#include "tests/unit/layer_fixture.h"

namespace {

float from_bits(uint32_t u) {
  float f;
  memcpy(&f, &u, 4);
  return f;
}

// A backdrop-filter record in the staging buffer: rect, radius (field 16), opacity 1.
StagedRecord filter_record(Mem m, float x, float y, float w, float h, float radius) {
  StagedRecord r(m);
  r.set(17, 13.0f).set(0, x).set(1, y).set(2, w).set(3, h).set(16, radius).set(11, 1.0f).set(19, 1.0f);
  return r;
}

struct Tap {
  int64_t lower, upper;
  float fraction;
};

Tap tap(Mem m, int64_t entry) {
  const ResampleTaps& t = resample_taps(m);
  return Tap{t.resample_lower[entry], t.resample_upper[entry], t.resample_fraction[entry].raw()};
}

bool same_tap(Tap t, int64_t lower, int64_t upper, float fraction) {
  bool ok = t.lower == lower && t.upper == upper && check::bits(t.fraction) == check::bits(fraction);
  if (!ok)
    fprintf(stderr, "    tap (%lld, %lld, %g), want (%lld, %lld, %g)\n", (long long)t.lower, (long long)t.upper,
            double(t.fraction), (long long)lower, (long long)upper, double(fraction));
  return ok;
}

void depth_table() {
  CHECK_BITS(backdrop_level_sigma(0).raw(), from_bits(0x3FCA3D71u));
  CHECK_BITS(backdrop_level_sigma(5).raw(), from_bits(0x429CB852u));
  CHECK_BITS(backdrop_level_sigma(6).raw(), from_bits(0x431C3333u));
  CHECK_BITS(backdrop_level_sigma(-1).raw(), from_bits(0x431C3333u));
  CHECK_BITS(backdrop_level_sigma(40).raw(), from_bits(0x431C3333u));

  LayerFixture f(400, 300);
  struct Case {
    uint32_t radius_bits;
    int64_t depth;
    float blend_lo, blend_hi;  // the blend lies in [lo, hi]
    uint32_t margin_bits;      // 0: not checked
  };
  const Case cases[] = {
      {0x4090F5C3u, 1, 1.0f, 1.0f, 0},       // 4.53 exactly
      {0x4090F5C4u, 2, 5.0e-8f, 5.6e-8f, 0},  // the next float above it
      {check::bits(1000.0f), 6, 1.0f, 1.0f, 0x43EB4CCCu},  // held at 156.2: margin 470.6
      {0, 1, 0.0f, 0.0f, check::bits(2.0f)},               // radius 0
      {0x3FCA3D71u, 1, 0.0f, 0.0f, 0},                     // 1.58: still blend 0
      {0x3FCA3D72u, 1, 1e-8f, 1e-6f, 0},                   // above it the blend starts
      {check::bits(78.36f), 5, 1.0f, 1.0f, 0},
      {check::bits(78.37f), 6, 1e-5f, 1e-3f, 0},
  };
  for (const Case& c : cases) {
    float r = from_bits(c.radius_bits);
    filter_record(f.m, 150.0f, 100.0f, 50.0f, 40.0f, r);
    CHECK_EQ(setup_backdrop_blur(f.m), 1);
    const PyramidSetup& p = pyramid_setup(f.m);
    CHECK_EQ(p.pyramid_depth, c.depth);
    float b = p.pyramid_level_blend.raw();
    CHECK(b >= c.blend_lo && b <= c.blend_hi);
    if (b < c.blend_lo || b > c.blend_hi) fprintf(stderr, "    radius %g: blend %g\n", double(r), double(b));
    if (c.margin_bits) {
      // start = max(0, 150 - margin): for 470.6 the frame edge, for 2 the margin itself.
      float margin = from_bits(c.margin_bits);
      float start = 150.0f - margin > 0.0f ? 150.0f - margin : 0.0f;
      CHECK_BITS(p.pyramid_source_start[0].raw(), start);
      float end = 200.0f + margin < 400.0f ? 200.0f + margin : 400.0f;
      CHECK_BITS(p.pyramid_source_end[0].raw(), end);
    }
  }
}

// Record x 100, width 50, radius 0 in a 256-wide frame: margin 2, source region [98, 152), step 4,
// origin 96, level-0 width 64; the level-0 down pass writes columns 0 to 29.
void worked_record() {
  for (int64_t family : {1, 0}) {
    LayerFixture f(256, 64);
    owner<StreamState>(f.m).family_flag = family;
    filter_record(f.m, 100.0f, 10.0f, 50.0f, 20.0f, 0.0f);
    CHECK_EQ(setup_backdrop_blur(f.m), 1);
    const PyramidSetup& p = pyramid_setup(f.m);
    CHECK_EQ(p.pyramid_depth, 1);
    CHECK_BITS(p.pyramid_level_blend.raw(), 0.0f);
    CHECK_EQ(p.pyramid_frame_size[0], 256);
    CHECK_EQ(p.pyramid_frame_size[1], 64);
    CHECK_BITS(p.pyramid_source_start[0].raw(), 98.0f);
    CHECK_BITS(p.pyramid_source_end[0].raw(), 152.0f);
    CHECK_BITS(p.pyramid_origin[0].raw(), 96.0f);
    CHECK_EQ(p.pyramid_level0_size[0], 64);
    // y: [8, 32), origin 8, 64 rows.
    CHECK_BITS(p.pyramid_source_start[1].raw(), 8.0f);
    CHECK_BITS(p.pyramid_origin[1].raw(), 8.0f);
    CHECK_EQ(p.pyramid_level0_size[1], 64);

    // Level-0 down pass, x entries 5i + k.
    CHECK_EQ(build_pyramid_pass_taps(f.m, 0, 0, 0, 0), 0);
    CHECK_EQ(p.pass_dest_first[0], 0);
    CHECK_EQ(p.pass_dest_end[0], 30);
    bool s = family == 1;
    for (int k = 0; k < 4; k++) CHECK(same_tap(tap(f.m, k), s ? 97 : 98, s ? 98 : 99, s ? 0.5f : 0.0f));
    CHECK(same_tap(tap(f.m, 4), 98, 99, 0.5f));
    for (int k = 0; k < 5; k++) CHECK(same_tap(tap(f.m, 5 * 29 + k), 151, 152, s ? 0.5f : 0.0f));
    // A column inside: centre at frame x 96 + 2i + 1 = 117, taps one pixel apart at 115 .. 119.
    for (int k = 0; k < 5; k++) CHECK(same_tap(tap(f.m, 5 * 10 + k), 114 + k, 115 + k, 0.5f));

    // Level-1 down pass (source level 0, 64 columns; hi = 56 / 128 = 0.4375).
    CHECK_EQ(build_pyramid_pass_taps(f.m, 1, 0, 0, 0), 0);
    CHECK_EQ(p.pass_dest_first[0], 0);
    CHECK_EQ(p.pass_dest_end[0], 16);
    for (int i = 1; i <= 12; i++)
      for (int k = 0; k < 5; k++) CHECK(same_tap(tap(f.m, 5 * i + k), 2 * i + k - 2, 2 * i + k - 1, 0.5f));
    for (int k = 0; k < 3; k++) CHECK(same_tap(tap(f.m, k), 0, 1, 0.5f));
    CHECK(same_tap(tap(f.m, 3), 1, 2, 0.5f));
    CHECK(same_tap(tap(f.m, 4), 2, 3, 0.5f));
    for (int k = 0; k < 5; k++) CHECK(same_tap(tap(f.m, 5 * 15 + k), 27, 28, 0.5f));

    // The y axis of the level-0 pass: row entries carry the frame width as stride.
    CHECK_EQ(build_pyramid_pass_taps(f.m, 0, 1, 0, 0), 0);
    Tap ty = tap(f.m, 5 * 2048 + 5 * 10 + 2);  // row 10: centre at frame y 8 + 21 = 29
    CHECK_EQ(ty.lower, 28 * 256);
    CHECK_EQ(ty.upper, 29 * 256);

    // Up pass 0 with a blend source: taps k = 1..3 into level 1 (32 columns), k = 0 the blend source's
    // tap on level 0 at the texel's own centre.
    CHECK_EQ(build_pyramid_pass_taps(f.m, 0, 0, 1, 1), 0);
    Tap centre = tap(f.m, 5 * 10 + 2);  // u = 10.5 / 64: c = 10.5 / 2 - 0.5 = 4.75
    CHECK(same_tap(centre, 4, 5, 0.75f));
    CHECK(same_tap(tap(f.m, 5 * 10 + 0), 10, 11, 0.0f));
    CHECK_EQ(build_pyramid_pass_taps(f.m, 0, 1, 1, 1), 0);
    CHECK_EQ(tap(f.m, 5 * 2048 + 5 * 10 + 0).lower, 10 * 64);  // the blend source's rows are level 0's
    CHECK_EQ(tap(f.m, 5 * 2048 + 5 * 10 + 2).lower, 4 * 32);   // level 1's are 32 texels long
  }
}

// A region at the frame's left edge in an S-family stream: lo = 0, so the leftmost taps sit at c = -0.5
// (both indices 0, fraction 0.5) and return pixel 0.
void left_edge() {
  LayerFixture f(256, 40);
  filter_record(f.m, 0.0f, 0.0f, 30.0f, 30.0f, 0.0f);
  CHECK_EQ(setup_backdrop_blur(f.m), 1);
  CHECK_BITS(pyramid_setup(f.m).pyramid_source_start[0].raw(), 0.0f);
  CHECK_EQ(build_pyramid_pass_taps(f.m, 0, 0, 0, 0), 0);
  for (int k = 0; k < 2; k++) CHECK(same_tap(tap(f.m, k), 0, 0, 0.5f));
  CHECK(same_tap(tap(f.m, 2), 0, 1, 0.5f));  // the first texel's centre: frame x 1
  // A source of pixel 0 = 0.6 and pixel 1 = 0.2 (plane floats): the c = -0.5 sample gives pixel 0.
  f.layer(0.5f).clip_rect(0, 0, 256, 40);
  CHECK_EQ(f.open(0), 0);
  f.set_plane_pixel(1, 0, 0, 0.6f, 0.6f, 0.6f, 0.6f);
  f.set_plane_pixel(1, 1, 0, 0.2f, 0.2f, 0.2f, 0.2f);
  filter_record(f.m, 0.0f, 0.0f, 30.0f, 30.0f, 0.0f);
  CHECK_EQ(setup_backdrop_blur(f.m), 1);
  CHECK_EQ(build_pyramid_pass_taps(f.m, 0, 0, 0, 0), 0);
  CHECK_EQ(set_resample_tap(f.m, 5 * 2048, 40, 256, 0.0f), 0);  // row 0 with fraction 0.5 of itself
  CHECK_BITS(pyramid_sample_bilinear(f.m, -1, 0, 5 * 2048, 0).raw(), 0.6f);
}

// Set-up failures: a level 0 too large for the store (a frame wider than the small profile's pyramid
// reaches only through a region that the record's draw never builds: set up directly), a source region
// empty along an axis. Entries beyond the table trap.
void failures() {
  LayerFixture f(256, 64);
  filter_record(f.m, 300.0f, 10.0f, 50.0f, 20.0f, 0.0f);  // right of the frame: end 256 < start 298
  CHECK_EQ(setup_backdrop_blur(f.m), 0);
  filter_record(f.m, 10.0f, -80.0f, 50.0f, 20.0f, 0.0f);  // above it: end 0 <= start 0
  CHECK_EQ(setup_backdrop_blur(f.m), 0);
  CHECK_TRAPS(set_resample_tap(f.m, 20480, 10, 1, 0.5f));
  CHECK_TRAPS(set_resample_tap(f.m, -1, 10, 1, 0.5f));
  CHECK_NO_TRAP(set_resample_tap(f.m, 20479, 10, 1, 0.5f));
  // The largest level 0: a region spanning the widest frame of the profile.
  int64_t side = profile::max_image_side;
  LayerFixture g(side, 8);
  filter_record(g.m, 0.0f, 0.0f, float(side), 8.0f, 100.0f);
  CHECK_EQ(setup_backdrop_blur(g.m), 1);
  CHECK_EQ(pyramid_setup(g.m).pyramid_level0_size[0], profile::max_pyramid_side);
  CHECK_EQ(pyramid_setup(g.m).pyramid_depth, 6);
  CHECK_EQ(pyramid_setup(g.m).pyramid_level0_size[0] >> 6, profile::max_pyramid_side / 64);
}

// A pass whose destination range is 30 x 30 texels charges 11,700 units down, 8,100 up and 9,000 up with
// a blend source; a 100 x 50 region charges 5,000 before the passes.
void charges() {
  LayerFixture f(256, 256);
  PyramidSetup& p = pyramid_setup(f.m);
  p.pass_dest_first[0] = 3, p.pass_dest_end[0] = 33, p.pass_dest_first[1] = 10, p.pass_dest_end[1] = 40;
  const int64_t want[][3] = {{0, 0, 11700}, {1, 0, 8100}, {1, 1, 9000}};
  for (const auto& w : want) {
    f.set_used(0);
    CHECK_EQ(charge_pyramid_pass(f.m, w[0], w[1]), 0);
    CHECK_EQ(f.used(), w[2]);
    f.set_used(budget_cap - w[2] + 1);
    CHECK_EQ(charge_pyramid_pass(f.m, w[0], w[1]), 1);
    CHECK_EQ(f.used(), budget_cap - w[2] + 1);
  }
  // The region: 100 x 50 pixels, refused when one unit short.
  filter_record(f.m, 20.0f, 30.0f, 100.0f, 50.0f, 0.0f);
  CHECK_EQ(decode_record_clip(f.m), 0);
  BackdropRegion r;
  CHECK(backdrop_region(f.m, r));
  CHECK_EQ(r.x0, 20);
  CHECK_EQ(r.x1, 120);
  CHECK_EQ(r.y1 - r.y0, 50);
  f.set_used(budget_cap - 4999);
  CHECK_EQ(draw_backdrop_filter(f.m, 0), 1);
  CHECK_EQ(f.used(), budget_cap - 4999);
  CHECK_EQ(draw_backdrop_filter_per_pixel(f.m, 0), 1);
  CHECK_EQ(f.used(), budget_cap - 4999);
}

}  // namespace

int main() {
  depth_table();
  worked_record();
  left_edge();
  failures();
  charges();
  return check::summary();
}
