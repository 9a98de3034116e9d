// Layer transforms: the rotation, affine and projective maps of a begin-layer record, their inverses
// and singularity test, the inverse mapping of a destination point into layer space and the bounding
// box of a rect mapped forward (layer space to parent) or backward.
//
// The matrices, their inversion, the singularity test and the projective mapping are evaluated in
// double; the rotation maps and bounds points in float32 with its float32 sine and cosine, and the
// affine bounding boxes use the matrix entries rounded to float32. Every step is one rounded operation
// in the order written.
#pragma once
#include <stdint.h>
#include "support/mem.h"
#include "support/numeric.h"
#include "support/record_field.h"

// The transform of the last begin-layer record set up by setup_layer_transform: the forward matrix
// (entries 0..8, rows (f12, f13, f20), (f14, f15, f21), (f8, f9, f10)) and its inverse (entries
// 9..17; mode 3 writes 9..14), the affine determinant, and the rotation's sine and cosine.
struct LayerTransform {
  F64 layer_matrix[18];
  F64 layer_affine_det;
  F32 layer_rotation_sin;
  F32 layer_rotation_cos;
};

// The layer-space point written by the last successful map_pixel_to_layer.
struct MappedPoint {
  F32 mapped_point_x;
  F32 mapped_point_y;
};

// Minimum and maximum of the points added since transformed_rect_bbox reset it.
struct ScratchBox {
  F32 scratch_box_x0;
  F32 scratch_box_y0;
  F32 scratch_box_x1;
  F32 scratch_box_y1;
};

struct TransformState {
  static constexpr uint64_t slot = layout::transform_state;
  static constexpr uint64_t slot_bytes = layout::transform_state_bytes;

  LayerTransform transform;
  MappedPoint mapped;
  ScratchBox box;
};

inline LayerTransform& layer_transform(Mem m) { return owner<TransformState>(m).transform; }
inline MappedPoint& mapped_point(Mem m) { return owner<TransformState>(m).mapped; }
inline ScratchBox& scratch_box(Mem m) { return owner<TransformState>(m).box; }

// -x when x < 0, else x (so -0.0 stays -0.0).
inline F64 f64_abs(F64 x) { return x < F64(0.0) ? -x : x; }

// 1 when det or scale is not finite, or |det| <= 1e-12 * max(scale, 1); else 0.
int64_t matrix_is_singular(F64 det, F64 scale);

// Inverts x' = a x + b y + c, y' = d x + e y + f into entries 9..14 and stores the determinant.
// 1 ok, 0 singular (nothing stored) or an inverse entry that overflows float32 (entries stored).
int64_t invert_affine_2x3(Mem m, F64 a, F64 b, F64 c, F64 d, F64 e, F64 f);

// Inverts the row-major 3 x 3 matrix (a..i) into entries 9..17. 1 ok, 0 singular or non-finite.
int64_t invert_matrix_3x3(Mem m, F64 a, F64 b, F64 c, F64 d, F64 e, F64 f, F64 g, F64 h, F64 i);

// Sets the transform up from the current begin-layer record for `mode`: 1 ok, 0 singular or
// unrepresentable. Modes other than 2, 3 and 5 set nothing and return 1.
int64_t setup_layer_transform(Mem m, int64_t mode);

// ((entry i * x) + (entry i+1 * y)) + entry i+2; i + 2 must lie below 18.
F64 matrix_row_apply(Mem m, int64_t i, F64 x, F64 y);

// Maps the frame point (x, y) back into layer space (MappedPoint): 1 mapped, 0 no image (mode 5: the
// point comes from behind the near plane or maps to a non-finite position).
int64_t map_pixel_to_layer(Mem m, int64_t mode, F32 x, F32 y);

int64_t bbox_add_point(Mem m, F32 x, F32 y);
// Adds the corner (x, y) rotated (mode 2) or mapped by the affine matrix (mode 3), forward or inverse.
int64_t bbox_add_mapped_point(Mem m, int64_t mode, int64_t inverse, F32 x, F32 y);
// v clamped to [-1e7, 1e7] and rounded to float32 (a NaN stays NaN).
F32 clamp_pm_1e7_to_f32(F64 v);
// The projection of (x, y) through the matrix at `base` (0 forward, 9 inverse), w raised to 1e-6:
// 1 added, 0 not finite.
int64_t bbox_add_projected_point(Mem m, int64_t base, F64 x, F64 y);
// The end point of the edge and, where it crosses w = 1e-6, the crossing point: 1, or 0 not finite.
int64_t bbox_add_projected_edge(Mem m, int64_t base, F64 x0, F64 y0, F64 x1, F64 y1);

// The bounding box of the rect (x0, y0, x1, y1) mapped forward (inverse 0) or backward by the
// transform of `mode` into the ScratchBox: 1 box, 0 no box (mode 5: a corner not finite, or no point in
// front of the near plane). Other modes copy the rect.
int64_t transformed_rect_bbox(Mem m, int64_t mode, int64_t inverse, F32 x0, F32 y0, F32 x1, F32 y1);

// Inverse maps resolved once per layer, for the compositing loops. Each map(x, y, out) computes what
// map_pixel_to_layer computes for its mode (the same operations in the same order), with the fields
// and entries it reads taken once.
struct RotationInverseMap {
  F32 cx, cy, sin, cos;  // fields 14, 15 and the rotation's sine and cosine
  bool map(F32 x, F32 y, MappedPoint& out) const {
    F32 dx = x - cx;
    F32 dy = y - cy;
    out.mapped_point_x = (cx + (cos * dx)) + (sin * dy);
    out.mapped_point_y = (cy + (cos * dy)) - (sin * dx);
    return true;
  }
};

struct AffineInverseMap {
  F64 e0, e1, e2, e3, e4, e5, det;  // forward entries 0..5 and the determinant
  bool map(F32 x, F32 y, MappedPoint& out) const {
    F64 dx = f64_from_f32(x) - e2;
    F64 dy = f64_from_f32(y) - e5;
    out.mapped_point_x = f32_from_f64(((e4 * dx) - (e1 * dy)) / det);
    out.mapped_point_y = f32_from_f64((((-e3) * dx) + (e0 * dy)) / det);
    return true;
  }
};


// Below this w a projective point lies behind the near plane (1e-6 as the quotient 1.0 / 1e6).
inline F64 near_plane_w() { return F64(1.0) / F64(1e6); }

struct ProjectiveInverseMap {
  F64 i[9];  // inverse entries 9..17
  F64 near_w;
  bool map(F32 x, F32 y, MappedPoint& out) const {
    F64 X = f64_from_f32(x), Y = f64_from_f32(y);
    F64 w = ((i[6] * X) + (i[7] * Y)) + i[8];
    if (!is_finite_f64(w) || w <= near_w) return false;
    out.mapped_point_x = f32_from_f64((((i[0] * X) + (i[1] * Y)) + i[2]) / w);
    out.mapped_point_y = f32_from_f64((((i[3] * X) + (i[4] * Y)) + i[5]) / w);
    return is_finite_f32(out.mapped_point_x) && is_finite_f32(out.mapped_point_y);
  }
};

// The resolved maps of the set-up transform (the begin-layer record current).
RotationInverseMap rotation_inverse_map(Mem m);
AffineInverseMap affine_inverse_map(Mem m);
ProjectiveInverseMap projective_inverse_map(Mem m);
