// Mask images (kind 2): the atlas texel, the truncation toward zero, the coverage of nearest, bilinear
// and rotated records against values worked out by hand from their formulas, the visited pixels and
// charge of rotated and unrotated records, the mask rotation, and sources reaching far outside the
// atlas; each drawn through the row loops and the per-pixel path.
#include <math.h>
#include <string.h>

#include "shapes/mask_image_pixel.h"
#include "shapes/record_box.h"
#include "shapes/shape_pixel.h"
#include "shapes/shape_record.h"
#include "shapes/shape_state.h"
#include "support/sin_cos.h"
#include "tests/unit/layer_fixture.h"

namespace {

// A frame with a mask atlas of w x h bytes, byte (x, y) = bytes[y * w + x].
struct MaskFrame {
  LayerFixture f;
  int64_t width, height;
  MaskFrame(int64_t fw, int64_t fh, int64_t aw, int64_t ah, const uint8_t* bytes)
      : f(hosted::fresh_memory(), fw, fh, 1), width(fw), height(fh) {
    StreamState& s = owner<StreamState>(f.m);
    s.mask_atlas_width = aw;
    s.mask_atlas_height = ah;
    memset(f.m.base + layout::framebuffer, 0, size_t(4 * fw * fh));
    memset(f.m.base + layout::mask_atlas, 0, size_t(aw * ah));
    if (bytes) memcpy(f.m.base + layout::mask_atlas, bytes, size_t(aw * ah));
  }
  // An opaque black mask record at (x, y, w, h) with exponent 1 and source fields 20..23 zero: its
  // alpha byte is the coverage times 255, rounded half up.
  StagedRecord record(float x, float y, float w, float h) const {
    StagedRecord r(f.m);
    r.set(0, x).set(1, y).set(2, w).set(3, h).set(11, 1).set(17, 2).set(19, 1);
    return r;
  }
  F32 coverage(float px, float py) const {
    return mask_image_coverage(f.m, px, py, record_field(f.m, 2) * 0.5f, record_field(f.m, 3) * 0.5f);
  }
  const uint8_t* pixel(int64_t x, int64_t y) const { return f.m.base + layout::framebuffer + 4 * (y * width + x); }
  // Draws the staged record both ways from the same frame bytes and budget; true when both agree on
  // status, bytes and charge. The fast path's result is left in place.
  bool draw_both(int64_t* status = nullptr) const {
    CHECK_EQ(decode_record_clip(f.m), 0);
    std::vector<uint8_t> before(f.m.base + layout::framebuffer, f.m.base + layout::framebuffer + 4 * width * height);
    int64_t used = f.used();
    int64_t plain = draw_shape_record_per_pixel(f.m, 2);
    std::vector<uint8_t> plain_bytes(f.m.base + layout::framebuffer, f.m.base + layout::framebuffer + 4 * width * height);
    int64_t plain_used = f.used();
    memcpy(f.m.base + layout::framebuffer, before.data(), before.size());
    f.set_used(used);
    int64_t fast = draw_shape_record(f.m, 2);
    if (status) *status = fast;
    return fast == plain && f.used() == plain_used &&
           memcmp(plain_bytes.data(), f.m.base + layout::framebuffer, plain_bytes.size()) == 0;
  }
};

bool same_bits(F32 a, float b) {
  bool ok = a.bits() == check::bits(b);
  if (!ok) fprintf(stderr, "    got %.9g (0x%08x), want %.9g (0x%08x)\n", a.raw(), a.bits(), b, check::bits(b));
  return ok;
}

float byte_unit(int b) { return float(b) / 255.0f; }

void atlas_texel_and_truncation() {
  const uint8_t bytes[6] = {10, 20, 30, 40, 50, 255};
  MaskFrame t(4, 4, 3, 2, bytes);
  Mem m = t.f.m;
  CHECK(same_bits(atlas_texel(m, 0, 0), 10.0f / 255.0f));
  CHECK(same_bits(atlas_texel(m, 2, 1), 1.0f));
  CHECK(same_bits(atlas_texel(m, 1, 1), 50.0f / 255.0f));
  // Outside the atlas: 0, tested before any index is formed (an index of a huge row would trap).
  const int64_t outside[][2] = {{-1, 0}, {3, 0}, {0, 2}, {0, -1}, {INT64_MAX, 0}, {0, INT64_MAX}, {INT64_MIN, INT64_MIN},
                                {3, 1}};
  for (auto& p : outside) CHECK(same_bits(atlas_texel(m, p[0], p[1]), 0.0f));
  CHECK(!hosted::traps([&] { atlas_texel(m, 0, INT64_MAX); }));

  struct {
    float v;
    int64_t want;
  } cases[] = {{-0.5f, 0},          {-0.0f, 0}, {-1.0f, -1}, {-1.5f, -1}, {2.7f, 2}, {0.99999994f, 0},
               {-8388607.5f, -8388607}, {1e18f, 999999984306749440ll}};
  for (auto c : cases) CHECK_EQ(float_to_int_toward_zero(c.v).v, c.want);
  CHECK(hosted::traps([] { float_to_int_toward_zero(F32::from_bits(0x7FC00000u)); }));
  CHECK(hosted::traps([] { float_to_int_toward_zero(-9223372036854775808.0f); }));  // 2^63 in magnitude
  CHECK(hosted::traps([] { float_to_int_toward_zero(9223372036854775808.0f); }));
}

// The atlas of most cases: 6 x 5, byte (x, y) = 10 * y + x + 1, so each texel names its position.
const uint8_t* numbered_atlas() {
  static uint8_t b[30];
  for (int i = 0; i < 30; i++) b[i] = uint8_t(10 * (i / 6) + i % 6 + 1);
  return b;
}
int numbered(int x, int y) { return 10 * y + x + 1; }

void nearest_copy_excludes_far_edges() {
  // Destination (2, 1, 3, 2) from source origin (1, 2): pixel (i, j) shows texel (i - 1, j + 1).
  MaskFrame t(8, 5, 6, 5, numbered_atlas());
  StagedRecord r = t.record(2, 1, 3, 2);
  r.set(20, 1).set(21, 2);
  for (int j = 0; j < 5; j++)
    for (int i = 0; i < 8; i++) {
      bool inside = i >= 2 && i < 5 && j >= 1 && j < 3;
      CHECK(same_bits(t.coverage(i + 0.5f, j + 0.5f), inside ? byte_unit(numbered(i - 1, j + 1)) : 0.0f));
    }
  // The centre on x = 5 (field 0 + field 2) and on y = 3 are outside: a destination ending at 4.5 and
  // 2.5 takes the same pixels as one ending at 5 and 3.
  CHECK(same_bits(t.coverage(5.0f, 1.5f), 0.0f));
  CHECK(same_bits(t.coverage(4.5f, 3.0f), 0.0f));
  CHECK(same_bits(t.coverage(4.99999952f, 2.99999976f), byte_unit(numbered(3, 3))));
  CHECK(t.draw_both());
  CHECK_EQ(t.f.used(), 6);  // exactly the destination's pixels, no pad
  for (int j = 0; j < 5; j++)
    for (int i = 0; i < 8; i++) {
      bool inside = i >= 2 && i < 5 && j >= 1 && j < 3;
      CHECK_EQ(int(t.pixel(i, j)[3]), inside ? numbered(i - 1, j + 1) : 0);
    }

  // An explicit 1:1 source takes the bilinear path with weights 0: the same texels, bit for bit.
  StagedRecord b = t.record(2, 1, 3, 2);
  b.set(20, 1).set(21, 2).set(22, 3).set(23, 2);
  for (int j = 1; j < 3; j++)
    for (int i = 2; i < 5; i++) CHECK(same_bits(t.coverage(i + 0.5f, j + 0.5f), byte_unit(numbered(i - 1, j + 1))));
  // Field 22 = 0: the source has the destination's size whatever field 23 says, nearest sampling.
  StagedRecord z = t.record(2, 1, 3, 2);
  z.set(20, 1).set(21, 2).set(23, 40);
  for (int j = 1; j < 3; j++)
    for (int i = 2; i < 5; i++) CHECK(same_bits(t.coverage(i + 0.5f, j + 0.5f), byte_unit(numbered(i - 1, j + 1))));
  CHECK(t.draw_both());
}

void bilinear_upscale_reaches_beyond_the_source() {
  // Source 2 x 2 at (2, 1), destination 4 x 4 at (0, 0): u = (x * 2) / 4 - 0.5 at x = 0.5 .. 3.5 is
  // -0.25, 0.25, 0.75, 1.25: first texels source column -1, 0, 0, 1 with weights 0.75, 0.25, 0.75,
  // 0.25; the same for rows. The outer half pixels reach the atlas neighbours at columns 1 and 4, rows
  // 0 and 3.
  MaskFrame t(4, 4, 6, 5, numbered_atlas());
  StagedRecord r = t.record(0, 0, 4, 4);
  r.set(20, 2).set(21, 1).set(22, 2).set(23, 2);
  const int first[4] = {-1, 0, 0, 1};
  const float w[4] = {0.75f, 0.25f, 0.75f, 0.25f};
  for (int j = 0; j < 4; j++)
    for (int i = 0; i < 4; i++) {
      int x = 2 + first[i], y = 1 + first[j];
      float fx = w[i], fy = w[j];
      float top = byte_unit(numbered(x, y)) * (1.0f - fx) + byte_unit(numbered(x + 1, y)) * fx;
      float bottom = byte_unit(numbered(x, y + 1)) * (1.0f - fx) + byte_unit(numbered(x + 1, y + 1)) * fx;
      CHECK(same_bits(t.coverage(i + 0.5f, j + 0.5f), top * (1.0f - fy) + bottom * fy));
    }
  // Pixel (0, 0): 0.25 of column 1 and 0.75 of column 2 (row 0 weight 0.25, row 1 weight 0.75):
  // top = 2/255 * 0.25 + 3/255 * 0.75, bottom = 12/255 * 0.25 + 13/255 * 0.75; about 10.25 / 255.
  CHECK(fabsf(t.coverage(0.5f, 0.5f).raw() - 10.25f / 255.0f) < 1e-6f);
  CHECK(t.draw_both());

  // At the atlas edge the texel beyond reads 0: source at the origin, the first column's left texel
  // (column -1) and the top row's upper texel (row -1) are 0.
  StagedRecord e = t.record(0, 0, 4, 4);
  e.set(22, 2).set(23, 2);
  float top = 0.0f * 0.25f + 0.0f * 0.75f;
  float bottom = 0.0f * 0.25f + byte_unit(numbered(0, 0)) * 0.75f;
  CHECK(same_bits(t.coverage(0.5f, 0.5f), top * 0.25f + bottom * 0.75f));
  CHECK(t.draw_both());

  // A fractional origin: field 20 = 0.5 with floor(u) = -1 gives column trunc(-0.5) = 0, not -1.
  StagedRecord h = t.record(0, 0, 4, 4);
  h.set(20, 0.5f).set(21, 1).set(22, 2).set(23, 2);
  float t0 = byte_unit(numbered(0, 0)) * 0.25f + byte_unit(numbered(1, 0)) * 0.75f;
  float b0 = byte_unit(numbered(0, 1)) * 0.25f + byte_unit(numbered(1, 1)) * 0.75f;
  CHECK(same_bits(t.coverage(0.5f, 0.5f), t0 * 0.25f + b0 * 0.75f));
  CHECK(t.draw_both());
}

void exponents() {
  const uint8_t bytes[2] = {128, 0};
  MaskFrame t(2, 1, 2, 1, bytes);
  const float c = 128.0f / 255.0f;
  struct {
    float e, want;
  } cases[] = {{1.0f, c}, {2.0f, c * c}, {0.5f, sqrtf(c)}};
  for (auto k : cases) {
    StagedRecord r = t.record(0, 0, 2, 1);
    r.set(19, k.e);
    CHECK(same_bits(t.coverage(0.5f, 0.5f), k.want));
    CHECK(same_bits(t.coverage(1.5f, 0.5f), 0.0f));
  }
  // A general exponent goes through pow_nonneg: 0.50196 ^ 2.2 is about 0.2196, alpha byte 56.
  StagedRecord r = t.record(0, 0, 2, 1);
  r.set(19, 2.2f);
  CHECK(fabsf(t.coverage(0.5f, 0.5f).raw() - 0.2196f) < 1e-3f);
  CHECK(t.draw_both());
  CHECK_EQ(int(t.pixel(0, 0)[3]), 56);
}

void quarter_turn_permutes_pixels() {
  // A 4 x 4 destination at (8, 8), turned by the float32 nearest pi/2 (sine 1, cosine -4.37e-8): the
  // centre (10, 10), and a pixel at (dx, dy) from it shows the source point (10 + dy, 10 - dx). The
  // cosine terms (below 7e-8) vanish in the sums at 8..12, so the source points are texel centres:
  // pixel (8 + i, 8 + j) shows texel (j, 3 - i) of the source at the atlas origin, with weights 0.
  MaskFrame t(16, 16, 6, 5, numbered_atlas());
  StagedRecord r = t.record(8, 8, 4, 4);
  r.set(16, 1.57079637f);
  bool ok = true;
  int64_t status = -1;
  CHECK(t.draw_both(&status));
  CHECK_EQ(status, 0);
  CHECK_EQ(t.f.used(), 16 * 16);  // the whole layer rect, whatever the destination
  const MaskRotation& rot = mask_rotation(t.f.m);
  CHECK(same_bits(rot.mask_rotation_sin, 1.0f));
  CHECK(same_bits(rot.mask_rotation_cos, -4.37113883e-08f));
  for (int j = 0; j < 16; j++)
    for (int i = 0; i < 16; i++) {
      bool inside = i >= 8 && i < 12 && j >= 8 && j < 12;
      int want = inside ? numbered(j - 8, 3 - (i - 8)) : 0;
      if (t.pixel(i, j)[3] != want) ok = false;
      if (inside) CHECK(same_bits(t.coverage(i + 0.5f, j + 0.5f), byte_unit(want)));
    }
  CHECK(ok);

  // Turned centres exactly on the destination's edges: a 3 x 3 destination at (8.5, 8.5), centre (10,
  // 10), source 3 x 3 at (1, 1). Pixel (i, j) turns to (10 + dy, 10 - dx) = (j - 0.5, 19.5 - i): row
  // 11 reaches x = 11.5 = field 0 + field 2 and column 8 y = 11.5, both outside; x = 8.5 (row 8) and
  // y = 8.5 (column 11) lie on the near edges, inside. Inside, u = j - 8.5 and v = 10.5 - i: texel
  // columns j - 8, j - 7 and rows 11 - i, 12 - i, all four by half.
  StagedRecord e = t.record(8.5f, 8.5f, 3, 3);
  e.set(16, 1.57079637f).set(20, 1).set(21, 1);
  CHECK(t.draw_both());
  for (int j = 7; j < 13; j++)
    for (int i = 7; i < 13; i++) {
      float want = 0.0f;
      if (i >= 9 && i <= 11 && j >= 8 && j <= 10) {
        int x = j - 8, y = 11 - i;
        float top = byte_unit(numbered(x, y)) * 0.5f + byte_unit(numbered(x + 1, y)) * 0.5f;
        float bottom = byte_unit(numbered(x, y + 1)) * 0.5f + byte_unit(numbered(x + 1, y + 1)) * 0.5f;
        want = top * 0.5f + bottom * 0.5f;
      }
      CHECK(same_bits(t.coverage(i + 0.5f, j + 0.5f), want));
    }

  // An unrotated record afterwards leaves the rotation as it was and visits its own pixels only.
  t.record(1, 1, 2, 2);
  CHECK(t.draw_both());
  CHECK_EQ(t.f.used(), 2 * 16 * 16 + 4);
  CHECK(same_bits(rot.mask_rotation_sin, 1.0f));
  // A rotated record recomputes it each time it runs (as in every band of a replay), to the same
  // values whatever was there.
  StagedRecord again = t.record(8, 8, 4, 4);
  again.set(16, -0.7f);
  mask_rotation(t.f.m) = MaskRotation{F32(5.0f), F32(5.0f)};
  CHECK(t.draw_both());
  CHECK(same_bits(rot.mask_rotation_sin, sin_or_cos_f32(-0.7f, 0).raw()));
  CHECK(same_bits(rot.mask_rotation_cos, sin_or_cos_f32(-0.7f, 1).raw()));
}

void rotated_record_visits_the_layer_rect() {
  // Inside an own-rect layer the rotated record charges that layer's rect, however small or far away
  // its destination is; a point whose turned position falls outside the destination gets 0.
  MaskFrame t(20, 12, 6, 5, numbered_atlas());
  StagedRecord l = t.f.layer(0.5f);
  l.set(19, 1).set(0, 3).set(1, 2).set(2, 10).set(3, 6);
  CHECK_EQ(t.f.open(0), 0);
  int64_t before = t.f.used();
  StagedRecord r = t.record(500, 500, 2, 2);
  r.set(16, 0.3f);
  CHECK(t.draw_both());
  CHECK_EQ(t.f.used() - before, 10 * 6);
  // The destination's centre stays in place: u = v = 0.5, the four texels of the source corner by half.
  float top = byte_unit(numbered(0, 0)) * 0.5f + byte_unit(numbered(1, 0)) * 0.5f;
  float bottom = byte_unit(numbered(0, 1)) * 0.5f + byte_unit(numbered(1, 1)) * 0.5f;
  CHECK(same_bits(t.coverage(501.0f, 501.0f), top * 0.5f + bottom * 0.5f));
  CHECK(same_bits(t.coverage(5.5f, 5.5f), 0.0f));
}

void sources_far_outside_the_atlas() {
  // Source fields at the limit of 1e6 read 0 there, nearest, bilinear and rotated, without a trap or a
  // read outside the atlas store (the sanitizer runs of the stream tests repeat this).
  MaskFrame t(24, 16, 6, 5, numbered_atlas());
  const float far[][4] = {{1e6f, 1e6f, 0, 0},   {1e6f, 0, 1e6f, 1e6f}, {0, 1e6f, 1e6f, 3},
                          {0, 0, 1e6f, 1e6f},   {5, 4, 1e6f, 1e6f},     {999999.5f, 999999.5f, 0.5f, 1e6f}};
  for (auto& s : far)
    for (float angle : {0.0f, 0.4f}) {
      StagedRecord r = t.record(1, 1, 20, 12);
      r.set(16, angle).set(20, s[0]).set(21, s[1]).set(22, s[2]).set(23, s[3]);
      CHECK(t.draw_both());
    }
  // Source size 1e6 over a 20 x 12 destination: u = (0.5 * 1e6) / 20 - 0.5 = 24999.5 at the first
  // column already lies far beyond a 6-wide atlas.
  StagedRecord first = t.record(0, 0, 20, 12);
  first.set(22, 1e6f).set(23, 1e6f);
  CHECK(same_bits(t.coverage(0.5f, 0.5f), 0.0f));
  CHECK(t.draw_both());
  // Huge destinations far from their centre, slightly turned: the box of the turned destination at
  // large magnitudes, where the turn moves the frame's pixels by tens of pixels.
  const float huge[][3] = {{-999999.0f, 0.0001f, 3}, {-499990.0f, 0.001f, 3}, {-999990.0f, -0.00005f, 1e6f},
                           {-2.0f, 0.0001f, 3}};
  for (auto& g : huge) {
    StagedRecord r = t.record(g[0], g[0], 1e6f, 1e6f);
    r.set(16, g[1]).set(22, g[2]).set(23, g[2]);
    int64_t before = t.f.used();
    CHECK(t.draw_both());
    CHECK_EQ(t.f.used() - before, 24 * 16);
  }
}

}  // namespace

int main() {
  atlas_texel_and_truncation();
  nearest_copy_excludes_far_edges();
  bilinear_upscale_reaches_beyond_the_source();
  exponents();
  quarter_turn_permutes_pixels();
  rotated_record_visits_the_layer_rect();
  sources_far_outside_the_atlas();
  return check::summary();
}
