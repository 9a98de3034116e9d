/*
 * Computes each point from scratch and keeps no state, with the same float operations in the same
 * order as TriangleEdge, so a change to only one of them can make their results differ.
 */
#include "shapes/triangle_pixel.h"

F32 edge_test_hard(F32 px, F32 py, F32 ax, F32 ay, F32 bx, F32 by, F32 rx, F32 ry) {
  F32 ex = bx - ax, ey = by - ay;
  F32 sr = ex * (ry - ay) - ey * (rx - ax);
  F32 sp = ex * (py - ay) - ey * (px - ax);
  // With a (0,0), b (4,0) and r (0,3), sr is 12 and a point on the line (sp 0) is inside; with r
  // (0,-3) it is outside.
  return (sr > 0.0f && sp >= 0.0f) || (sr <= 0.0f && sp < 0.0f) ? F32(1.0f) : F32(0.0f);
}

F32 edge_coverage_aa(F32 px, F32 py, F32 ax, F32 ay, F32 bx, F32 by, F32 rx, F32 ry) {
  F32 ex = bx - ax, ey = by - ay, dx = px - ax, dy = py - ay;
  F32 len2 = ex * ex + ey * ey;
  const F32 eps = 1.0f / 1000000.0f;
  F32 len = sqrt_f32(len2);
  // A zero-length edge then gets a zero normal instead of a division by zero, and its coverage is
  // 0.5.
  if (len < eps) len = eps;
  F32 nx = -ey / len, ny = ex / len;
  F32 d = dx * nx + dy * ny;
  if ((rx - ax) * nx + (ry - ay) * ny < 0.0f) d = -d;
  if (len2 < eps) len2 = eps;
  F32 t = (dx * ex + dy * ey) / len2;
  if (t < 0.0f || t > 1.0f) return d >= 0.0f ? F32(1.0f) : F32(0.0f);
  F32 c = d + 0.5f;
  if (c < 0.0f) return 0.0f;
  if (c > 1.0f) return 1.0f;
  return c;
}

F32 edge_coverage(F32 px, F32 py, F32 ax, F32 ay, F32 bx, F32 by, F32 rx, F32 ry, int64_t aa) {
  if (aa != 0) return edge_coverage_aa(px, py, ax, ay, bx, by, rx, ry);
  // Both triangles sharing the edge thus compute an identical, identically rounded sp.
  if (ax > bx || (ax == bx && ay > by)) return edge_test_hard(px, py, bx, by, ax, ay, rx, ry);
  return edge_test_hard(px, py, ax, ay, bx, by, rx, ry);
}

F32 triangle_coverage(F32 px, F32 py, F32 x0, F32 y0, F32 x1, F32 y1, F32 x2, F32 y2, int64_t aa_bits) {
  F32 c0 = edge_coverage(px, py, x0, y0, x1, y1, x2, y2, aa_bits & 1);
  if (c0 == 0.0f) return 0.0f;
  F32 c1 = edge_coverage(px, py, x1, y1, x2, y2, x0, y0, aa_bits & 2);
  if (c1 == 0.0f) return 0.0f;
  F32 c2 = edge_coverage(px, py, x2, y2, x0, y0, x1, y1, aa_bits & 4);
  return (c0 * c1) * c2;
}
