// Closing layers on a hosted memory: end-layer at depth 0, elided and empty layers, compositing into
// ordinary and additive planes (an additive layer read clamped), the layer clip and the composite
// area, the work-budget charge at and past the cap, and the radial mask weight.
//
// Plane values are chosen so that every product and sum is exact in float32; the expected values
// follow from the blend: a plane that is not additive gets src + d * (1 - src alpha), an additive one
// src + d, with src = the closing layer's value (clamped to [0, 1] when it is additive) times the
// weight opacity * (clip coverage * mask weight).
#include <stdint.h>
#include <string.h>

#include "compose/end_layer.h"
#include "compose/layer_transform.h"
#include "tests/unit/layer_fixture.h"

namespace {

struct Px {
  float c[4];
};

void check_pixel(const float* got, const Px& want) {
  for (int i = 0; i < 4; i++) CHECK_BITS(got[i], want.c[i]);
}

void end_at_depth_zero() {
  LayerFixture f(4, 1);
  CHECK_EQ(end_layer(f.m), 1);
  CHECK_EQ(f.depth(), 0);
}

// Closing an elided or an empty layer draws nothing, charges nothing, reloads no record and leaves
// the plane-store top where it is.
void elided_and_empty() {
  for (float opacity : {1.0f, 0.0f}) {
    LayerFixture f(4, 1);
    f.layer(0.5f);
    CHECK_EQ(f.open(0), 0);
    f.layer(opacity);
    CHECK_EQ(f.open(128), 0);
    int64_t top = f.top(), used = f.used();
    StagedRecord marker(f.m);
    marker.set(0, 123.0f);
    CHECK_EQ(end_layer(f.m), 0);
    CHECK_EQ(f.depth(), 1);
    CHECK_EQ(f.top(), top);
    CHECK_EQ(f.used(), used);
    float field0;
    memcpy(&field0, staging(f.m), 4);
    CHECK_BITS(field0, 123.0f);
  }
}

// Parent (depth 1, 4 x 1 plane) and child (depth 2, same rect) with given values at x = 1; the child
// is closed and the parent's pixel compared. x = 0 of both is zero and stays zero in the parent.
void composite_into_planes() {
  struct Case {
    const char* what;
    int64_t parent_additive, child_additive;
    float opacity;
    Px parent, child, want;
  };
  const Case cases[] = {
      {"ordinary into ordinary", 0, 0, 0.5f, {{0.25f, 0.5f, 0, 0.5f}}, {{0.5f, 0.5f, 0.5f, 0.5f}},
       {{0.4375f, 0.625f, 0.25f, 0.625f}}},
      {"additive read clamped", 0, 1, 0.5f, {{0.25f, 0.5f, 0, 0.5f}}, {{1.7f, 0.25f, 0, 1.2f}},
       {{0.625f, 0.375f, 0, 0.75f}}},
      {"into an additive plane", 1, 0, 0.5f, {{0.25f, 0.5f, 0, 0.5f}}, {{0.5f, 0.5f, 0.5f, 0.5f}},
       {{0.5f, 0.75f, 0.25f, 0.75f}}},
      {"additive into additive may exceed 1", 1, 1, 1.0f, {{0.25f, 0.5f, 0, 0.5f}}, {{1.7f, 0.25f, 0, 1.2f}},
       {{1.25f, 0.75f, 0, 1.5f}}},
      {"an ordinary layer is not clamped", 0, 0, 1.0f, {{0, 0, 0, 0}}, {{1.5f, 0, 0, 0.5f}}, {{1.5f, 0, 0, 0.5f}}},
      {"alpha 0 draws nothing", 0, 0, 1.0f, {{0.25f, 0.5f, 0, 0.5f}}, {{0.5f, 0, 0, 0}}, {{0.25f, 0.5f, 0, 0.5f}}},
  };
  for (const Case& c : cases) {
    LayerFixture f(4, 1);
    f.layer(0.5f).set(16, float(c.parent_additive));
    CHECK_EQ(f.open(0), 0);
    StagedRecord child = f.layer(c.opacity);
    child.set(16, float(c.child_additive));
    // Opacity 1 and not additive would be elided: own-rect mode over the whole frame keeps a plane.
    if (c.opacity == 1.0f && !c.child_additive) child.set(19, 1.0f).set(2, 4.0f).set(3, 1.0f);
    CHECK_EQ(f.open(128), 0);
    CHECK_EQ(f.ls().layer_target[2], 2);
    f.set_plane_pixel(1, 1, 0, c.parent.c[0], c.parent.c[1], c.parent.c[2], c.parent.c[3]);
    f.set_plane_pixel(2, 1, 0, c.child.c[0], c.child.c[1], c.child.c[2], c.child.c[3]);
    int64_t used = f.used();
    CHECK_EQ(end_layer(f.m), 0);
    check_pixel(f.plane_pixel(1, 1, 0), c.want);
    check_pixel(f.plane_pixel(1, 0, 0), Px{{0, 0, 0, 0}});
    CHECK_EQ(f.depth(), 1);
    CHECK_EQ(f.top(), 4);         // the child's plane is released
    CHECK_EQ(f.used(), used + 4);  // the composite area, once
  }
}

// The layer clip weights the destination pixel centres: clip x0 = 1.25 gives the layer the rect from
// x = 1 and column 1 the coverage (1.5 - 1.25) + 0.5 = 0.75.
void layer_clip_weights() {
  LayerFixture f(4, 1);
  f.layer(0.5f);
  CHECK_EQ(f.open(0), 0);
  f.layer(1.0f).clip_rect(1.25f, 0, 4, 1);
  CHECK_EQ(f.open(128), 0);
  CHECK(same_rect(f.rect(2), Rect{1, 0, 4, 1}));
  for (int x = 1; x < 4; x++) f.set_plane_pixel(2, x, 0, 1, 1, 1, 1);
  CHECK_EQ(end_layer(f.m), 0);
  check_pixel(f.plane_pixel(1, 0, 0), Px{{0, 0, 0, 0}});
  check_pixel(f.plane_pixel(1, 1, 0), Px{{0.75f, 0.75f, 0.75f, 0.75f}});
  check_pixel(f.plane_pixel(1, 2, 0), Px{{1, 1, 1, 1}});
  check_pixel(f.plane_pixel(1, 3, 0), Px{{1, 1, 1, 1}});
}

// A layer rect reaching beyond its parent's (in a whole-frame replay the rect comes from the bounds
// table) is composited, and charged, over the intersection only.
void composite_area_is_cut_by_the_parent() {
  LayerFixture f(4, 1);
  f.layer(0.5f).clip_rect(1, 0, 3, 1);
  CHECK_EQ(f.open(0), 0);
  owner<ReplayState>(f.m).whole_frame_replay = 1;
  const float entry[4] = {0, 0, 4, 1};
  memcpy(store(f.m, layout::layer_bounds_table) + 16, entry, 16);
  f.layer(0.5f);
  CHECK_EQ(f.open(128), 0);
  CHECK(same_rect(f.rect(2), Rect{0, 0, 4, 1}));
  for (int x = 0; x < 4; x++) f.set_plane_pixel(2, x, 0, 1, 1, 1, 1);
  // The parent's plane holds pixels 0 and 1; a marker just above the child's plane must survive.
  float* after = reinterpret_cast<float*>(plane_store_base(f.m) + 16 * 6);
  after[0] = 7.0f;
  int64_t used = f.used();
  CHECK_EQ(end_layer(f.m), 0);
  CHECK_EQ(f.used(), used + 2);
  check_pixel(f.plane_pixel(1, 1, 0), Px{{0.5f, 0.5f, 0.5f, 0.5f}});
  check_pixel(f.plane_pixel(1, 2, 0), Px{{0.5f, 0.5f, 0.5f, 0.5f}});
  CHECK_BITS(after[0], 7.0f);
}

// The composite charge is width * height of the area, made before any pixel is drawn; a total exactly
// at the cap is accepted. A refusal still closes the layer and releases its plane.
void composite_budget() {
  for (int64_t over : {0, 1}) {
    LayerFixture f(4, 2);
    f.layer(0.5f).clip_rect(0, 0, 3, 2);
    CHECK_EQ(f.open(0), 0);
    for (int x = 0; x < 3; x++) f.set_plane_pixel(1, x, 1, 1, 1, 1, 1);
    f.set_used(budget_cap - 6 + over);
    CHECK_EQ(end_layer(f.m), over);
    CHECK_EQ(f.used(), over ? budget_cap - 5 : budget_cap);
    CHECK_EQ(f.depth(), 0);
    CHECK_EQ(f.top(), 0);
    const uint8_t* fb = store(f.m, layout::framebuffer);
    // Row 1, x = 0: 0.5 white over nothing; alpha round(127.5) = 128, sRGB of 0.5 is 188.
    CHECK_EQ(fb[16 + 3], over ? 0 : 128);
    CHECK_EQ(fb[16 + 0], over ? 0 : 188);
  }
}

// A blurred layer whose blur is refused (the work budget is used up): the record fails, and the plane
// is released all the same.
void blurred_layer_fails_cleanly() {
  LayerFixture f(4, 1, 3);
  f.layer(1.0f).set(18, 0.5f);
  CHECK_EQ(f.open(0), 0);
  CHECK_EQ(f.top(), 4);
  f.set_used(budget_cap);
  CHECK_EQ(end_layer(f.m), 1);
  CHECK_EQ(f.depth(), 0);
  CHECK_EQ(f.top(), 0);
}

void radial_mask() {
  struct Case {
    float cx, cy, inner, outer, mode, px, py, want;
  };
  const Case cases[] = {
      {50, 50, 10, 20, 0, 50, 50, 0.0f},     // the centre
      {50, 50, 10, 20, 0, 60, 50, 0.0f},     // distance 10
      {50, 50, 10, 20, 0, 50, 65, 0.5f},     // 15
      {50, 50, 10, 20, 0, 62, 50, 0.5f - 0.3f},  // (12 - 15) / 10 + 0.5, with -3 / 10 rounded first
      {50, 50, 10, 20, 0, 38, 34, 1.0f},     // 20 (a 12-16-20 triangle)
      {50, 50, 10, 20, 0, 80, 50, 1.0f},     // beyond
      {50, 50, 20, 20, 0, 69.5f, 50, 0.0f},  // a ramp of one pixel: 19.5
      {50, 50, 20, 20, 0, 70, 50, 0.5f},
      {50, 50, 20, 20, 0, 70.5f, 50, 1.0f},
      {50, 50, 20, 20, 0, 70.25f, 50, 0.75f},
      {50, 50, 0, 0, 0, 50, 50, 1.0f},       // outer radius 0: no mask
      {50, 50, 10, 20, 1, 50, 50, 1.0f},     // own-rect mode: never masked
  };
  for (const Case& c : cases) {
    LayerFixture f(4, 1);
    f.layer().set(4, c.cx).set(5, c.cy).set(6, c.inner).set(7, c.outer).set(19, c.mode);
    CHECK_BITS(radial_mask_weight(f.m, c.px, c.py).raw(), c.want);
  }
  // The rotation shorthand (field 19 = 0, field 13 != 0) keeps the mask.
  LayerFixture f(4, 1, 2);
  f.layer().set(4, 50).set(5, 50).set(6, 10).set(7, 20).set(13, 0.5f);
  CHECK_BITS(radial_mask_weight(f.m, 50.0f, 65.0f).raw(), 0.5f);
}

// One destination pixel through composite_layer_pixel: the same weight and blend as the walk; in a
// transformed mode (a rotation by 0, set up) the pixel is sampled through the transform instead.
void single_pixel() {
  LayerFixture f(4, 1, 2);
  f.layer(0.5f);
  CHECK_EQ(f.open(0), 0);
  f.layer(0.5f).clip_rect(0, 0, 2, 1);
  CHECK_EQ(f.open(128), 0);
  f.set_plane_pixel(2, 1, 0, 0.5f, 0.5f, 0.5f, 0.5f);
  f.set_plane_pixel(1, 1, 0, 0.25f, 0.5f, 0, 0.5f);
  f.ls().layer_depth = 1;
  CHECK_EQ(composite_layer_pixel(f.m, 2, 0, 1, 0), 0);
  check_pixel(f.plane_pixel(1, 1, 0), Px{{0.4375f, 0.625f, 0.25f, 0.625f}});
  f.set_plane_pixel(1, 1, 0, 0.25f, 0.5f, 0, 0.5f);
  CHECK_EQ(setup_layer_transform(f.m, 2), 1);
  CHECK_EQ(composite_layer_pixel(f.m, 2, 2, 1, 0), 0);
  check_pixel(f.plane_pixel(1, 1, 0), Px{{0.4375f, 0.625f, 0.25f, 0.625f}});
  CHECK_EQ(composite_layer_pixel(f.m, 2, 2, 3, 0), 0);  // outside the clip: weight 0
}

}  // namespace

int main() {
  end_at_depth_zero();
  elided_and_empty();
  composite_into_planes();
  layer_clip_weights();
  composite_area_is_cut_by_the_parent();
  composite_budget();
  blurred_layer_fails_cleanly();
  radial_mask();
  single_pixel();
  return check::summary();
}
