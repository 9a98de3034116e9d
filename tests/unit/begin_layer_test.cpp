// Opening layers on a hosted memory: the clip's pixel alignment, elision and each condition that
// prevents it, the layer rect (clip, parent, own rect, bounds table of a whole-frame replay), empty
// layers, and the plane store and work budget at and past their limits.
#include <stdint.h>
#include <string.h>

#include "compose/begin_layer.h"
#include "tests/unit/layer_fixture.h"

namespace {

void pixel_alignment() {
  struct Case {
    float x0, y0, x1, y1;
    uint16_t left_feather;
    uint8_t left_offset;
    int64_t want;
  };
  const Case cases[] = {
      {-1000000.0f, -1000000.0f, 1000000.0f, 1000000.0f, 0, 0, 1},
      {-1000000.0f, -1000000.0f, 1000000.0f, 1000000.0f, 0x4400, 0, 1},  // the default ignores feathers
      {-1000000.0f, -1000000.0f, 1000000.0f, 999999.0f, 0x4400, 0, 0},   // any other rect does not
      {-1000000.0f, -1000000.0f, 1000000.0f, 999999.0f, 0, 0, 1},
      {10.0f, 0.0f, 20.0f, 20.0f, 0, 0, 1},
      {10.0f, 0.0f, 20.0f, 20.0f, 0x3C00, 0, 0},  // a feather of 1
      {10.0f, 0.0f, 20.0f, 20.0f, 0x8001, 0, 0},  // the smallest negative feather
      {10.0f, 0.0f, 20.0f, 20.0f, 0, 200, 1},     // edge offsets are not looked at
      {10.0004f, 0.0f, 20.0f, 20.0f, 0, 0, 1},
      {10.002f, 0.0f, 20.0f, 20.0f, 0, 0, 0},
      {-9.9995f, 0.0f, 20.0f, 20.0f, 0, 0, 1},    // |9.9995 - 10| < 0.001
      {0.0f, 0.0f, 20.0f, 19.5f, 0, 0, 0},        // half a pixel
      {0.0f, 0.9996f, 20.0f, 20.0f, 0, 0, 1},
      {0.0f, 0.0f, 20.0f, 20.0015f, 0, 0, 0},
  };
  for (const Case& c : cases) {
    LayerFixture f(8, 4);
    f.layer().clip_rect(c.x0, c.y0, c.x1, c.y1).feather(0, c.left_feather).byte(120, c.left_offset);
    int64_t got = clip_is_pixel_aligned(f.m);
    CHECK_EQ(got, c.want);
    if (got != c.want)
      fprintf(stderr, "    clip (%g, %g, %g, %g) feather 0x%x\n", c.x0, c.y0, c.x1, c.y1, c.left_feather);
  }
}

// A layer that is elided uses its parent's target and no plane; any single change below gives it a
// plane of its own over the same rect.
void elision_conditions() {
  struct Case {
    const char* what;
    int64_t level;
    int field;       // -1: none
    float value;
    uint32_t radii;  // clip radii word
    uint16_t feather;
    float clip_x0;
    bool elided;
  };
  const float none = -1000000.0f;
  const Case cases[] = {
      {"plain", 1, -1, 0, 0, 0, none, true},
      {"blur", 3, 18, 0.5f, 0, 0, none, false},
      {"own-rect mode", 1, 19, 1.0f, 0, 0, none, false},
      {"affine mode", 1, 19, 3.0f, 0, 0, none, false},
      {"rotation shorthand", 2, 13, 0.25f, 0, 0, none, false},
      {"field 13 below level 2 is no rotation", 1, 13, 0.25f, 0, 0, none, true},
      {"opacity just below 1", 1, 11, 0.99999994f, 0, 0, none, false},
      {"additive", 1, 16, 1.0f, 0, 0, none, false},
      {"packed radii word of four zero radii", 1, -1, 0, 0x60000000u, 0, none, false},
      {"float radii word", 1, -1, 0, 0x40000000u, 0, none, false},
      {"radial mask", 1, 7, 0.5f, 0, 0, none, false},
      {"aligned clip", 1, -1, 0, 0, 0, 2.0004f, true},
      {"unaligned clip", 1, -1, 0, 0, 0, 2.25f, false},
      {"feathered clip", 1, -1, 0, 0, 0x3800, 2.0f, false},
      {"feathered no-clip default", 1, -1, 0, 0, 0x3800, none, true},
  };
  for (const Case& c : cases) {
    LayerFixture f(8, 4, c.level);
    StagedRecord r = f.layer();
    if (c.field >= 0) r.set(c.field, c.value);
    if (c.field == 19 && c.value == 1.0f) r.set(2, 8.0f).set(3, 4.0f);  // an own rect over the frame
    r.set_bits(31, c.radii).feather(2, c.feather);
    if (c.clip_x0 != none) r.clip_rect(c.clip_x0, 0.0f, 7.0f, 3.0f);
    CHECK_EQ(f.open(64), 0);
    bool elided = f.ls().layer_target[1] == 0;
    CHECK_EQ(elided, c.elided);
    if (elided != c.elided) fprintf(stderr, "    case: %s\n", c.what);
    CHECK_EQ(f.depth(), 1);
    CHECK_EQ(f.ls().layer_open_offset[1], 64);
    // Every clip x0 of the table has the floor 2.
    Rect want = c.clip_x0 == none ? Rect{0, 0, 8, 4} : Rect{2, 0, 7, 3};
    CHECK(same_rect(f.rect(1), want));
    int64_t pixels = c.elided ? 0 : (want.x1 - want.x0) * (want.y1 - want.y0);
    if (!c.elided) {
      CHECK_EQ(f.ls().layer_target[1], 1);
      CHECK_EQ(f.ls().layer_plane_base[1], 0);
    }
    CHECK_EQ(f.top(), pixels);
    CHECK_EQ(f.used(), pixels);
  }
}

// The parent's target decides too: inside an additive plane no layer is elided, and a layer elided
// into a plane that is not additive draws into that plane.
void elision_inside_targets() {
  for (int64_t additive : {0, 1}) {
    LayerFixture f(8, 4);
    f.layer(0.5f).set(16, float(additive));
    CHECK_EQ(f.open(0), 0);
    CHECK_EQ(f.ls().layer_target[1], 1);
    f.layer();
    CHECK_EQ(f.open(128), 0);
    CHECK_EQ(f.ls().layer_target[2], additive ? 2 : 1);
    CHECK_EQ(f.top(), additive ? 64 : 32);
    // A grandchild of the elided child is elided into the same plane; inside the additive child's
    // own plane (not additive itself) elision is possible again.
    f.layer();
    CHECK_EQ(f.open(256), 0);
    CHECK_EQ(f.ls().layer_target[3], additive ? 2 : 1);
  }
}

void layer_rects() {
  struct Case {
    float clip[4];
    float own[4];  // own rect x, y, w, h; used when own[2] > 0 (mode 1)
    Rect want;
  };
  const Case cases[] = {
      {{2.5f, 1.5f, 6.5f, 3.5f}, {0, 0, 0, 0}, {2, 1, 7, 4}},
      {{-5.0f, -5.0f, 100.0f, 100.0f}, {0, 0, 0, 0}, {0, 0, 8, 4}},  // cut by the parent
      {{-1.5f, 0.25f, 6.0f, 2.0f}, {0, 0, 0, 0}, {0, 0, 6, 2}},
      {{0.0f, 0.0f, 3.0f, 4.0f}, {1.5f, 0.25f, 2.0f, 1.0f}, {1, 0, 3, 2}},   // ceil(3.5) cut by the clip
      {{-9.0f, -9.0f, 9.0f, 9.0f}, {1.5f, 0.25f, 2.0f, 1.0f}, {1, 0, 4, 2}},  // ceil(1.25) = 2
      {{-9.0f, -9.0f, 9.0f, 9.0f}, {6.0f, 2.0f, 5.0f, 5.0f}, {6, 2, 8, 4}},   // cut by the parent
  };
  for (const Case& c : cases) {
    LayerFixture f(8, 4);
    StagedRecord r = f.layer(0.5f);
    r.clip_rect(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
    if (c.own[2] > 0) r.set(19, 1.0f).set(0, c.own[0]).set(1, c.own[1]).set(2, c.own[2]).set(3, c.own[3]);
    CHECK_EQ(f.open(0), 0);
    CHECK(same_rect(f.rect(1), c.want));
    int64_t pixels = (c.want.x1 - c.want.x0) * (c.want.y1 - c.want.y0);
    CHECK_EQ(f.top(), pixels);
    CHECK_EQ(f.used(), pixels);
  }
}

// In a whole-frame replay the rect of a layer with a plane is entry offset / 128 of the layer bounds
// table, neither cut by the parent nor by the own rect; an elided layer keeps the rect from its clip.
void whole_frame_rect() {
  LayerFixture f(8, 4);
  owner<ReplayState>(f.m).whole_frame_replay = 1;
  const float entry[4] = {-4.0f, -2.0f, 12.0f, 9.0f};
  memcpy(store(f.m, layout::layer_bounds_table) + 16 * 3, entry, 16);
  f.layer(0.5f).set(19, 1.0f).set(2, 1.0f).set(3, 1.0f).clip_rect(1, 1, 2, 2);
  CHECK_EQ(f.open(3 * 128), 0);
  CHECK(same_rect(f.rect(1), Rect{-4, -2, 12, 9}));
  CHECK_EQ(f.top(), 16 * 11);

  LayerFixture g(8, 4);
  owner<ReplayState>(g.m).whole_frame_replay = 1;
  memcpy(store(g.m, layout::layer_bounds_table) + 16 * 3, entry, 16);
  g.layer().clip_rect(1, 1, 2, 2);
  CHECK_EQ(g.open(3 * 128), 0);
  CHECK(same_rect(g.rect(1), Rect{1, 1, 2, 2}));
  CHECK_EQ(g.ls().layer_target[1], 0);

  LayerFixture h(8, 4);
  owner<ReplayState>(h.m).whole_frame_replay = 1;
  const float bad[4] = {0.0f, 0.0f, 2.5f, 2.0f};
  memcpy(store(h.m, layout::layer_bounds_table), bad, 16);
  h.layer(0.5f);
  CHECK_TRAPS(h.open(0));
}

// Opacity 0, an empty parent or an empty rect: an own target, no plane, no charge, and y1 = y0.
void empty_layers() {
  {
    LayerFixture f(8, 4);
    f.layer(0.0f).clip_rect(1, 1, 5, 3);
    CHECK_EQ(f.open(0), 0);
    CHECK(same_rect(f.rect(1), Rect{1, 1, 5, 1}));
    CHECK_EQ(f.ls().layer_target[1], 1);
    CHECK_EQ(f.top(), 0);
    CHECK_EQ(f.used(), 0);
    // Children are empty as well: one that would be elided gets the empty parent's target and an
    // empty rect, one with its own target sees the empty parent.
    f.layer();
    CHECK_EQ(f.open(128), 0);
    CHECK_EQ(f.ls().layer_target[2], 1);
    Rect r2 = f.rect(2);
    CHECK(r2.y1 <= r2.y0);
    f.layer(0.5f).set(16, 1.0f);
    CHECK_EQ(f.open(256), 0);
    CHECK_EQ(f.ls().layer_target[3], 3);
    CHECK_EQ(f.ls().layer_rect_y1[3], f.ls().layer_rect_y0[3]);
    CHECK_EQ(f.top(), 0);
    CHECK_EQ(f.used(), 0);
  }
  {
    LayerFixture f(8, 4);
    f.layer(0.5f).clip_rect(5, 0, 3, 4);  // inverted: x1 < x0
    CHECK_EQ(f.open(0), 0);
    CHECK_EQ(f.ls().layer_rect_y1[1], f.ls().layer_rect_y0[1]);
    CHECK_EQ(f.top(), 0);
    CHECK_EQ(f.used(), 0);
  }
  {
    LayerFixture f(8, 4);
    f.layer(0.5f).clip_rect(10, 0, 20, 4);  // beside the frame
    CHECK_EQ(f.open(0), 0);
    CHECK_EQ(f.top(), 0);
  }
}

// A plane that fills the store exactly is taken; one more pixel fails the record. The budget is
// charged width * height after the store test; exactly reaching the cap is accepted.
void plane_store_and_budget_limits() {
  const int64_t pixels = 8 * 4;
  {
    LayerFixture f(8, 4);
    owner<PlaneState>(f.m).plane_store_top = plane_store_capacity_pixels - pixels;
    f.layer(0.5f);
    CHECK_EQ(f.open(0), 0);
    CHECK_EQ(f.top(), plane_store_capacity_pixels);
    CHECK_EQ(f.ls().layer_plane_base[1], plane_store_capacity_pixels - pixels);
  }
  {
    LayerFixture f(8, 4);
    owner<PlaneState>(f.m).plane_store_top = plane_store_capacity_pixels - pixels + 1;
    f.layer(0.5f);
    CHECK_EQ(f.open(0), 1);
    CHECK_EQ(f.top(), plane_store_capacity_pixels - pixels + 1);
    CHECK_EQ(f.used(), 0);
  }
  {
    LayerFixture f(8, 4);
    f.set_used(budget_cap - pixels);
    f.layer(0.5f);
    CHECK_EQ(f.open(0), 0);
    CHECK_EQ(f.used(), budget_cap);
    CHECK_EQ(f.top(), pixels);
  }
  {
    LayerFixture f(8, 4);
    f.set_used(budget_cap - pixels + 1);
    f.layer(0.5f);
    CHECK_EQ(f.open(0), 1);
    CHECK_EQ(f.used(), budget_cap - pixels + 1);
    CHECK_EQ(f.top(), 0);
  }
}

// A new plane is zeroed over exactly its pixels, whatever was left in the store.
void planes_are_zeroed() {
  LayerFixture f(4, 2);
  memset(plane_store_base(f.m), 0xFF, 16 * 12);
  f.layer(0.5f).clip_rect(0, 0, 4, 2);
  CHECK_EQ(f.open(0), 0);
  f.layer(0.5f).clip_rect(1, 0, 3, 1);
  CHECK_EQ(f.open(128), 0);
  const uint8_t* p = plane_store_base(f.m);
  bool zero = true;
  for (int i = 0; i < 16 * 10; i++) zero = zero && p[i] == 0;
  CHECK(zero);
  CHECK_EQ(p[16 * 10], 0xFF);
}

}  // namespace

int main() {
  pixel_alignment();
  elision_conditions();
  elision_inside_targets();
  layer_rects();
  whole_frame_rect();
  empty_layers();
  plane_store_and_budget_limits();
  planes_are_zeroed();
  return check::summary();
}
