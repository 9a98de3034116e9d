// Textured rectangles against values worked out by hand: the all-bytes texture reproduced 1:1, the
// index wrap of every mode, tiles repeated and mirrored, the coordinate reduction at 2^20, bilinear
// sums of straight and premultiplied texels, the primaries matrices, the inversion through the
// analytic curves, the tint, and the run failure for coordinates out of range. Every record is drawn
// through both the row loops and the per-pixel path, which must agree.
#include <math.h>
#include <string.h>

#include <vector>

#include "compose/clip.h"
#include "compose/layer_stack.h"
#include "shapes/shape_pixel.h"
#include "shapes/shape_record.h"
#include "shapes/texture_sampling.h"
#include "shapes/textured_rect_pixel.h"
#include "stream/state/stream_state.h"
#include "stream/state/texture_state.h"
#include "stream/state/work_budget.h"
#include "stream/validate_record.h"
#include "tests/hosted/hosted.h"
#include "tests/unit/check.h"
#include "tests/unit/record_fixture.h"

namespace {

namespace tf = textured_rect_flags;

using Texels = std::vector<uint8_t>;

// A w x h frame of a level-5 stream with a single texture, cleared to transparent black.
struct Scene {
  Mem m;
  int64_t w, h;

  Scene(Mem mem, int64_t width, int64_t height) : m(mem), w(width), h(height) {
    memset(m.base, 0, layout::state_block_bytes);
    memset(frame(), 0, size_t(4 * w * h));
    StreamState& s = owner<StreamState>(m);
    s.family_flag = 1;
    s.feature_level_2 = s.feature_level_3 = s.feature_level_5 = 1;
    s.image_width = w, s.image_height = h;
    s.mask_atlas_width = s.mask_atlas_height = 1;
    owner<LayerStack>(m).layer_rect_x1[0] = w;
    owner<LayerStack>(m).layer_rect_y1[0] = h;
  }

  uint8_t* frame() const { return m.base + layout::framebuffer; }
  const uint8_t* pixel(int64_t x, int64_t y) const { return frame() + 4 * (y * w + x); }
  std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(frame(), frame() + 4 * w * h); }
  int64_t used() const { return owner<WorkBudget>(m).work_budget_used; }

  void texture(int64_t tw, int64_t th, const Texels& texels) const {
    memcpy(store(m, layout::texture_store), texels.data(), texels.size());
    TextureState& t = owner<TextureState>(m);
    t.current_texture_offset = 0, t.current_texture_width = tw, t.current_texture_height = th;
  }

  // A kind-7 record over the rect, opacity 1, sampling the whole tw x th source; the caller adds fields.
  StagedRecord record(float x, float y, float rw, float rh, float tw, float th) const {
    StagedRecord r(m);
    r.set(0, x).set(1, y).set(2, rw).set(3, rh).set(11, 1.0f).set(17, 7.0f);
    r.set(22, tw).set(23, th);
    return r;
  }

  // Validates and draws the staged record through both paths; they must agree on status, bytes and
  // charge. Returns the status.
  int64_t draw() const {
    CHECK_EQ(validate_record(m), 0);
    CHECK_EQ(decode_record_clip(m), 0);
    std::vector<uint8_t> before = bytes();
    int64_t used0 = used();
    int64_t fast = draw_shape_record(m, 7);
    std::vector<uint8_t> after_fast = bytes();
    int64_t used_fast = used();
    memcpy(frame(), before.data(), before.size());
    owner<WorkBudget>(m).work_budget_used = used0;
    int64_t plain = draw_shape_record_per_pixel(m, 7);
    CHECK_EQ(fast, plain);
    CHECK(after_fast == bytes());
    CHECK_EQ(used_fast, used());
    return plain;
  }
};

Texels opaque_colours(std::initializer_list<uint32_t> rgb) {
  Texels t;
  for (uint32_t c : rgb) {
    t.push_back(uint8_t(c >> 16)), t.push_back(uint8_t(c >> 8)), t.push_back(uint8_t(c)), t.push_back(255);
  }
  return t;
}

bool same_pixel(const uint8_t* p, const uint8_t* q) { return memcmp(p, q, 4) == 0; }

void all_bytes_texture_reproduced(Mem mem) {
  // Texel k holds (k, k + 85, k + 170, 255): every byte value in every colour channel. Drawn 1:1 each
  // pixel centre maps onto its texel's centre (fractions 0), the sample is that texel's decoded colour
  // with opacity 1 over transparent black, and encoding gives the byte back.
  Texels t;
  for (int k = 0; k < 256; k++)
    t.push_back(uint8_t(k)), t.push_back(uint8_t(k + 85)), t.push_back(uint8_t(k + 170)), t.push_back(255);
  for (float flags : {0.0f, float(tf::nearest), float(tf::premultiplied)}) {
    Scene s(mem, 16, 16);
    s.texture(16, 16, t);
    s.record(0, 0, 16, 16, 16, 16).set(18, flags);
    CHECK_EQ(s.draw(), 0);
    CHECK(s.bytes() == t);
    CHECK_EQ(s.used(), 16 * 16);  // the padded box clamped to the frame
  }
  // The same 1:1 draw through a repeated tile placed at (3, 2) in a larger frame.
  Scene s(mem, 24, 20);
  s.texture(16, 16, t);
  s.record(3, 2, 16, 16, 16, 16).set(19, 3).set(12, 3).set(13, 2).set(14, 16).set(15, 16);
  CHECK_EQ(s.draw(), 0);
  bool copied = true;
  for (int64_t y = 0; y < 16; y++)
    for (int64_t x = 0; x < 16; x++) copied = copied && same_pixel(s.pixel(x + 3, y + 2), &t[4 * (y * 16 + x)]);
  CHECK(copied);
  CHECK_EQ(s.pixel(2, 2)[3], 0);
  // Nearest at twice the size: pixel (i, j) maps to (i + 0.5) / 2, inside texel (i / 2, j / 2).
  Scene n(mem, 32, 32);
  n.texture(16, 16, t);
  n.record(0, 0, 32, 32, 16, 16).set(18, tf::nearest);
  CHECK_EQ(n.draw(), 0);
  bool doubled = true;
  for (int64_t y = 0; y < 32; y++)
    for (int64_t x = 0; x < 32; x++) doubled = doubled && same_pixel(n.pixel(x, y), &t[4 * ((y / 2) * 16 + x / 2)]);
  CHECK(doubled);
}

void index_wrap_tables() {
  // n = 3 for i = -7 .. 7.
  const int64_t clamp[15] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 2, 2, 2, 2, 2};
  const int64_t repeat[15] = {2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1};
  const int64_t mirror[15] = {0, 0, 1, 2, 2, 1, 0, 0, 1, 2, 2, 1, 0, 0, 1};
  for (int64_t i = -7; i <= 7; i++) {
    for (int64_t mode = 0; mode < 3; mode++) CHECK_EQ(wrap_texel_index(i, 3, mode), clamp[i + 7]);
    CHECK_EQ(wrap_texel_index(i, 3, 3), repeat[i + 7]);
    CHECK_EQ(wrap_texel_index(i, 3, 4), mirror[i + 7]);
  }
  // The named cases for a side of n = 5.
  const int64_t n = 5;
  CHECK_EQ(wrap_texel_index(-1, n, 3), n - 1);
  CHECK_EQ(wrap_texel_index(-1, n, 4), 0);
  CHECK_EQ(wrap_texel_index(n, n, 4), n - 1);
  CHECK_EQ(wrap_texel_index(2 * n, n, 4), 0);
  for (int64_t mode = 0; mode < 3; mode++) {
    CHECK_EQ(wrap_texel_index(-2, n, mode), 0);
    CHECK_EQ(wrap_texel_index(n + 5, n, mode), n - 1);
  }
  // A side of 1 and indices far out (the truncating remainder keeps the sign of i).
  for (int64_t mode = 0; mode < 5; mode++) CHECK_EQ(wrap_texel_index(-2147483648LL, 1, mode), 0);
  CHECK_EQ(wrap_texel_index(-2147483647LL, 2048, 3), 1);  // -2^31 + 1 = -1048576 * 2048 + 1
  CHECK_EQ(wrap_texel_index(2147483647LL, 2048, 4), 0);   // 2^31 - 1 rem 4096 = 4095, mirrored to 0
}

void tiles_against_index_tables(Mem mem) {
  // A 3-texel source A, B, C drawn nearest into tiles of 3 x 1 pixels from x = 2: pixel i maps to
  // u = i - 1.5 (within [-1, 4] for clamping in mode 2), texel floor(u) wrapped.
  const uint32_t A = 0xFF0000, B = 0x00FF00, C = 0x0000FF;
  struct Case {
    int64_t mode;
    uint32_t want[10];
  } cases[] = {
      {2, {A, A, A, B, C, C, C, C, C, C}},
      {3, {B, C, A, B, C, A, B, C, A, B}},
      {4, {B, A, A, B, C, C, B, A, A, B}},
  };
  for (const Case& c : cases) {
    // Along x: a 3 x 1 texture; along y: a 1 x 3 texture in a one-column frame.
    Scene sx(mem, 10, 1);
    sx.texture(3, 1, opaque_colours({A, B, C}));
    sx.record(0, 0, 10, 1, 3, 1).set(18, tf::nearest).set(19, float(c.mode)).set(12, 2).set(13, 0).set(14, 3).set(15, 1);
    CHECK_EQ(sx.draw(), 0);
    Scene sy(mem, 1, 10);
    sy.texture(1, 3, opaque_colours({A, B, C}));
    sy.record(0, 0, 1, 10, 1, 3).set(18, tf::nearest).set(19, float(c.mode)).set(12, 0).set(13, 2).set(14, 1).set(15, 3);
    CHECK_EQ(sy.draw(), 0);
    for (int64_t i = 0; i < 10; i++) {
      Texels want = opaque_colours({c.want[i]});
      CHECK(same_pixel(sx.pixel(i, 0), want.data()));
      CHECK(same_pixel(sy.pixel(0, i), want.data()));
    }
  }
}

void reduction_at_two_to_the_twenty(Mem mem) {
  // Tile origin 0 and tile size equal to the source size 3 (or 1), so u = (p * size) / size.
  Scene s(mem, 4, 4);
  StagedRecord r = s.record(0, 0, 4, 4, 3, 3);
  r.set(12, 0).set(13, 0).set(14, 3).set(15, 3);
  const F32 at = 1048576.0f, above = F32::from_bits(0x49800001u);  // 2^20 and 2^20 + 0.125
  // 2^20 is returned unchanged in modes 3 and 4 (clamped to size + 1 in mode 2).
  CHECK_BITS(map_pixel_to_texel(s.m, at, 0, 3).raw(), 1048576.0f);
  CHECK_BITS(map_pixel_to_texel(s.m, at, 1, 4).raw(), 1048576.0f);
  CHECK_BITS(map_pixel_to_texel(s.m, at, 0, 2).raw(), 4.0f);
  CHECK_BITS(map_pixel_to_texel(s.m, -at, 0, 3).raw(), -1048576.0f);
  // Just above: (p * 3) = 3145728.375 rounds to 3145728.5, / 3 gives 1048576.125 again. Mode 3:
  // q = 349525.375, floor 349525, 3 * 349525 = 1048575, remainder 1.125. Mode 4 (period 6):
  // q = 174762.6875, floor 174762, 6 * 174762 = 1048572, remainder 4.125.
  CHECK_BITS(map_pixel_to_texel(s.m, above, 0, 3).raw(), 1.125f);
  CHECK_BITS(map_pixel_to_texel(s.m, above, 1, 4).raw(), 4.125f);
  // Negative: q = -349525.375, floor -349526, 3 * -349526 = -1048578, remainder 1.875.
  CHECK_BITS(map_pixel_to_texel(s.m, -above, 0, 3).raw(), 1.875f);
  // Modes 0 and 1 scale against the destination: ((p - 0) * 3) / 4.
  CHECK_BITS(map_pixel_to_texel(s.m, 2.5f, 0, 0).raw(), 1.875f);
  CHECK_BITS(map_pixel_to_texel(s.m, 2.5f, 1, 1).raw(), 1.875f);
  // Mode 2 clamps an infinite coordinate (tile size 1e-40: p * 3 / 1e-40 overflows) to size + 1, and
  // a far negative one to -1.
  r.set(14, 1e-40f);
  CHECK_BITS(map_pixel_to_texel(s.m, 1.0f, 0, 2).raw(), 4.0f);
  CHECK_BITS(map_pixel_to_texel(s.m, -1.0f, 0, 2).raw(), -1.0f);
  // Modes 3 and 4 turn an infinite coordinate into the NaN (inf - inf).
  CHECK(map_pixel_to_texel(s.m, 1.0f, 0, 3).is_nan());
}

void modes_0_and_1_are_identical(Mem mem) {
  Texels t;
  for (int k = 0; k < 5 * 4; k++)
    t.push_back(uint8_t(k * 53)), t.push_back(uint8_t(k * 29)), t.push_back(uint8_t(k * 7)), t.push_back(uint8_t(k * 97 + 40));
  std::vector<uint8_t> out[2];
  for (int mode = 0; mode < 2; mode++) {
    Scene s(mem, 40, 30);
    s.texture(5, 4, t);
    s.record(2.3f, 1.7f, 33.1f, 25.6f, 4, 3).set(20, 1).set(21, 1).set(4, 5).set(5, -4).set(18, 0).set(19, float(mode));
    CHECK_EQ(s.draw(), 0);
    out[mode] = s.bytes();
  }
  CHECK(out[0] == out[1]);
  CHECK(out[0] != std::vector<uint8_t>(out[0].size(), 0));
}

void bilinear_by_hand(Mem mem) {
  Scene s(mem, 1, 1);
  // Texels at byte offsets 0, 4, 8, 12: an opaque red, a straight green of alpha 51 (0.2), the same
  // green premultiplied, a transparent white, and at 16 an opaque texel of sRGB byte 128.
  Texels t = {255, 0, 0, 255, 0, 255, 0, 51, 0, 51, 0, 51, 255, 255, 255, 0, 128, 128, 128, 255};
  s.texture(5, 1, t);
  const float fifth = 51.0f / 255.0f;
  auto sample = [&](int64_t ch, int64_t flags, int64_t o00, int64_t o10, float fx) {
    return sample_texel_channel(s.m, ch, flags, o00, o10, o00, o10, fx, 0.0f).raw();
  };
  // Linear, straight: red mixed 3:1 with green premultiplied by its alpha: r 0.75, g 0.2 * 0.25,
  // a 0.75 + 0.05 (the float sum rounds to 0.8f).
  const int64_t lin = tf::linear;
  CHECK_BITS(sample(0, lin, 0, 4, 0.25f), 0.75f);
  CHECK_BITS(sample(1, lin, 0, 4, 0.25f), fifth * 0.25f);
  CHECK_BITS(sample(3, lin, 0, 4, 0.25f), 0.8f);
  // The premultiplied green gives the same; the straight green read as premultiplied is not
  // multiplied again.
  CHECK_BITS(sample(1, lin | tf::premultiplied, 0, 8, 0.25f), fifth * 0.25f);
  CHECK_BITS(sample(1, lin | tf::premultiplied, 0, 4, 0.25f), 0.25f);
  // A transparent texel's colour does not bleed: red half and half with transparent white.
  CHECK_BITS(sample(0, lin, 0, 12, 0.5f), 0.5f);
  CHECK_BITS(sample(1, lin, 0, 12, 0.5f), 0.0f);
  CHECK_BITS(sample(3, lin, 0, 12, 0.5f), 0.5f);
  // sRGB decode: byte 128 is 0x3E5D0A8B, byte 51 of alpha 0.2 gives the decoded value times 0.2.
  CHECK_EQ(F32(sample(0, 0, 16, 0, 0.0f)).bits(), 0x3E5D0A8Bu);
  CHECK_BITS(sample(1, 0, 4, 0, 0.0f), 1.0f * fifth);
  // Nearest takes o00 whatever the fractions.
  CHECK_BITS(sample_texel_channel(s.m, 0, lin | tf::nearest, 4, 0, 0, 0, 0.9f, 0.9f).raw(), 0.0f);
  // Both fractions: alphas 0, 1 above, 0.2, 0.2 below (the green texels); fx = 0.5, fy = 0.25.
  float top = 0.0f * 0.5f + 1.0f * 0.5f, bottom = fifth * 0.5f + fifth * 0.5f;
  CHECK_BITS(sample_texel_channel(s.m, 3, lin, 12, 0, 4, 8, 0.5f, 0.25f).raw(), top * 0.75f + bottom * 0.25f);
  CHECK(fabs((top * 0.75f + bottom * 0.25f) - 0.425) < 1e-7);
  // The fetch's store check: the last texel of the store reads, one byte further traps.
  const int64_t cap = profile::texture_store_bytes;
  CHECK_NO_TRAP(fetch_texel_channel(s.m, cap - 4, 0, 0));
  CHECK_TRAPS(fetch_texel_channel(s.m, cap - 3, 3, 0));
  CHECK_TRAPS(fetch_texel_channel(s.m, -4, 3, 0));
}

void primaries_on_pure_colours() {
  struct Case {
    bool rec2020;
    float in[3], want[3];
  } cases[] = {
      // The matrices' columns, coefficients as decimals.
      {true, {1, 0, 0}, {1.66049099f, -0.124550477f, -0.0181507636f}},
      {true, {0, 1, 0}, {-0.58764112f, 1.13289988f, -0.100578897f}},
      {true, {0, 0, 1}, {-0.0728498623f, -0.00834942237f, 1.11872971f}},
      {false, {1, 0, 0}, {1.22494018f, -0.0420569554f, -0.0196375549f}},
      {false, {0, 1, 0}, {-0.224940181f, 1.04205704f, -0.0786360502f}},
      {false, {0, 0, 1}, {0.0f, 0.0f, 1.09827363f}},
      // A mixed colour, the products formed and combined left to right.
      {true, {0.5f, 0.25f, 0.125f},
       {(1.66049099f * 0.5f - 0.58764112f * 0.25f) - 0.0728498623f * 0.125f,
        (-0.124550477f * 0.5f + 1.13289988f * 0.25f) - 0.00834942237f * 0.125f,
        (-0.0181507636f * 0.5f - 0.100578897f * 0.25f) + 1.11872971f * 0.125f}},
      {false, {0.5f, 0.25f, 0.125f},
       {1.22494018f * 0.5f - 0.224940181f * 0.25f, -0.0420569554f * 0.5f + 1.04205704f * 0.25f,
        (-0.0196375549f * 0.5f - 0.0786360502f * 0.25f) + 1.09827363f * 0.125f}},
  };
  for (const Case& c : cases) {
    F32 r = c.in[0], g = c.in[1], b = c.in[2];
    if (c.rec2020)
      rec2020_to_srgb(r, g, b);
    else
      display_p3_to_srgb(r, g, b);
    CHECK_BITS(r.raw(), c.want[0]);
    CHECK_BITS(g.raw(), c.want[1]);
    CHECK_BITS(b.raw(), c.want[2]);
  }
}

// The inversion in double: unpremultiply, encode, 1 - s, decode, premultiply.
double inverted(double c, double a) {
  double u = c / a;
  u = u < 0 ? 0 : u > 1 ? 1 : u;
  double s = u <= 0.0031308 ? u * 12.92 : 1.055 * pow(u, 1 / 2.4) - 0.055;
  double t = 1 - s;
  double l = t <= 0.04045 ? t / 12.92 : pow((t + 0.055) / 1.055, 2.4);
  return l * a;
}

void inversion() {
  // Opaque black becomes 1 exactly: s = 0, t = 1, (1 + 0.055) / 1.055 is 1 in float32 and 1^2.4 = 1.
  CHECK_BITS(invert_channel_srgb(0.0f, 1.0f).raw(), 1.0f);
  // Opaque white: 1.055 - 0.055 is the float below 1, so t = 2^-24 on the linear part of the curve.
  CHECK_BITS(invert_channel_srgb(1.0f, 1.0f).raw(), 5.96046448e-08f / 12.92f);
  // Half transparent: the colour unpremultiplied first, the result premultiplied again.
  CHECK_BITS(invert_channel_srgb(0.0f, 0.5f).raw(), 0.5f);
  CHECK_BITS(invert_channel_srgb(0.5f, 0.5f).raw(), (5.96046448e-08f / 12.92f) * 0.5f);
  // Colours beyond the alpha or negative (after a primaries matrix) are clamped before encoding.
  CHECK_BITS(invert_channel_srgb(0.7f, 0.5f).raw(), (5.96046448e-08f / 12.92f) * 0.5f);
  CHECK_BITS(invert_channel_srgb(-0.1f, 0.5f).raw(), 0.5f);
  // Intermediate values follow the analytic curves (a byte-quantised encode would be off by ~1e-3).
  for (float a : {1.0f, 0.5f, 0.2f}) {
    for (float u : {0.002f, 0.05f, 0.3f, 0.5f, 0.75f, 0.99f}) {
      float c = u * a;
      double want = inverted(c, a), got = invert_channel_srgb(c, a).raw();
      CHECK(fabs(got - want) <= 1e-6);
    }
  }
}

void tint_and_colour_flags(Mem mem) {
  // A 1 x 1 texture of alpha 51 (0.2) tinting colour 1 (0.5, 0.25, 0, 0.5), sampled nearest: (0.1, 0.05,
  // 0, 0.1), whose bytes are 255 * enc(0.1) = 89.04, 255 * enc(0.05) = 63.19 and 0.1 * 255 = 25.5
  // rounded up.
  const uint8_t want[4] = {89, 63, 0, 26};
  std::vector<uint8_t> first;
  for (int64_t extra : {0, 1 | 8 | 16 | 32 | 64 | 128}) {
    Scene s(mem, 4, 1);
    s.texture(1, 1, {9, 200, 77, 51});
    s.record(0, 0, 4, 1, 1, 1).set(8, 0.5f).set(9, 0.25f).set(10, 0.0f).set(11, 0.5f).set(18, float(tf::tint | tf::nearest | extra));
    CHECK_EQ(s.draw(), 0);
    for (int64_t x = 0; x < 4; x++) CHECK(same_pixel(s.pixel(x, 0), want));
  }
  // Every flag but nearest leaves a tint unchanged; nearest still applies to the alpha. The source:
  // alphas 0 and 255 stretched over 4 pixels.
  std::vector<uint8_t> out[3];
  const int64_t flags[3] = {tf::tint, tf::tint | 1 | 8 | 16 | 32 | 64 | 128, tf::tint | tf::nearest};
  for (int k = 0; k < 3; k++) {
    Scene s(mem, 4, 1);
    s.texture(2, 1, {9, 9, 9, 0, 200, 100, 50, 255});
    s.record(0, 0, 4, 1, 2, 1).set(8, 0.5f).set(11, 0.5f).set(18, float(flags[k]));
    CHECK_EQ(s.draw(), 0);
    out[k] = s.bytes();
  }
  CHECK(out[0] == out[1]);
  CHECK(out[0] != out[2]);
  // Texels of alpha 0 around the sample point draw nothing, tinted or not.
  for (int64_t f : {int64_t(0), tf::tint, tf::premultiplied | tf::invert}) {
    Scene s(mem, 4, 1);
    s.texture(2, 1, {255, 255, 255, 0, 0, 0, 0, 0});
    s.record(0, 0, 4, 1, 2, 1).set(8, 0.5f).set(11, 0.5f).set(18, float(f));
    CHECK_EQ(s.draw(), 0);
    CHECK(s.bytes() == std::vector<uint8_t>(16, 0));
  }
  // Rec. 2020 wins over Display P3; each changes an sRGB-primaries colour.
  std::vector<uint8_t> col[4];
  const int64_t colour_flags[4] = {0, tf::rec2020, tf::rec2020 | tf::display_p3, tf::display_p3};
  for (int k = 0; k < 4; k++) {
    Scene s(mem, 2, 1);
    s.texture(1, 1, {200, 120, 40, 255});
    s.record(0, 0, 2, 1, 1, 1).set(18, float(colour_flags[k]));
    CHECK_EQ(s.draw(), 0);
    col[k] = s.bytes();
  }
  CHECK(col[1] == col[2]);
  CHECK(col[0] != col[1] && col[0] != col[3] && col[1] != col[3]);
  // Inverted opaque black and white, drawn: white and black bytes.
  Scene inv(mem, 2, 1);
  inv.texture(2, 1, {0, 0, 0, 255, 255, 255, 255, 255});
  inv.record(0, 0, 2, 1, 2, 1).set(18, float(tf::invert | tf::nearest));
  CHECK_EQ(inv.draw(), 0);
  const uint8_t white[4] = {255, 255, 255, 255}, black[4] = {0, 0, 0, 255};
  CHECK(same_pixel(inv.pixel(0, 0), white));
  CHECK(same_pixel(inv.pixel(1, 0), black));
}

void run_failure(Mem mem) {
  // A destination 1e-7 wide against a source of the profile's widest texture (2048, small profile
  // 512): pixel 9's centre lies 0.5 left of x = 10, so u = (-0.5 * 2048) / 1e-7, far beyond 2147483520.
  // Its shape coverage is positive (the rect's edge is 0.5 away less 5e-8), so the record fails there.
  const int64_t tw = profile::max_texture_side;
  Texels red;
  for (int64_t k = 0; k < tw; k++) red.insert(red.end(), {255, 0, 0, 255});
  Scene s(mem, 20, 8);
  s.texture(tw, 1, red);
  s.record(10, 2, 1e-7f, 4, float(tw), 1);
  CHECK_EQ(s.draw(), 1);
  CHECK(s.bytes() == std::vector<uint8_t>(4 * 20 * 8, 0));
  CHECK_EQ(s.used(), 2 * 6);  // charged before the pixels: columns 9, 10 of rows 1..6
  // The same record clipped away entirely succeeds and draws nothing.
  Scene c(mem, 20, 8);
  c.texture(tw, 1, red);
  c.record(10, 2, 1e-7f, 4, float(tw), 1).clip_rect(0, 0, 5, 8);
  CHECK_EQ(c.draw(), 0);
  CHECK(c.bytes() == std::vector<uint8_t>(4 * 20 * 8, 0));
  // In mode 2 the coordinate is clamped to [-1, size + 1]: the same tile never fails, nor does a wide
  // record over it, which draws the source's edge texels.
  for (float rw : {1e-7f, 10.0f}) {
    Scene t(mem, 20, 8);
    t.texture(tw, 1, red);
    t.record(rw < 1 ? 10 : 2, 2, rw, 4, float(tw), 1).set(19, 2).set(12, 10).set(13, 2).set(14, 1e-7f).set(15, 4);
    CHECK_EQ(t.draw(), 0);
    if (rw > 1) CHECK(same_pixel(t.pixel(5, 3), red.data()) && same_pixel(t.pixel(11, 3), red.data()));
  }
  // Pixels of shape coverage 0 sample nothing: a 1 x 1 rect at (10, 10) whose repeated tile (1e-40,
  // centred on the pixel) maps every other column and row to an infinite coordinate. Only pixel
  // (10, 10) is covered, and its coordinates are 0; moving the tile origin off its centre fails.
  for (float origin : {10.5f, 10.25f}) {
    Scene z(mem, 20, 20);
    z.texture(tw, 1, red);
    z.record(10, 10, 1, 1, 1, 1).set(19, 3).set(12, origin).set(13, 10.5f).set(14, 1e-40f).set(15, 1e-40f);
    CHECK_EQ(z.draw(), origin == 10.5f ? 0 : 1);
    std::vector<uint8_t> want(4 * 20 * 20, 0);
    if (origin == 10.5f) memcpy(&want[4 * (10 * 20 + 10)], red.data(), 4);
    CHECK(z.bytes() == want);
  }
  // An empty tile draws nothing; the padded box is still charged.
  Scene e(mem, 20, 8);
  e.texture(tw, 1, red);
  e.record(2, 2, 10, 4, float(tw), 1).set(19, 3).set(14, 0).set(15, 4);
  CHECK_EQ(e.draw(), 0);
  CHECK(e.bytes() == std::vector<uint8_t>(4 * 20 * 8, 0));
  CHECK_EQ(e.used(), 12 * 6);
}

}  // namespace

int main() {
  Mem mem = hosted::fresh_memory();
  all_bytes_texture_reproduced(mem);
  index_wrap_tables();
  tiles_against_index_tables(mem);
  reduction_at_two_to_the_twenty(mem);
  modes_0_and_1_are_identical(mem);
  bilinear_by_hand(mem);
  primaries_on_pure_colours();
  inversion();
  tint_and_colour_flags(mem);
  run_failure(mem);
  return check::summary();
}
