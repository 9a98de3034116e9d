// Coverage of a triangle (record kind 6) at a pixel centre. Each edge is hard, with a tie rule that
// gives a pixel centre on an edge shared by two triangles to exactly one of them, or antialiased over
// one pixel.
//
// An edge is prepared once per record (TriangleEdge: its direction, normal and the side of the
// reference vertex), the terms that depend on the pixel's y once per row (EdgeRow); the per-pixel part
// keeps the order of every operation.
#pragma once
#include <stdint.h>
#include "support/numeric.h"

// The terms of one edge that depend only on the row: for a hard edge ex * (py - ay), for an
// antialiased one dy * ny and dy * ey with dy = py - ay.
struct EdgeRow {
  F32 u, v;
};

struct TriangleEdge {
  bool aa;
  F32 ax, ay, ex, ey;
  // Hard: the sides of the reference vertex (sr > 0, sr <= 0).
  bool ref_positive, ref_not_positive;
  // Antialiased: the unit normal to the left of a to b, negated towards the reference vertex, and the
  // squared length (raised to eps).
  F32 nx, ny, len2;
  bool flip;

  // The edge from a to b with the reference vertex r; a hard edge takes its endpoints in canonical
  // order, so that a shared edge is tested the same way by both of its triangles.
  void prepare(F32 ax_, F32 ay_, F32 bx, F32 by, F32 rx, F32 ry, bool antialiased) {
    if (antialiased) return prepare_aa(ax_, ay_, bx, by, rx, ry);
    if (ax_ > bx || (ax_ == bx && ay_ > by)) return prepare_hard(bx, by, ax_, ay_, rx, ry);
    prepare_hard(ax_, ay_, bx, by, rx, ry);
  }

  // A hard edge with its endpoints in the order given.
  void prepare_hard(F32 ax_, F32 ay_, F32 bx, F32 by, F32 rx, F32 ry) {
    aa = false;
    ax = ax_, ay = ay_;
    ex = bx - ax;
    ey = by - ay;
    F32 sr = ex * (ry - ay) - ey * (rx - ax);
    ref_positive = sr > 0.0f;
    ref_not_positive = sr <= 0.0f;
    nx = ny = len2 = 0.0f;
    flip = false;
  }

  void prepare_aa(F32 ax_, F32 ay_, F32 bx, F32 by, F32 rx, F32 ry) {
    aa = true;
    ax = ax_, ay = ay_;
    ex = bx - ax;
    ey = by - ay;
    ref_positive = ref_not_positive = false;
    len2 = ex * ex + ey * ey;
    const F32 eps = 1.0f / 1000000.0f;
    F32 len = sqrt_f32(len2);
    if (len < eps) len = eps;
    nx = -ey / len;
    ny = ex / len;
    flip = (rx - ax) * nx + (ry - ay) * ny < 0.0f;
    if (len2 < eps) len2 = eps;
  }

  EdgeRow row(F32 py) const {
    F32 dy = py - ay;
    if (!aa) return EdgeRow{ex * dy, 0.0f};
    return EdgeRow{dy * ny, dy * ey};
  }

  // Hard: whether p lies on the side of the line where the reference vertex lies (a point on the line
  // counts as inside exactly when that side is the positive one); dx = px - ax.
  bool hard_inside(const EdgeRow& r, F32 dx) const {
    F32 sp = r.u - ey * dx;
    return (ref_positive && sp >= 0.0f) || (ref_not_positive && sp < 0.0f);
  }

  // Antialiased: the signed distance of p from the edge's line, positive towards the reference vertex.
  F32 aa_distance(const EdgeRow& r, F32 dx) const {
    F32 d = dx * nx + r.u;
    return flip ? -d : d;
  }

  // Hard: 1 or 0 by hard_inside. Antialiased: the distance plus 0.5, clamped; beyond the ends of the
  // edge it is hard.
  F32 at(const EdgeRow& r, F32 px) const {
    F32 dx = px - ax;
    if (!aa) return hard_inside(r, dx) ? 1.0f : 0.0f;
    F32 d = aa_distance(r, dx);
    F32 t = (dx * ex + r.v) / len2;
    if (t < 0.0f || t > 1.0f) return d >= 0.0f ? 1.0f : 0.0f;
    F32 c = d + 0.5f;
    if (c < 0.0f) return 0.0f;
    if (c > 1.0f) return 1.0f;
    return c;
  }

  // False only where at() gives 0: outside a hard edge, or at a distance of -0.5 or less from an
  // antialiased one (d + 0.5 is then at most 0, and beyond the edge's ends d >= 0 fails). Along a row
  // it is false up to some column and true from there on, or the other way round: dx grows with px,
  // and sp and the distance are dx times a constant plus a constant (the distance maybe negated).
  bool may_cover(const EdgeRow& r, F32 px) const {
    F32 dx = px - ax;
    if (!aa) return hard_inside(r, dx);
    return !(aa_distance(r, dx) <= -0.5f);
  }

  // True only where at() gives 1: inside a hard edge, or more than 0.5 inside an antialiased one
  // (d + 0.5 is then at least 1, and beyond the edge's ends d >= 0 holds). Along a row it holds on one
  // run, as may_cover does.
  bool surely_covers(const EdgeRow& r, F32 px) const {
    F32 dx = px - ax;
    if (!aa) return hard_inside(r, dx);
    return aa_distance(r, dx) > 0.5f;
  }
};

struct TriangleRow {
  EdgeRow e[3];
};

// The three edges of a triangle: vertex 0 to 1 (reference vertex 2, antialiasing bit 1), 1 to 2
// (reference 0, bit 2), 2 to 0 (reference 1, bit 4).
struct TriangleShader {
  TriangleEdge e[3];

  void prepare(F32 x0, F32 y0, F32 x1, F32 y1, F32 x2, F32 y2, int64_t aa_bits) {
    e[0].prepare(x0, y0, x1, y1, x2, y2, (aa_bits & 1) != 0);
    e[1].prepare(x1, y1, x2, y2, x0, y0, (aa_bits & 2) != 0);
    e[2].prepare(x2, y2, x0, y0, x1, y1, (aa_bits & 4) != 0);
  }

  TriangleRow row(F32 py) const { return TriangleRow{{e[0].row(py), e[1].row(py), e[2].row(py)}}; }

  // The product of the three edge coverages, stopping at the first edge that gives 0.
  F32 coverage(const TriangleRow& r, F32 px) const {
    F32 c0 = e[0].at(r.e[0], px);
    if (c0 == 0.0f) return 0.0f;
    F32 c1 = e[1].at(r.e[1], px);
    if (c1 == 0.0f) return 0.0f;
    F32 c2 = e[2].at(r.e[2], px);
    return (c0 * c1) * c2;
  }
};
