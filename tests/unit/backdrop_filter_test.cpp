// The backdrop filter's behaviour, every case through both the row path and the per-pixel path (which
// must agree): a uniform framebuffer left byte-identical, the mix by coverage (interior, straight edge,
// opacity, outside the corner or the clip, replacing rather than compositing), the colour matrix's
// worked cases, planes (only the plane is seen, additive planes are not added to, values unclamped),
// the nothing-to-do cases, the work budget at and one past the cap for full-frame filters at two
// depths, and the blur against a double-precision model of the pyramid.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "backdrop/backdrop.h"
#include "backdrop/pyramid_setup.h"
#include "support/srgb.h"
#include "tests/unit/shape_compare.h"

namespace {

constexpr int64_t matrix_slot = 3;

struct Filter {
  float x, y, w, h;
  float radius = 0.0f;
  float opacity = 1.0f;
  float radii[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const float* matrix = nullptr;  // 20 floats, or none
};

// A fixture frame with feature level 5; the family as given.
struct Frame {
  LayerFixture f;
  int64_t w, h;
  Frame(int64_t width, int64_t height, int64_t family = 1) : f(width, height, 5), w(width), h(height) {
    owner<StreamState>(f.m).feature_level_5 = 1;
    owner<StreamState>(f.m).family_flag = family;
    owner<StreamState>(f.m).mask_atlas_width = owner<StreamState>(f.m).mask_atlas_height = 1;
  }
  uint8_t* px(int64_t x, int64_t y) const { return f.m.base + layout::framebuffer + 4 * (y * w + x); }
  void fill(uint32_t bytes) const {
    for (int64_t i = 0; i < w * h; i++) memcpy(f.m.base + layout::framebuffer + 4 * i, &bytes, 4);
  }
  uint32_t word(int64_t x, int64_t y) const {
    uint32_t v;
    memcpy(&v, px(x, y), 4);
    return v;
  }
  // Opens a plane (opacity 0.5, so never elided) over the clip rect; additive on request.
  void open_plane(float x0, float y0, float x1, float y1, bool additive = false) const {
    StagedRecord l = f.layer(0.5f);
    if (additive) l.set(16, 1.0f);
    l.clip_rect(x0, y0, x1, y1);
    CHECK_EQ(f.open(0), 0);
  }
  // Stages the filter record; the clip block is left to the caller before run().
  StagedRecord stage(const Filter& d) const {
    StagedRecord r(f.m);
    r.set(17, 13.0f).set(0, d.x).set(1, d.y).set(2, d.w).set(3, d.h).set(16, d.radius).set(11, d.opacity).set(19, 1.0f);
    for (int c = 0; c < 4; c++) r.set(4 + c, d.radii[c]);
    if (d.matrix) {
      r.set(18, 1.0f);
      memcpy(store(f.m, layout::payload_store) + 80 * matrix_slot, d.matrix, 80);
    }
    return r;
  }
  // Runs the staged record through both paths from the same state; both must give the same status,
  // bytes and charge. Returns the status; the state is the row path's.
  int64_t run() const {
    CHECK_EQ(decode_record_clip(f.m), 0);
    shape_compare::Snapshot before = shape_compare::take(f, w, h);
    int64_t plain = draw_backdrop_filter_per_pixel(f.m, matrix_slot);
    shape_compare::Snapshot after_plain = shape_compare::take(f, w, h);
    shape_compare::restore(f, before);
    int64_t rows = draw_backdrop_filter(f.m, matrix_slot);
    CHECK_EQ(rows, plain);
    CHECK(shape_compare::same(shape_compare::take(f, w, h), after_plain));
    return rows;
  }
  int64_t filter(const Filter& d) const {
    stage(d);
    return run();
  }
};

bool power_of_two(int64_t v) { return v > 0 && (v & (v - 1)) == 0; }

// A uniform framebuffer stays byte-identical when the level-0 sizes are powers of two: every sample
// of a uniform half-float level is that value (weights of 1/2, 1/4, 3/4 and sums of up to 13 equal
// 11-bit values are exact), so the filtered value is the truncated decode of the pixel, which encodes
// back to its bytes, and any mix of it with the old value does too.
void uniform_framebuffer() {
  const uint32_t fills[] = {0xE61E64B4u, 0xFF000000u, 0x80404040u, 0xFFFFFFFFu, 0x0A010203u};
  const float radii[] = {0.0f, 5.0f, 12.0f, 40.0f, 100.0f};
  int n = 0;
  for (int64_t family : {1, 0})
    for (uint32_t fill : fills)
      for (float radius : radii) {
        Frame fr(256, 128, family);
        fr.fill(fill);
        Filter d{60.5f, 30.25f, 120.0f, 60.0f};
        d.radius = radius;
        d.opacity = n % 3 == 0 ? 1.0f : n % 3 == 1 ? 0.3f : 0.75f;
        d.radii[0] = 20.0f, d.radii[1] = -12.0f, d.radii[3] = 6.5f;
        StagedRecord r = fr.stage(d);
        r.clip_rect(70.0f, 20.0f, 170.5f, 80.0f).feather(0, 0x4500).feather(2, 0xC200).feather(3, 0x4000);
        r.byte(120, 40).set(31, 9.0f);
        CHECK_EQ(fr.run(), 0);
        CHECK(fr.f.used() > 120 * 60);
        const PyramidSetup& p = pyramid_setup(fr.f.m);
        CHECK(power_of_two(p.pyramid_level0_size[0]) && power_of_two(p.pyramid_level0_size[1]));
        int bad = 0;
        for (int64_t y = 0; y < fr.h; y++)
          for (int64_t x = 0; x < fr.w; x++) bad += fr.word(x, y) != fill;
        CHECK_EQ(bad, 0);
        n++;
      }
  CHECK_EQ(n, 50);
}

const float zero_black[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
const float opaque_red[20] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
const float all_half[20] = {0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f};
const float half_red[20] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f};
const float identity[20] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};

// Busy framebuffer content: every byte varies.
void fill_noise(const Frame& fr, uint32_t seed) {
  for (int64_t i = 0; i < fr.w * fr.h * 4; i++) {
    seed = seed * 1664525u + 1013904223u;
    fr.f.m.base[layout::framebuffer + i] = uint8_t(seed >> 24);
  }
}

// The mix old * (1 - coverage) + filtered * coverage with a known filtered value (a colour matrix of
// offsets only): interior pixels become it, alpha included; a pixel centred on a straight edge is the
// even mix; opacity scales the coverage; pixels outside the rounded corner or the clip keep their bytes.
void mixing() {
  {  // interior and outside: opaque red over noise, corner radius 10, a clip cutting the right part
    Frame fr(96, 64);
    fill_noise(fr, 7);
    std::vector<uint8_t> before(fr.px(0, 0), fr.px(0, 0) + 4 * fr.w * fr.h);
    Filter d{10.0f, 8.0f, 60.0f, 40.0f};
    d.radius = 6.0f, d.radii[0] = 10.0f, d.matrix = opaque_red;
    StagedRecord r = fr.stage(d);
    r.clip_rect(0.0f, 0.0f, 50.0f, 64.0f);
    CHECK_EQ(fr.run(), 0);
    CHECK_EQ(fr.word(30, 30), 0xFF0000FFu);  // (255, 0, 0, 255)
    CHECK_EQ(fr.word(49, 47), 0xFF0000FFu);
    CHECK_EQ(fr.word(10, 47), 0xFF0000FFu);  // the bottom-left corner is square
    auto same_as_before = [&](int64_t x, int64_t y) { return memcmp(fr.px(x, y), &before[4 * (y * fr.w + x)], 4) == 0; };
    CHECK(same_as_before(10, 8));  // outside the arc of the top-left corner
    CHECK(same_as_before(11, 9));
    CHECK(same_as_before(50, 20));  // right of the clip
    CHECK(same_as_before(9, 20));   // left of the rect
    CHECK(same_as_before(30, 48));  // below it
  }
  {  // a straight edge through pixel centres, and opacity: in a plane, whose floats show the mix exactly
    Frame fr(64, 32);
    fr.open_plane(0.0f, 0.0f, 64.0f, 32.0f);
    for (int64_t y = 0; y < 32; y++)
      for (int64_t x = 0; x < 64; x++) fr.f.set_plane_pixel(1, x, y, 0.25f, 0.5f, 0.125f, 0.75f);
    Filter d{10.5f, 4.0f, 30.0f, 20.0f};  // the left edge at x 10.5: pixel 10's centre
    d.matrix = half_red;                    // filtered (0.5, 0, 0, 0.5)
    d.opacity = 0.5f;
    CHECK_EQ(fr.filter(d), 0);
    const float* edge = fr.f.plane_pixel(1, 10, 10);  // coverage 0.5 * 0.5
    CHECK_BITS(edge[0], 0.25f * 0.75f + 0.5f * 0.25f);
    CHECK_BITS(edge[1], 0.5f * 0.75f);
    CHECK_BITS(edge[3], 0.75f * 0.75f + 0.5f * 0.25f);
    const float* inside = fr.f.plane_pixel(1, 20, 10);  // coverage 0.5: the even mix
    CHECK_BITS(inside[0], 0.25f * 0.5f + 0.5f * 0.5f);
    CHECK_BITS(inside[2], 0.125f * 0.5f);
    CHECK_BITS(inside[3], 0.75f * 0.5f + 0.5f * 0.5f);
    CHECK_BITS(fr.f.plane_pixel(1, 9, 10)[0], 0.25f);  // outside: unchanged
  }
  {  // opacity 0.5 over an opaque framebuffer pixel: alpha 1 * 0.5 + 0.5 * 0.5, colours likewise
    Frame fr(64, 32);
    fr.fill(0xFFFF0000u);  // blue, opaque
    Filter d{8.0f, 8.0f, 40.0f, 16.0f};
    d.matrix = half_red, d.opacity = 0.5f;
    CHECK_EQ(fr.filter(d), 0);
    const uint8_t* p = fr.px(20, 12);
    CHECK_EQ(p[0], linear_to_srgb8(0.25f).v);  // 0 * 0.5 + 0.5 * 0.5
    CHECK_EQ(p[1], 0);
    CHECK_EQ(p[2], linear_to_srgb8(0.5f).v);   // 1 * 0.5 + 0 * 0.5
    CHECK_EQ(p[3], 191);                       // 0.75 * 255 = 191.25
  }
  {  // the filtered alpha replaces the old: over half-transparent grey, transparent black stays
    // transparent (source-over would keep the grey's alpha)
    Frame fr(64, 32);
    fr.fill(0x80303030u);
    Filter d{0.0f, 0.0f, 64.0f, 32.0f};
    const float clear[20] = {0};
    d.matrix = clear;
    CHECK_EQ(fr.filter(d), 0);
    CHECK_EQ(fr.word(30, 15), 0u);
  }
}

// The colour matrix's worked cases.
void color_matrix() {
  {  // a zero matrix with alpha offset 1: opaque black over anything
    Frame fr(80, 40);
    fill_noise(fr, 99);
    Filter d{5.0f, 5.0f, 50.0f, 25.0f};
    d.radius = 3.0f, d.matrix = zero_black;
    CHECK_EQ(fr.filter(d), 0);
    int bad = 0;
    for (int64_t y = 5; y < 30; y++)
      for (int64_t x = 5; x < 55; x++) bad += fr.word(x, y) != 0xFF000000u;
    CHECK_EQ(bad, 0);
  }
  {  // offsets 0.5 over a transparent backdrop: all inputs 0, each row clamp(0.5); alpha byte 128
    Frame fr(64, 32);
    Filter d{4.0f, 4.0f, 30.0f, 20.0f};
    d.matrix = all_half;
    CHECK_EQ(fr.filter(d), 0);
    F32 c = srgb_to_linear(0.5f) * 0.5f;
    const uint8_t* p = fr.px(10, 10);
    CHECK_EQ(p[0], linear_to_srgb8(c).v);
    CHECK_EQ(p[1], p[0]);
    CHECK_EQ(p[3], 128);
    CHECK_EQ(fr.word(3, 10), 0u);
  }
  {  // the identity matrix against none, in a plane: the colour survives the curves within their last
    // bits; a colour above the alpha comes out equal to the alpha (clamped encode, decode 1)
    auto run = [](const float* m) {
      Frame fr(128, 64);
      fr.open_plane(0.0f, 0.0f, 128.0f, 64.0f);
      for (int64_t y = 0; y < 64; y++)
        for (int64_t x = 0; x < 128; x++)
          fr.f.set_plane_pixel(1, x, y, 0.8f, 0.3f + 0.002f * float(x % 7), 0.1f, 0.5f);
      Filter d{20.0f, 10.0f, 60.0f, 30.0f};
      d.radius = 4.0f, d.matrix = m;
      CHECK_EQ(fr.filter(d), 0);
      std::vector<float> v(fr.f.plane_pixel(1, 20, 25), fr.f.plane_pixel(1, 20, 25) + 4 * 60);
      return v;
    };
    std::vector<float> with = run(identity), without = run(nullptr);
    float worst = 0.0f;
    int exact_alpha = 0;
    for (int i = 0; i < 60; i++) {
      exact_alpha += check::bits(with[4 * i]) == check::bits(with[4 * i + 3]);  // R above A: equal to A
      CHECK(without[4 * i] > without[4 * i + 3]);
      CHECK_BITS(with[4 * i + 3], without[4 * i + 3]);
      for (int c = 1; c < 3; c++) {
        float e = fabsf(with[4 * i + c] - without[4 * i + c]) / without[4 * i + c];
        worst = e > worst ? e : worst;
      }
    }
    CHECK_EQ(exact_alpha, 60);
    CHECK(worst < 4e-6f);  // a few units in the last place
    printf("identity matrix: largest relative difference %.3g\n", double(worst));
  }
}

// Planes: the filter sees only its plane (zero outside the plane's rect, the framebuffer never), stores
// unclamped, and an additive plane is mixed like any other.
void planes() {
  {
    Frame fr(128, 128);
    fr.fill(0xFFFFFFFFu);
    fr.open_plane(16.0f, 8.0f, 112.0f, 120.0f);
    for (int64_t y = 8; y < 120; y++)
      for (int64_t x = 16; x < 112; x++) fr.f.set_plane_pixel(1, x, y, 0.5f, 0.5f, 0.5f, 0.5f);
    Filter d{8.0f, 0.0f, 80.0f, 128.0f};
    d.radius = 8.0f;
    CHECK_EQ(fr.filter(d), 0);
    CHECK_BITS(fr.f.plane_pixel(1, 60, 64)[3], 0.5f);  // far from the plane's edge
    CHECK(fr.f.plane_pixel(1, 16, 64)[3] < 0.4f);       // at it: the blur takes in zeros beyond
    CHECK(fr.f.plane_pixel(1, 16, 64)[3] > 0.1f);
    int bad = 0;
    for (int64_t i = 0; i < fr.w * fr.h; i++) bad += fr.word(i % fr.w, i / fr.w) != 0xFFFFFFFFu;
    CHECK_EQ(bad, 0);
  }
  {  // additive plane of 1.5: the result is 1.5 (mixed, not added, not clamped)
    Frame fr(128, 64);
    fr.open_plane(0.0f, 0.0f, 128.0f, 64.0f, true);
    for (int64_t y = 0; y < 64; y++)
      for (int64_t x = 0; x < 128; x++) fr.f.set_plane_pixel(1, x, y, 1.5f, 0.25f, 1.0f, 1.5f);
    Filter d{10.0f, 10.0f, 100.0f, 40.0f};
    d.radius = 20.0f, d.opacity = 0.8f;
    CHECK_EQ(fr.filter(d), 0);
    const float* p = fr.f.plane_pixel(1, 50, 30);
    auto mix = [](float v) { return v * (1.0f - 0.8f) + v * 0.8f; };  // lerp(v, v, 0.8): v mixed with itself
    CHECK_BITS(p[0], mix(1.5f));
    CHECK_BITS(p[1], mix(0.25f));
    CHECK_BITS(p[3], mix(1.5f));
    CHECK(p[0] > 1.0f);
  }
}

// Nothing to do: opacity 0, an empty clip (I family), a rect outside the current layer rect. Nothing is
// charged, nothing changes.
void nothing_to_do() {
  for (int c = 0; c < 3; c++) {
    Frame fr(64, 32, c == 1 ? 0 : 1);
    fill_noise(fr, 5);
    if (c == 2) fr.open_plane(0.0f, 0.0f, 20.0f, 32.0f);
    shape_compare::Snapshot before = shape_compare::take(fr.f, fr.w, fr.h);
    Filter d{c == 2 ? 30.0f : 4.0f, 4.0f, 20.0f, 20.0f};
    d.opacity = c == 0 ? 0.0f : 1.0f;
    StagedRecord r = fr.stage(d);
    if (c == 1) r.clip_rect(10.0f, 10.0f, 5.0f, 20.0f);
    CHECK_EQ(fr.run(), 0);
    CHECK(shape_compare::same(shape_compare::take(fr.f, fr.w, fr.h), before));
    CHECK_EQ(fr.f.used(), before.used);
  }
}

// The budget of a full-frame filter, from the set-up and pass formulas: the region, then per pass its
// destination range (first 0 as the region starts at the frame's edge, last min(D, 2 + ceil(W / P))
// with P = 2^(L+1) frame pixels a texel) times 13 down, 9 up, 10 for the first up pass.
struct Charges {
  int64_t total, last_pass;
};

Charges full_frame_charges(int64_t w, int64_t h, int64_t depth) {
  int64_t n0x = 64 * ((w + 127) / 128), n0y = 64 * ((h + 127) / 128);
  auto area = [&](int64_t level) {
    int64_t p = int64_t(2) << level;
    int64_t lx = std::min(n0x >> level, 2 + (w + p - 1) / p), ly = std::min(n0y >> level, 2 + (h + p - 1) / p);
    return lx * ly;
  };
  Charges c{w * h, 0};
  for (int64_t level = 0; level <= depth; level++) c.total += 13 * area(level);
  for (int64_t level = depth - 1; level >= 0; level--) {
    c.last_pass = (level == depth - 1 ? 10 : 9) * area(level);
    c.total += c.last_pass;
  }
  return c;
}

void budget() {
  struct Case {
    int64_t w, h;
    float radius;
    int64_t depth;
  };
  const Case cases[] = {{200, 100, 3.0f, 1}, {256, 160, 30.0f, 4}, {130, 70, 200.0f, 6}};
  for (const Case& c : cases) {
    Charges want = full_frame_charges(c.w, c.h, c.depth);
    for (int64_t over : {0, 1}) {
      Frame fr(c.w, c.h);
      fill_noise(fr, 3);
      fr.f.set_used(budget_cap - want.total + over);
      Filter d{0.0f, 0.0f, float(c.w), float(c.h)};
      d.radius = c.radius;
      std::vector<uint8_t> before(fr.px(0, 0), fr.px(0, 0) + 4 * c.w * c.h);
      CHECK_EQ(fr.filter(d), over);
      CHECK_EQ(pyramid_setup(fr.f.m).pyramid_depth, c.depth);
      if (over == 0) {
        CHECK_EQ(fr.f.used(), budget_cap);
      } else {  // every pass but the last was charged; nothing was written
        CHECK_EQ(fr.f.used(), budget_cap - want.last_pass + 1);
        CHECK(memcmp(fr.px(0, 0), before.data(), before.size()) == 0);
      }
    }
  }
}

// The pyramid in double precision without the half-float truncation, written from the geometry:
// level L has n0 >> L texels a side over the frame span origin + i * 2^(L+1); a down pass samples the
// level below with 13 taps one source texel apart around the destination centre, an up pass the level
// above with the 3 x 3 tent, the first up pass mixing in the downsampled level by the blend; every tap
// is clamped to the source region and read bilinearly with clamped indices.
struct Model {
  int64_t W, H, family;
  std::vector<double> src;  // frame-sized RGBA: the plane's values, 0 outside its rect

  struct Level {
    int64_t nx, ny;
    std::vector<double> v;
    double at(int64_t x, int64_t y, int c) const { return v[4 * (y * nx + x) + c]; }
  };

  // Interpolated sample of a level (or the frame when lv is null) at source coordinates (cx, cy).
  double sample(const Level* lv, double cx, double cy, int c) const {
    int64_t nx = lv ? lv->nx : W, ny = lv ? lv->ny : H;
    auto get = [&](int64_t x, int64_t y) { return lv ? lv->at(x, y, c) : src[4 * (y * W + x) + c]; };
    double fx = floor(cx), fy = floor(cy);
    double tx = cx - fx, ty = cy - fy;
    auto clampi = [](int64_t v, int64_t n) { return v < 0 ? 0 : v > n - 1 ? n - 1 : v; };
    int64_t x0 = clampi(int64_t(fx), nx), x1 = clampi(int64_t(fx) + 1, nx);
    int64_t y0 = clampi(int64_t(fy), ny), y1 = clampi(int64_t(fy) + 1, ny);
    double top = get(x0, y0) * (1 - tx) + get(x1, y0) * tx;
    double bottom = get(x0, y1) * (1 - tx) + get(x1, y1) * tx;
    return top * (1 - ty) + bottom * ty;
  }

  // The filtered value of every frame pixel of the record's rect (x, y, w, h, blur radius r).
  std::vector<double> run(double rx, double ry, double rw, double rh, float r) const {
    int64_t N = 1;
    while (N < 6 && r > backdrop_level_sigma(N).raw()) N++;
    double lo_s = backdrop_level_sigma(N - 1).raw(), hi_s = backdrop_level_sigma(N).raw();
    double rc = std::min(hi_s, std::max(lo_s, double(r)));
    double blend = std::min(1.0, std::max(0.0, (rc * rc - lo_s * lo_s) / (hi_s * hi_s - lo_s * lo_s)));
    double margin = std::min(double(r), hi_s) * 3 + 2;
    double step = double(int64_t(2) << N);
    double pos[2] = {rx, ry}, ext[2] = {rw, rh}, frame[2] = {double(W), double(H)};
    double start[2], end[2], origin[2];
    int64_t n0[2];
    for (int a = 0; a < 2; a++) {
      start[a] = std::max(0.0, pos[a] - margin);
      end[a] = std::min(frame[a], pos[a] + ext[a] + margin);
      origin[a] = floor(start[a] / step) * step;
      n0[a] = 64 * int64_t(ceil((end[a] - origin[a]) / 128));
    }
    // A tap position in source texel units (texel centres at j + 0.5), clamped to the source region.
    auto tap = [&](int a, int64_t level, bool up, bool frame_source, double dest_centre_frame, double offset) {
      double per_src = frame_source ? 1.0 : double(int64_t(2) << (level + (up ? 1 : -1)));
      double lo = start[a], hi = end[a];
      if (frame_source && family == 0) lo = floor(start[a]) + 0.5, hi = ceil(end[a]) - 0.5;
      double p = std::min(hi, std::max(lo, dest_centre_frame + offset * per_src));
      return (p - (frame_source ? 0.0 : origin[a])) / per_src - 0.5;
    };
    std::vector<Level> down(N + 1);
    for (int64_t L = 0; L <= N; L++) {
      Level& d = down[L];
      d.nx = n0[0] >> L, d.ny = n0[1] >> L;
      d.v.assign(4 * d.nx * d.ny, 0.0);
      const Level* s = L == 0 ? nullptr : &down[L - 1];
      double per = double(int64_t(2) << L);
      for (int64_t j = 0; j < d.ny; j++)
        for (int64_t i = 0; i < d.nx; i++) {
          double cx = origin[0] + (i + 0.5) * per, cy = origin[1] + (j + 0.5) * per;
          for (int c = 0; c < 4; c++) {
            auto b = [&](int dx, int dy) {
              return sample(s, tap(0, L, false, L == 0, cx, dx), tap(1, L, false, L == 0, cy, dy), c);
            };
            double v = (b(-1, -1) + b(1, -1) + b(-1, 1) + b(1, 1)) / 8 + b(0, 0) / 8 +
                       (b(0, -2) + b(0, 2) + b(-2, 0) + b(2, 0)) / 16 + (b(-2, -2) + b(2, -2) + b(-2, 2) + b(2, 2)) / 32;
            d.v[4 * (j * d.nx + i) + c] = v;
          }
        }
    }
    Level cur = down[N];
    for (int64_t L = N - 1; L >= 0; L--) {
      Level d;
      d.nx = n0[0] >> L, d.ny = n0[1] >> L;
      d.v.assign(4 * d.nx * d.ny, 0.0);
      double per = double(int64_t(2) << L);
      for (int64_t j = 0; j < d.ny; j++)
        for (int64_t i = 0; i < d.nx; i++) {
          double cx = origin[0] + (i + 0.5) * per, cy = origin[1] + (j + 0.5) * per;
          for (int c = 0; c < 4; c++) {
            auto b = [&](int dx, int dy) { return sample(&cur, tap(0, L, true, false, cx, dx), tap(1, L, true, false, cy, dy), c); };
            double v = (4 * b(0, 0) + 2 * (b(1, 0) + b(-1, 0) + b(0, 1) + b(0, -1)) + b(1, 1) + b(-1, -1) + b(1, -1) +
                        b(-1, 1)) / 16;
            if (L == N - 1) {
              // The downsampled level L at the destination centre, clamped to the region.
              double bx = (std::min(end[0], std::max(start[0], cx)) - origin[0]) / per - 0.5;
              double by = (std::min(end[1], std::max(start[1], cy)) - origin[1]) / per - 0.5;
              v = sample(&down[L], bx, by, c) * (1 - blend) + v * blend;
            }
            d.v[4 * (j * d.nx + i) + c] = v;
          }
        }
      cur = d;
    }
    std::vector<double> out;
    for (int64_t y = int64_t(ry); y < int64_t(ry + rh); y++)
      for (int64_t x = int64_t(rx); x < int64_t(rx + rw); x++)
        for (int c = 0; c < 4; c++)
          out.push_back(sample(&cur, (x + 0.5 - origin[0]) / 2 - 0.5, (y + 0.5 - origin[1]) / 2 - 0.5, c));
    return out;
  }
};

// Blocky content in a plane smaller than the frame; the record's rect on whole pixels, so that every
// pixel of it has coverage 1 and becomes the filtered value. Each pass truncates its texels to binary16
// (relative error below 2^-10) and the passes average their inputs, so the renderer stays within
// (2N + 1) * 2^-10 of the model times the largest value (here 1), plus float32 rounding.
void against_model() {
  struct Case {
    int64_t family;
    float radius;
    int64_t depth;
  };
  const Case cases[] = {{1, 0.0f, 1}, {1, 6.0f, 2}, {0, 6.0f, 2}, {1, 25.0f, 4}, {0, 100.0f, 6}};
  for (const Case& c : cases) {
    Frame fr(112, 72, c.family);
    const int64_t px0 = 6, py0 = 3, px1 = 104, py1 = 66;
    fr.open_plane(float(px0), float(py0), float(px1), float(py1));
    Model model{fr.w, fr.h, c.family, std::vector<double>(4 * fr.w * fr.h, 0.0)};
    uint32_t seed = 12345;
    for (int64_t y = py0; y < py1; y++)
      for (int64_t x = px0; x < px1; x++) {
        float v[4];
        uint32_t cell = uint32_t((x / 5) * 977 + (y / 3) * 131);
        seed = cell * 2654435761u;
        v[3] = (seed >> 28) < 10 ? 1.0f : float(seed >> 24) / 255.0f;
        for (int k = 0; k < 3; k++) v[k] = v[3] * float((seed >> (8 * k)) & 255) / 255.0f;
        fr.f.set_plane_pixel(1, x, y, v[0], v[1], v[2], v[3]);
        for (int k = 0; k < 4; k++) model.src[4 * (y * fr.w + x) + k] = v[k];
      }
    const int64_t rx = 20, ry = 14, rw = 70, rh = 40;
    Filter d{float(rx), float(ry), float(rw), float(rh)};
    d.radius = c.radius;
    CHECK_EQ(fr.filter(d), 0);
    CHECK_EQ(pyramid_setup(fr.f.m).pyramid_depth, c.depth);
    std::vector<double> want = model.run(rx, ry, rw, rh, c.radius);
    double tolerance = double(2 * c.depth + 1) / 1024.0 + 1e-6, worst = 0.0, spread = 0.0;
    size_t i = 0;
    for (int64_t y = ry; y < ry + rh; y++)
      for (int64_t x = rx; x < rx + rw; x++)
        for (int k = 0; k < 4; k++, i++) {
          double got = fr.f.plane_pixel(1, x, y)[k];
          worst = std::max(worst, fabs(got - want[i]));
          spread = std::max(spread, fabs(want[i] - model.src[4 * (y * fr.w + x) + k]));
        }
    printf("model, family %lld, radius %g (depth %lld): largest difference %.3g, tolerance %.3g; blur moved "
           "values by up to %.3g\n",
           (long long)c.family, double(c.radius), (long long)c.depth, worst, tolerance, spread);
    CHECK(worst <= tolerance);
    CHECK(spread > 10 * tolerance);  // the blur is not the identity
  }
}

}  // namespace

int main() {
  uniform_framebuffer();
  mixing();
  color_matrix();
  planes();
  nothing_to_do();
  budget();
  against_model();
  return check::summary();
}
