// Triangle coverage (kind 6) at one point, edge by edge as the per-pixel path evaluates it. Each edge
// is hard, with a tie rule that gives a point on an edge shared by two triangles to exactly one of
// them, or antialiased over one pixel.
#pragma once
#include <stdint.h>
#include "support/numeric.h"

// 1 or 0: whether p lies on the side of the line a-b where the reference vertex r lies (a point on the
// line counts as inside exactly when that side is the positive one).
F32 edge_test_hard(F32 px, F32 py, F32 ax, F32 ay, F32 bx, F32 by, F32 rx, F32 ry);

// Coverage by the edge a-b antialiased over one pixel; beyond the ends of the edge it is hard.
F32 edge_coverage_aa(F32 px, F32 py, F32 ax, F32 ay, F32 bx, F32 by, F32 rx, F32 ry);

// Coverage by the edge a-b on the side of r: antialiased when aa != 0, else hard with the endpoints in
// canonical order.
F32 edge_coverage(F32 px, F32 py, F32 ax, F32 ay, F32 bx, F32 by, F32 rx, F32 ry, int64_t aa);

// The product of the three edge coverages, stopping at the first edge that gives 0.
F32 triangle_coverage(F32 px, F32 py, F32 x0, F32 y0, F32 x1, F32 y1, F32 x2, F32 y2, int64_t aa_bits);
