// Layer transforms on a hosted memory: the singularity test, the affine and projective inverses with
// their failure cases, point mapping in every mode, the near plane, the coordinate clamp and the
// transformed bounds of rects, with the values worked out by hand from the transform formulas.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "compose/layer_transform.h"
#include "stream/state/stream_state.h"
#include "tests/hosted/hosted.h"
#include "tests/unit/check.h"
#include "tests/unit/record_fixture.h"

namespace {

LayerTransform& lt(Mem m) { return layer_transform(m); }

float f(F32 v) { return v.raw(); }
double d(F64 v) { return v.raw(); }

// transformed_rect_bbox with plain float corners.
int64_t bbox(Mem m, int64_t mode, int64_t inverse, float x0, float y0, float x1, float y1) {
  return transformed_rect_bbox(m, mode, inverse, x0, y0, x1, y1);
}

bool near_rel(double got, double want, double rel) { return fabs(got - want) <= rel * fabs(want); }

void check_box(Mem m, float x0, float y0, float x1, float y1) {
  const ScratchBox& b = scratch_box(m);
  CHECK_BITS(f(b.scratch_box_x0), x0);
  CHECK_BITS(f(b.scratch_box_y0), y0);
  CHECK_BITS(f(b.scratch_box_x1), x1);
  CHECK_BITS(f(b.scratch_box_y1), y1);
}

void check_mapped(Mem m, float x, float y) {
  CHECK_BITS(f(mapped_point(m).mapped_point_x), x);
  CHECK_BITS(f(mapped_point(m).mapped_point_y), y);
}

// A begin-layer record with the affine rows (a, b, c), (d, e, g) in fields 12, 13, 20 and 14, 15, 21.
StagedRecord affine_record(Mem m, float a, float b, float c, float dd, float e, float g) {
  StagedRecord r(m);
  r.set(17, 8).set(19, 3).set(12, a).set(13, b).set(20, c).set(14, dd).set(15, e).set(21, g);
  return r;
}

void singularity_test() {
  const double inf = INFINITY;
  struct Case {
    double det, scale;
    int64_t want;
  } cases[] = {
      {0.0, 1.0, 1},
      {1e-12, 1.0, 1},               // at the threshold: singular
      {1.0000001e-12, 1.0, 0},       // just above it
      {1e-12, 0.25, 1},              // a scale below 1 counts as 1
      {3.9e-12, 4.0, 1},             // 1e-12 * 4
      {4.1e-12, 4.0, 0},
      {-2e-12, 1.0, 0},              // the magnitude counts
      {inf, 1.0, 1},
      {1.0, inf, 1},
      {NAN, 1.0, 1},
      {1.0, NAN, 1},
  };
  for (const Case& c : cases) CHECK_EQ(matrix_is_singular(F64(c.det), F64(c.scale)), c.want);
  CHECK_BITS(d(f64_abs(F64(-0.0))), -0.0);
  CHECK_BITS(d(f64_abs(F64(-2.5))), 2.5);
}

// Fields 12, 13, 20 = 2, 0, 5 and 14, 15, 21 = 0, 2, -3.
void affine_example() {
  Mem m = hosted::fresh_memory();
  affine_record(m, 2, 0, 5, 0, 2, -3);
  CHECK_EQ(setup_layer_transform(m, 3), 1);
  CHECK_BITS(d(lt(m).layer_affine_det), 4.0);
  const double want[6] = {0.5, -0.0, -2.5, -0.0, 0.5, 1.5};
  for (int i = 0; i < 6; i++) CHECK_BITS(d(lt(m).layer_matrix[9 + i]), want[i]);
  CHECK_EQ(map_pixel_to_layer(m, 3, 5.5f, 1.5f), 1);
  check_mapped(m, 0.25f, 2.25f);
  CHECK_EQ(bbox(m, 3, 0, 0, 0, 10, 10), 1);
  check_box(m, 5, -3, 25, 17);
  // Backward, the forward box comes back to the rect.
  CHECK_EQ(bbox(m, 3, 1, 5, -3, 25, 17), 1);
  check_box(m, 0, 0, 10, 10);
}

void affine_singular_and_unrepresentable() {
  Mem m = hosted::fresh_memory();
  affine_record(m, 1, 2, 0, 2, 4, 0);  // determinant 0
  CHECK_EQ(setup_layer_transform(m, 3), 0);
  affine_record(m, 1e-6f, 0, 0, 0, 1e-6f, 0);  // about 9.99999995e-13, not above 1e-12
  CHECK_EQ(setup_layer_transform(m, 3), 0);
  affine_record(m, 2e-6f, 0, 0, 0, 1e-6f, 0);
  CHECK_EQ(setup_layer_transform(m, 3), 1);
  CHECK(near_rel(d(lt(m).layer_matrix[9]), 500000.0, 1e-6));
  CHECK(near_rel(d(lt(m).layer_matrix[13]), 1000000.0, 1e-6));
  // An inverse offset beyond the float32 range (the matrix itself is fine).
  CHECK_EQ(invert_affine_2x3(m, F64(1.0), F64(0.0), F64(1e300), F64(0.0), F64(1.0), F64(0.0)), 0);
  CHECK_EQ(invert_affine_2x3(m, F64(1.0), F64(0.0), F64(3e38), F64(0.0), F64(1.0), F64(0.0)), 1);
}

// Rotation by the float32 nearest pi/2 about (10, 10).
void rotation_example() {
  Mem m = hosted::fresh_memory();
  owner<StreamState>(m).feature_level_2 = 1;
  StagedRecord r(m);
  r.set(17, 8).set(13, 1.57079637f).set(14, 10).set(15, 10);
  CHECK_EQ(setup_layer_transform(m, 2), 1);
  CHECK_BITS(f(lt(m).layer_rotation_sin), 1.0f);
  CHECK_BITS(f(lt(m).layer_rotation_cos), -4.37113883e-08f);
  CHECK_EQ(map_pixel_to_layer(m, 2, 10.5f, 0.5f), 1);
  check_mapped(m, 0.5f, 9.5f);
  CHECK_EQ(bbox(m, 2, 0, -1, -1, 21, 21), 1);
  check_box(m, -1.00000095f, -1.00000048f, 21, 21);
  // The inverse box turns the other way: the corner (21, -1) goes to (-1, ...) and back.
  CHECK_EQ(bbox(m, 2, 1, 0, 0, 20, 20), 1);
  const ScratchBox& b = scratch_box(m);
  CHECK(fabsf(f(b.scratch_box_x0)) < 1e-5f && fabsf(f(b.scratch_box_y0)) < 1e-5f);
  CHECK(fabsf(f(b.scratch_box_x1) - 20) < 1e-5f && fabsf(f(b.scratch_box_y1) - 20) < 1e-5f);
}

void projective_examples() {
  Mem m = hosted::fresh_memory();
  StagedRecord r = affine_record(m, 1, 0, 0, 0, 1, 0);
  r.set(19, 5).set(8, 0).set(9, 0).set(10, 0);
  CHECK_EQ(setup_layer_transform(m, 5), 0);  // third row zero
  r.set(10, 1);
  CHECK_EQ(setup_layer_transform(m, 5), 1);
  CHECK_EQ(map_pixel_to_layer(m, 5, 3.25f, -7.5f), 1);
  check_mapped(m, 3.25f, -7.5f);

  // Rows (1, 0, 0), (0, 1, 0), (0.01, 0, 1).
  r.set(8, 0.01f);
  CHECK_EQ(setup_layer_transform(m, 5), 1);
  CHECK_EQ(bbox(m, 5, 0, -200, 0, 100, 100), 1);
  check_box(m, -1e7f, 0, 50, 1e7f);
  CHECK_EQ(bbox(m, 5, 0, -300, 0, -200, 100), 0);  // wholly behind the near plane
  CHECK_EQ(map_pixel_to_layer(m, 5, 50.5f, 50.5f), 1);
  CHECK(near_rel(f(mapped_point(m).mapped_point_x), 102.020203, 1e-7));
  CHECK(near_rel(f(mapped_point(m).mapped_point_y), 102.020203, 1e-7));
  CHECK_EQ(bbox(m, 5, 0, -200, 0, INFINITY, 100), 0);
  CHECK_EQ(bbox(m, 5, 0, NAN, 0, 1, 1), 0);

  // A non-finite inverse entry: row (1, 1e200, 0) with (0, 1, 1e200) has determinant 1.
  CHECK_EQ(invert_matrix_3x3(m, F64(1.0), F64(1e200), F64(0.0), F64(0.0), F64(1.0), F64(1e200), F64(0.0),
                             F64(0.0), F64(1.0)),
           0);
}

// The near plane: a destination point whose inverse w is exactly 1e-6 is not mapped, one just above
// is; a bound point with w below 1e-6 is divided by 1e-6.
void near_plane() {
  Mem m = hosted::fresh_memory();
  StagedRecord r(m);
  r.set(17, 8).set(19, 5);
  LayerTransform& t = lt(m);
  const double near_w = 1.0 / 1e6;
  for (int i = 0; i < 18; i++) t.layer_matrix[i] = F64(0.0);
  t.layer_matrix[9] = F64(1.0);
  t.layer_matrix[13] = F64(1.0);
  t.layer_matrix[17] = F64(near_w);
  mapped_point(m) = MappedPoint{7.0f, 7.0f};
  CHECK_EQ(map_pixel_to_layer(m, 5, 1.0f, 2.0f), 0);
  check_mapped(m, 7.0f, 7.0f);  // unchanged
  t.layer_matrix[17] = F64(nextafter(near_w, 1.0));
  CHECK_EQ(map_pixel_to_layer(m, 5, 1.0f, 2.0f), 1);
  // The double quotient, rounded once to float32.
  CHECK_BITS(f(mapped_point(m).mapped_point_x), float(1.0 / nextafter(near_w, 1.0)));
  // Mapped coordinates beyond float32: no image.
  t.layer_matrix[11] = F64(1e300);
  CHECK_EQ(map_pixel_to_layer(m, 5, 1.0f, 2.0f), 0);

  // Forward bound point with w = 1e-7: divided by 1e-6.
  t.layer_matrix[0] = F64(1.0);
  t.layer_matrix[4] = F64(1.0);
  t.layer_matrix[8] = F64(1e-7);
  scratch_box(m) = ScratchBox{INFINITY, INFINITY, -INFINITY, -INFINITY};
  CHECK_EQ(bbox_add_projected_point(m, 0, F64(1.0), F64(2.0)), 1);
  check_box(m, 1e6f, 2e6f, 1e6f, 2e6f);
  CHECK_EQ(bbox_add_projected_point(m, 0, F64(100.0), F64(-200.0)), 1);  // 1e8, -2e8: clamped
  check_box(m, 1e6f, -1e7f, 1e7f, 2e6f);
}

void coordinate_clamp() {
  struct Case {
    double v;
    float want;
  } cases[] = {{-2e7, -1e7f}, {2e7, 1e7f}, {1e7 + 0.5, 1e7f}, {-1e7, -1e7f}, {3.3, 3.3f}, {-0.0, -0.0f}};
  for (const Case& c : cases) CHECK_BITS(f(clamp_pm_1e7_to_f32(F64(c.v))), c.want);
  CHECK(clamp_pm_1e7_to_f32(F64(double(NAN))).is_nan());
}

// Modes 0 and 1 copy the rect and map points to themselves; set-up sets nothing for them.
void untransformed_modes() {
  Mem m = hosted::fresh_memory();
  StagedRecord r(m);
  r.set(17, 8).set(19, 1).set(12, 7);
  for (int64_t mode : {0, 1}) {
    CHECK_EQ(setup_layer_transform(m, mode), 1);
    CHECK_BITS(d(lt(m).layer_matrix[0]), 0.0);
    CHECK_EQ(bbox(m, mode, 0, 1.5f, -2, 3, 4), 1);
    check_box(m, 1.5f, -2, 3, 4);
    CHECK_EQ(map_pixel_to_layer(m, mode, 9.5f, 8.5f), 1);
    check_mapped(m, 9.5f, 8.5f);
  }
}

// A row index whose last entry would pass entry 17 traps.
void row_index() {
  Mem m = hosted::fresh_memory();
  CHECK_NO_TRAP(matrix_row_apply(m, 15, F64(1.0), F64(1.0)));
  CHECK_TRAPS(matrix_row_apply(m, 16, F64(1.0), F64(1.0)));
  CHECK_TRAPS(matrix_row_apply(m, -1, F64(1.0), F64(1.0)));
}

}  // namespace

int main() {
  singularity_test();
  affine_example();
  affine_singular_and_unrepresentable();
  rotation_example();
  projective_examples();
  near_plane();
  coordinate_clamp();
  untransformed_modes();
  row_index();
  return check::summary();
}
