/*
 * Turns the current begin-layer record into a rotation, affine or projective map, then uses it to
 * take frame points back into layer space and rects to their bounding boxes. For modes 2, 3 and 5
 * setup_layer_transform must succeed first, because the mapping functions read the matrix,
 * determinant, sine and cosine it leaves in TransformState. Mode 2 also reads fields 14 and 15
 * again at mapping time, so the same record must still be current. Bounding boxes grow point by
 * point in one shared ScratchBox, which the next transformed_rect_bbox call overwrites.
 */
#include "compose/layer_transform.h"

#include "support/sin_cos.h"

namespace {

F64 wide_field(Mem m, int64_t k) { return f64_from_f32(record_field(m, k)); }

F64& entry(Mem m, int64_t i) { return layer_transform(m).layer_matrix[checked_index(I64(i), I64(18))]; }

F32 positive_infinity() { return F32::from_bits(0x7F800000u); }

constexpr double coordinate_clamp = 1e7;

}  // namespace

int64_t matrix_is_singular(F64 det, F64 scale) {
  // A NaN has to be caught here: it would make the comparison below false and pass as invertible.
  if (!is_finite_f64(det) || !is_finite_f64(scale)) return 1;
  // The floor of 1 makes the limit absolute for small matrices: a uniform scale of 1e-7 has
  // determinant 1e-14, under the 1e-12 limit, and counts as singular.
  F64 s = scale < F64(1.0) ? F64(1.0) : scale;
  return f64_abs(det) <= (F64(1.0) / F64(1e12)) * s ? 1 : 0;
}

int64_t invert_affine_2x3(Mem m, F64 a, F64 b, F64 c, F64 d, F64 e, F64 f) {
  F64 det = (a * e) - (b * d);
  F64 scale = (((a * a) + (b * b)) + (d * d)) + (e * e);
  if (matrix_is_singular(det, scale)) return 0;
  // Mode 3 point mapping divides by this determinant and does not use the inverse entries, so it
  // is kept as well.
  layer_transform(m).layer_affine_det = det;
  F64 rcp = F64(1.0) / det;
  F64 p = e * rcp;
  F64 q = (-b) * rcp;
  F64 r = (-d) * rcp;
  F64 s = a * rcp;
  entry(m, 9) = p;
  entry(m, 10) = q;
  // The inverse translation is the forward one sent through the inverted 2 x 2 part and negated.
  // For x' = 2x + 10, y' = 4y + 8 the determinant is 8, p = 0.5 and s = 0.25, so entries 11 and 14
  // become -5 and -2.
  entry(m, 11) = -((p * c) + (q * f));
  entry(m, 12) = r;
  entry(m, 13) = s;
  entry(m, 14) = -((r * c) + (s * f));
  // The range tested is float32, although the entries are double, because bbox_add_mapped_point
  // rounds them to float32.
  for (int64_t i = 9; i <= 14; i++)
    if (!is_finite_f32(f32_from_f64(entry(m, i)))) return 0;
  return 1;
}

int64_t invert_matrix_3x3(Mem m, F64 a, F64 b, F64 c, F64 d, F64 e, F64 f, F64 g, F64 h, F64 i) {
  F64 c00 = (e * i) - (f * h);
  F64 c01 = (f * g) - (d * i);
  F64 c02 = (d * h) - (e * g);
  F64 t0 = a * c00;
  F64 t1 = b * c01;
  F64 t2 = c * c02;
  F64 det = (t0 + t1) + t2;
  // Summing the magnitudes of the same three terms makes the singularity test relative to how far
  // they cancel in det.
  F64 scale = (f64_abs(t0) + f64_abs(t1)) + f64_abs(t2);
  if (matrix_is_singular(det, scale)) return 0;
  F64 rcp = F64(1.0) / det;
  entry(m, 9) = c00 * rcp;
  entry(m, 10) = ((c * h) - (b * i)) * rcp;
  entry(m, 11) = ((b * f) - (c * e)) * rcp;
  // The cofactors are stored transposed: c01 belongs to row 0, column 1 of the matrix but lands in
  // row 1, column 0 of the inverse.
  entry(m, 12) = c01 * rcp;
  entry(m, 13) = ((a * i) - (c * g)) * rcp;
  entry(m, 14) = ((c * d) - (a * f)) * rcp;
  entry(m, 15) = c02 * rcp;
  entry(m, 16) = ((b * g) - (a * h)) * rcp;
  entry(m, 17) = ((a * e) - (b * d)) * rcp;
  for (int64_t k = 9; k <= 17; k++)
    if (!is_finite_f64(entry(m, k))) return 0;
  return 1;
}

int64_t setup_layer_transform(Mem m, int64_t mode) {
  LayerTransform& t = layer_transform(m);
  if (mode == 2) {
    // Field 13 is the angle in this mode; modes 3 and 5 read the same field as matrix entry 1.
    t.layer_rotation_sin = sin_or_cos_f32(record_field(m, 13), 0);
    t.layer_rotation_cos = sin_or_cos_f32(record_field(m, 13), 1);
    return 1;
  }
  if (mode != 3 && mode != 5) return 1;
  // The record keeps the translations apart from the other coefficients: entries 2 and 5 come from
  // fields 20 and 21.
  const int64_t forward_fields[6] = {12, 13, 20, 14, 15, 21};
  for (int64_t i = 0; i < 6; i++) entry(m, i) = wide_field(m, forward_fields[i]);
  if (mode == 3) return invert_affine_2x3(m, entry(m, 0), entry(m, 1), entry(m, 2), entry(m, 3), entry(m, 4), entry(m, 5));
  entry(m, 6) = wide_field(m, 8);
  entry(m, 7) = wide_field(m, 9);
  entry(m, 8) = wide_field(m, 10);
  return invert_matrix_3x3(m, entry(m, 0), entry(m, 1), entry(m, 2), entry(m, 3), entry(m, 4), entry(m, 5),
                           entry(m, 6), entry(m, 7), entry(m, 8));
}

F64 matrix_row_apply(Mem m, int64_t i, F64 x, F64 y) {
  // Entry i + 2 is read too, so 15 is the last start that stays within the 18 entries.
  if (i < 0 || i > 15) trap();
  return ((entry(m, i) * x) + (entry(m, i + 1) * y)) + entry(m, i + 2);
}

RotationInverseMap rotation_inverse_map(Mem m) {
  const LayerTransform& t = layer_transform(m);
  return RotationInverseMap{record_field(m, 14), record_field(m, 15), t.layer_rotation_sin, t.layer_rotation_cos};
}

AffineInverseMap affine_inverse_map(Mem m) {
  return AffineInverseMap{entry(m, 0), entry(m, 1), entry(m, 2), entry(m, 3),
                          entry(m, 4), entry(m, 5), layer_transform(m).layer_affine_det};
}

ProjectiveInverseMap projective_inverse_map(Mem m) {
  ProjectiveInverseMap p;
  for (int64_t k = 0; k < 9; k++) p.i[k] = entry(m, 9 + k);
  p.near_w = near_plane_w();
  return p;
}

int64_t map_pixel_to_layer(Mem m, int64_t mode, F32 x, F32 y) {
  MappedPoint& out = mapped_point(m);
  if (mode == 5) {
    F64 X = f64_from_f32(x), Y = f64_from_f32(y);
    F64 w = matrix_row_apply(m, 15, X, Y);
    // Testing w before the divisions rejects points on or behind the near plane, which would
    // otherwise be mirrored or blown up.
    if (!is_finite_f64(w) || w <= near_plane_w()) return 0;
    out.mapped_point_x = f32_from_f64(matrix_row_apply(m, 9, X, Y) / w);
    out.mapped_point_y = f32_from_f64(matrix_row_apply(m, 12, X, Y) / w);
    return is_finite_f32(out.mapped_point_x) && is_finite_f32(out.mapped_point_y) ? 1 : 0;
  }
  if (mode == 3) {
    // Removes the translation, then solves the 2 x 2 system from the forward entries.
    // AffineInverseMap repeats these operations in this order, so a change here must be made there
    // too.
    F64 dx = f64_from_f32(x) - entry(m, 2);
    F64 dy = f64_from_f32(y) - entry(m, 5);
    F64 det = layer_transform(m).layer_affine_det;
    out.mapped_point_x = f32_from_f64(((entry(m, 4) * dx) - (entry(m, 1) * dy)) / det);
    out.mapped_point_y = f32_from_f64((((-entry(m, 3)) * dx) + (entry(m, 0) * dy)) / det);
    return 1;
  }
  if (mode == 2) {
    const LayerTransform& t = layer_transform(m);
    F32 dx = x - record_field(m, 14);
    F32 dy = y - record_field(m, 15);
    // This is the forward rotation with the sine's sign reversed. With centre (0, 0), sine 1 and
    // cosine 0, the forward map takes (1, 0) to (0, 1), and these lines take (0, 1) back to (1,
    // 0).
    out.mapped_point_x = (record_field(m, 14) + (t.layer_rotation_cos * dx)) + (t.layer_rotation_sin * dy);
    out.mapped_point_y = (record_field(m, 15) + (t.layer_rotation_cos * dy)) - (t.layer_rotation_sin * dx);
    return 1;
  }
  out.mapped_point_x = x;
  out.mapped_point_y = y;
  return 1;
}

int64_t bbox_add_point(Mem m, F32 x, F32 y) {
  ScratchBox& b = scratch_box(m);
  b.scratch_box_x0 = min_f32(b.scratch_box_x0, x);
  b.scratch_box_y0 = min_f32(b.scratch_box_y0, y);
  b.scratch_box_x1 = max_f32(b.scratch_box_x1, x);
  b.scratch_box_y1 = max_f32(b.scratch_box_y1, y);
  return 1;
}

int64_t bbox_add_mapped_point(Mem m, int64_t mode, int64_t inverse, F32 x, F32 y) {
  F32 xm, ym;
  if (mode == 2) {
    const LayerTransform& t = layer_transform(m);
    F32 cx = record_field(m, 14), cy = record_field(m, 15);
    F32 dx = x - cx;
    F32 dy = y - cy;
    F32 s = inverse != 0 ? -t.layer_rotation_sin : t.layer_rotation_sin;
    F32 c = t.layer_rotation_cos;
    xm = (cx + (c * dx)) - (s * dy);
    ym = (cy + (s * dx)) + (c * dy);
  } else {
    int64_t base = inverse != 0 ? 9 : 0;
    F32 e[6];
    for (int64_t k = 0; k < 6; k++) e[k] = f32_from_f64(entry(m, base + k));
    xm = ((e[0] * x) + (e[1] * y)) + e[2];
    ym = ((e[3] * x) + (e[4] * y)) + e[5];
  }
  return bbox_add_point(m, xm, ym);
}

F32 clamp_pm_1e7_to_f32(F64 v) {
  // A NaN fails both comparisons and passes through, so the caller's finite check still sees it.
  if (v < F64(-coordinate_clamp)) return -10000000.0f;
  if (v > F64(coordinate_clamp)) return 10000000.0f;
  return f32_from_f64(v);
}

int64_t bbox_add_projected_point(Mem m, int64_t base, F64 x, F64 y) {
  F64 near_w = near_plane_w();
  F64 w = matrix_row_apply(m, base + 6, x, y);
  // Rounding can leave a computed crossing point slightly under the limit; raising w keeps the
  // quotient's sign and bounds its size.
  if (w < near_w) w = near_w;
  F32 px = clamp_pm_1e7_to_f32(matrix_row_apply(m, base, x, y) / w);
  F32 py = clamp_pm_1e7_to_f32(matrix_row_apply(m, base + 3, x, y) / w);
  if (!is_finite_f32(px) || !is_finite_f32(py)) return 0;
  return bbox_add_point(m, px, py);
}

int64_t bbox_add_projected_edge(Mem m, int64_t base, F64 x0, F64 y0, F64 x1, F64 y1) {
  F64 near_w = near_plane_w();
  F64 w0 = matrix_row_apply(m, base + 6, x0, y0);
  F64 w1 = matrix_row_apply(m, base + 6, x1, y1);
  bool front0 = w0 >= near_w, front1 = w1 >= near_w;
  if (front0 != front1) {
    // Finds where w, which is linear along the edge, reaches the limit. With w0 = 1 and w1 = -1, t
    // is 0.4999995, just short of the middle.
    F64 t = (near_w - w0) / (w1 - w0);
    if (t < F64(0.0)) t = F64(0.0);
    if (t > F64(1.0)) t = F64(1.0);
    if (!bbox_add_projected_point(m, base, x0 + ((x1 - x0) * t), y0 + ((y1 - y0) * t))) return 0;
  }
  // The start point is left out because the preceding edge of the closed outline adds it as its
  // end point.
  if (front1) return bbox_add_projected_point(m, base, x1, y1);
  return 1;
}

int64_t transformed_rect_bbox(Mem m, int64_t mode, int64_t inverse, F32 x0, F32 y0, F32 x1, F32 y1) {
  ScratchBox& b = scratch_box(m);
  if (mode != 2 && mode != 3 && mode != 5) {
    b = ScratchBox{x0, y0, x1, y1};
    return 1;
  }
  F32 inf = positive_infinity();
  // An inverted box is the neutral start: the first point added sets all four sides, and a box
  // with no points keeps x1 < x0.
  b = ScratchBox{inf, inf, -inf, -inf};
  if (mode == 5) {
    if (!is_finite_f32(x0) || !is_finite_f32(y0) || !is_finite_f32(x1) || !is_finite_f32(y1)) return 0;
    int64_t base = inverse != 0 ? 9 : 0;
    F64 X0 = f64_from_f32(x0), Y0 = f64_from_f32(y0), X1 = f64_from_f32(x1), Y1 = f64_from_f32(y1);
    // The four edges must form a closed loop, each starting where the last ended, or a corner in
    // front of the near plane would be missed.
    if (!bbox_add_projected_edge(m, base, X0, Y1, X0, Y0)) return 0;
    if (!bbox_add_projected_edge(m, base, X0, Y0, X1, Y0)) return 0;
    if (!bbox_add_projected_edge(m, base, X1, Y0, X1, Y1)) return 0;
    if (!bbox_add_projected_edge(m, base, X1, Y1, X0, Y1)) return 0;
    if (b.scratch_box_x1 < b.scratch_box_x0) return 0;  // no point in front of the near plane
    return 1;
  }
  // Rotation and affine maps send a rect to a parallelogram, so the four corners are enough to
  // bound it.
  bbox_add_mapped_point(m, mode, inverse, x0, y0);
  bbox_add_mapped_point(m, mode, inverse, x1, y0);
  bbox_add_mapped_point(m, mode, inverse, x0, y1);
  bbox_add_mapped_point(m, mode, inverse, x1, y1);
  return 1;
}
