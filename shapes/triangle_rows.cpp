// Triangles (kind 6) by rows: edges prepared once per record and their row terms once per row; per row
// only the columns every edge may cover are shaded, and those every edge surely covers take coverage 1.
#include "shapes/pixel_runs.h"
#include "shapes/shape_rows.h"
#include "shapes/triangle.h"

namespace {

// A triangle record in its pixel loops.
struct TrianglePixels {
  const RecordFields* f;
  TriangleShader tri;
  // Each edge's bounds in the last row: where it may cover pixels, and where it surely covers them.
  RunBounds may_last[3], sure_last[3];

  // The columns `may` of row among [lo, hi) where every edge may cover the pixel: elsewhere the
  // coverage is 0, the sample's alpha 0, and the blend would leave the pixel as it is. Inside them the
  // columns `sure` where every edge surely covers it: there the coverage is 1 and the sample colour 1
  // times the clip.
  __attribute__((noinline)) void runs(const TriangleRow& row, int64_t lo, int64_t hi, RunBounds& may, RunBounds& sure) {
    may = RunBounds{lo, hi};
    for (int64_t k = 0; k < 3; k++) may = narrow_to_run(may, may_last[k], EdgeTest{&tri.e[k], &row.e[k], false, false});
    sure = may;
    for (int64_t k = 0; k < 3; k++)
      sure = narrow_to_run(sure, sure_last[k], EdgeTest{&tri.e[k], &row.e[k], true, false});
  }

  // Whether an edge may (or, with sure, surely) cover column i of a row; negated when negate is set.
  struct EdgeTest {
    const TriangleEdge* e;
    const EdgeRow* row;
    bool sure, negate;
    bool operator()(int64_t i) const {
      F32 x = column_centre(i);
      return (sure ? e->surely_covers(*row, x) : e->may_cover(*row, x)) != negate;
    }
    EdgeTest negated() const { return EdgeTest{e, row, sure, !negate}; }
  };
};

struct TriangleShade {
  const TrianglePixels* p;
  const TriangleRow* row;
  Rgba operator()(F32 cx, F32 c) const { return record_color(*p->f, p->tri.coverage(*row, cx), 1.0f, c); }
};

void draw_triangle(Mem m, const PixelRange& r, TrianglePixels& px) {
  for (int64_t k = 0; k < 3; k++) px.may_last[k] = px.sure_last[k] = RunBounds{r.ix0, r.ix1};
  FullColumns full = full_columns(owner<ClipState>(m), r);
  // Coverage 1: colour 1 times 1 times 1 times the clip, the products as record_color forms them.
  const RecordFields& f = *px.f;
  UniformShade covered{{(f.f[8] * 1.0f) * 1.0f, (f.f[9] * 1.0f) * 1.0f, (f.f[10] * 1.0f) * 1.0f,
                        (f.f[11] * 1.0f) * 1.0f}};
  bool plain = owner<ClipState>(m).clip_plain != 0;
  shade_rows(m, r, [&](const auto& target, int64_t j, F32 cy, const ClipRow& clip) {
    TriangleRow row = px.tri.row(cy);
    RunBounds may, sure;
    px.runs(row, r.ix0, r.ix1, may, sure);
    TriangleShade shade{&px, &row};
    shade_run(plain, target, clip, j, may.lo, sure.lo, shade);
    shade_uniform_run(plain, target, clip, j, sure.lo, sure.hi, full, covered);
    shade_run(plain, target, clip, j, sure.hi, may.hi, shade);
  });
}

}  // namespace

void draw_triangle_rows(Mem m, const PixelRange& r, const RecordFields& f) {
  TrianglePixels px;
  px.f = &f;
  px.tri.prepare(f.f[4], f.f[5], f.f[6], f.f[7], f.f[20], f.f[21], i64_from_f32(f.f[16]).v);
  draw_triangle(m, r, px);
}
