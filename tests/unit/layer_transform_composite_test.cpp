// Compositing transformed layers on a hosted memory: a parent layer with a plane over the whole
// 20 x 20 frame and a transformed child over it; the child's plane is filled by hand, closed, and the
// parent's plane compared. With opacity 1 and an empty parent every drawn value is the child's sample
// itself (src + 0 * (1 - a)), so whole-pixel mappings must reproduce the child's values bit for bit.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "compose/layer_transform.h"
#include "compose/layer_transform_composite.h"
#include "tests/unit/layer_fixture.h"

namespace {

constexpr int64_t side = 20;

// A child value with distinct colour per pixel and alpha 1.
float pattern(int64_t x, int64_t y) { return float(x + side * y + 1) / 512.0f; }

struct Scene {
  LayerFixture f{side, side, 2};

  // Opens the parent (depth 1) and the child whose record `child` completes (depth 2), and fills the
  // child's plane with the pattern, or with `dot` at (2, 2) only.
  template <class Child>
  void open(Child child, bool dot = false, float additive_value = 0.0f) {
    f.layer(0.5f);
    CHECK_EQ(f.open(0), 0);
    StagedRecord r = f.layer(1.0f);
    child(r);
    CHECK_EQ(f.open(128), 0);
    CHECK_EQ(f.ls().layer_target[2], 2);
    Rect c = f.rect(2);
    for (int64_t y = c.y0; y < c.y1; y++)
      for (int64_t x = c.x0; x < c.x1; x++) {
        float v = dot ? (x == 2 && y == 2 ? 1.0f : 0.0f) : pattern(x, y);
        if (additive_value != 0.0f) v = additive_value;
        f.set_plane_pixel(2, x, y, v, v * 0.5f, 0.0f, dot ? v : 1.0f);
      }
  }
  const float* parent(int64_t x, int64_t y) const { return f.plane_pixel(1, x, y); }
};

// Mode 0 and the identity in modes 3 and 5 give the same pixels; the transformed ones walk and charge
// the child's rect (4, 4, 12, 12) grown by one pixel: 100 units against 64.
void identity_equals_plain() {
  struct Case {
    const char* what;
    int64_t charge;
    void (*child)(StagedRecord&);
  } cases[] = {
      {"plain", 64, [](StagedRecord& r) { r.set(11, 0.75f); }},
      {"affine identity", 100, [](StagedRecord& r) { r.set(11, 0.75f).set(19, 3).set(12, 1).set(15, 1); }},
      {"projective identity", 100,
       [](StagedRecord& r) { r.set(11, 0.75f).set(19, 5).set(12, 1).set(15, 1).set(10, 1); }},
  };
  std::vector<float> first;
  for (const Case& c : cases) {
    Scene s;
    s.open([&](StagedRecord& r) {
      c.child(r);
      r.clip_rect(4, 4, 12, 12);
    });
    int64_t used = s.f.used();
    CHECK_EQ(end_layer(s.f.m), 0);
    CHECK_EQ(s.f.used() - used, c.charge);
    std::vector<float> got(size_t(side * side * 4));
    memcpy(got.data(), s.parent(0, 0), got.size() * 4);
    if (first.empty())
      first = got;
    else
      CHECK(memcmp(first.data(), got.data(), got.size() * 4) == 0);
  }
  CHECK_BITS(first[(5 * side + 5) * 4], pattern(5, 5) * 0.75f);
}

// A translation by whole pixels moves every value exactly; pixels whose preimage lies outside the
// plane (u = -1 or beyond) stay empty. Moved by (3, -2), the forward box of the grown rect is
// (2, -3, 24, 19), clamped to the frame: 18 x 19 pixels charged.
void translation_shifts_exactly() {
  Scene s;
  s.open([](StagedRecord& r) { r.set(19, 3).set(12, 1).set(20, 3).set(15, 1).set(21, -2); });
  int64_t used = s.f.used();
  CHECK_EQ(end_layer(s.f.m), 0);
  CHECK_EQ(s.f.used() - used, 18 * 19);
  int64_t wrong = 0;
  for (int64_t y = 0; y < side; y++)
    for (int64_t x = 0; x < side; x++) {
      int64_t sx = x - 3, sy = y + 2;
      bool inside = sx >= 0 && sy < side;
      float want = inside ? pattern(sx, sy) : 0.0f;
      const float* p = s.parent(x, y);
      if (check::bits(p[0]) != check::bits(want) || check::bits(p[1]) != check::bits(want * 0.5f) ||
          check::bits(p[3]) != check::bits(inside ? 1.0f : 0.0f))
        wrong++;
    }
  CHECK_EQ(wrong, 0);
}

// Half a pixel: at u = -0.5 the left corners are outside, so column 0 gets half of the plane's first
// column; column 1 the mean of columns 0 and 1.
void half_pixel_edge() {
  Scene s;
  s.open([](StagedRecord& r) { r.set(19, 3).set(12, 1).set(20, 0.5f).set(15, 1); });
  CHECK_EQ(end_layer(s.f.m), 0);
  CHECK_BITS(s.parent(0, 3)[0], pattern(0, 3) * 0.5f);
  CHECK_BITS(s.parent(0, 3)[3], 0.5f);
  CHECK_BITS(s.parent(1, 3)[0], pattern(0, 3) * 0.5f + pattern(1, 3) * 0.5f);
}

// Scale 2: destination pixel x samples u = x / 2 - 0.25, so a one-pixel dot at (2, 2) spreads over
// x, y = 3..6 with the weights 0.25, 0.75, 0.75, 0.25 per axis (products exact in float32).
void scale_two_filtered_dot() {
  Scene s;
  s.open([](StagedRecord& r) { r.set(19, 3).set(12, 2).set(15, 2); }, true);
  int64_t used = s.f.used();
  CHECK_EQ(end_layer(s.f.m), 0);
  CHECK_EQ(s.f.used() - used, side * side);  // (-2, -2, 42, 42) clamped to the frame
  const float weight[side] = {0, 0, 0, 0.25f, 0.75f, 0.75f, 0.25f};
  int64_t wrong = 0;
  for (int64_t y = 0; y < side; y++)
    for (int64_t x = 0; x < side; x++) {
      float want = weight[x] * weight[y];
      if (check::bits(s.parent(x, y)[3]) != check::bits(want) || check::bits(s.parent(x, y)[0]) != check::bits(want))
        wrong++;
    }
  CHECK_EQ(wrong, 0);
  CHECK_BITS(s.parent(4, 5)[3], 0.5625f);
  CHECK_BITS(s.parent(3, 4)[3], 0.1875f);
}

// A quarter turn (the float32 nearest pi/2, by the level-2 shorthand) about the frame centre (10, 10):
// destination (x, y) takes plane pixel (y, 19 - x), exactly, since the float32 cosine -4.37e-8 times
// at most 9.5 stays below half a unit in the last place of the centre (and about 8 it would not: just
// below 8 the unit halves).
void quarter_turn_permutes() {
  Scene s;
  s.open([](StagedRecord& r) { r.set(13, 1.57079637f).set(14, 10).set(15, 10); });
  CHECK_EQ(end_layer(s.f.m), 0);
  int64_t wrong = 0;
  for (int64_t y = 0; y < side; y++)
    for (int64_t x = 0; x < side; x++)
      if (check::bits(s.parent(x, y)[0]) != check::bits(pattern(y, side - 1 - x)) ||
          check::bits(s.parent(x, y)[3]) != check::bits(1.0f))
        wrong++;
  CHECK_EQ(wrong, 0);
}

// A singular matrix, and a projective map whose grown rect lies wholly behind the near plane, draw
// nothing, charge nothing for compositing and succeed; the plane is released.
void dropped_layers() {
  struct Case {
    const char* what;
    void (*child)(StagedRecord&);
  } cases[] = {
      {"singular affine", [](StagedRecord& r) { r.set(19, 3).set(12, 1).set(13, 2).set(14, 2).set(15, 4); }},
      {"singular projective", [](StagedRecord& r) { r.set(19, 5).set(12, 1).set(15, 1); }},
      {"behind the near plane", [](StagedRecord& r) { r.set(19, 5).set(12, 1).set(15, 1).set(10, -1); }},
  };
  for (const Case& c : cases) {
    Scene s;
    s.open(c.child);
    int64_t used = s.f.used();
    CHECK_EQ(end_layer(s.f.m), 0);
    CHECK_EQ(s.f.used(), used);
    CHECK_EQ(s.f.top(), side * side);
    CHECK_EQ(s.f.depth(), 1);
    bool empty = true;
    for (int64_t i = 0; i < side * side * 4; i++) empty = empty && s.parent(0, 0)[i] == 0.0f;
    CHECK(empty);
  }
}

// An additive transformed layer is read clamped to [0, 1], corner by corner.
void additive_clamped() {
  Scene s;
  s.open([](StagedRecord& r) { r.set(19, 3).set(12, 1).set(20, 1).set(15, 1).set(16, 1); }, false, 1.7f);
  CHECK_EQ(end_layer(s.f.m), 0);
  CHECK_BITS(s.parent(5, 5)[0], 1.0f);
  CHECK_BITS(s.parent(5, 5)[1], 0.85f);
  CHECK_BITS(s.parent(0, 5)[0], 0.0f);  // u = -1: outside
}

// The budget refuses the composite area: status 1, nothing drawn, the plane released.
void budget_refused() {
  Scene s;
  s.open([](StagedRecord& r) { r.set(19, 3).set(12, 2).set(15, 2); }, true);
  s.f.set_used(budget_cap - side * side + 1);
  CHECK_EQ(end_layer(s.f.m), 1);
  CHECK_EQ(s.f.top(), side * side);
  CHECK_BITS(s.parent(4, 4)[3], 0.0f);
}

// The per-pixel helpers: an offset or -1 outside the layer rect, zero reads for -1, and the bilinear
// blend of four corners.
void pixel_helpers() {
  Scene s;
  s.open([](StagedRecord& r) { r.set(19, 3).set(12, 1).set(15, 1).clip_rect(4, 4, 12, 12); });
  int64_t base = s.f.ls().layer_plane_base[2];
  CHECK_EQ(plane_pixel_offset_or_none(s.f.m, 2, 4, 4), 16 * base);
  CHECK_EQ(plane_pixel_offset_or_none(s.f.m, 2, 11, 11), 16 * (base + 63));
  CHECK_EQ(plane_pixel_offset_or_none(s.f.m, 2, 3, 4), -1);
  CHECK_EQ(plane_pixel_offset_or_none(s.f.m, 2, 12, 4), -1);
  CHECK_EQ(plane_pixel_offset_or_none(s.f.m, 2, 4, 12), -1);
  CHECK_BITS(plane_load_or_zero(s.f.m, -1, 0, 0).raw(), 0.0f);
  int64_t o = plane_pixel_offset_or_none(s.f.m, 2, 4, 4);
  CHECK_BITS(plane_load_or_zero(s.f.m, o, 0, 0).raw(), pattern(4, 4));
  int64_t o10 = plane_pixel_offset_or_none(s.f.m, 2, 5, 4);
  CHECK_BITS(plane_sample_bilinear(s.f.m, o, o10, -1, -1, 12, 0, 0.5f, 0.5f).raw(), 0.5f);
  CHECK_BITS(plane_sample_bilinear(s.f.m, o, o10, -1, -1, 0, 0, 1.0f, 0.0f).raw(), pattern(5, 4));
}

}  // namespace

int main() {
  identity_equals_plain();
  translation_shifts_exactly();
  half_pixel_edge();
  scale_two_filtered_dot();
  quarter_turn_permutes();
  dropped_layers();
  additive_clamped();
  budget_refused();
  pixel_helpers();
  return check::summary();
}
