// The shape-record renderer: the padded record box, cut by the clip box of kinds 0 and 1 and clamped
// to the current layer rect, charged once, then every pixel centre with a positive clip coverage is
// shaded by the record's kind and blended into the current target.
#include "shapes/shape_record.h"

#include "compose/blend.h"
#include "compose/clip.h"
#include "compose/layer_stack.h"
#include "shapes/record_fields.h"
#include "shapes/rounded_rect.h"
#include "shapes/triangle.h"
#include "stream/state/work_budget.h"

int64_t pixel_lower_bound(F32 coord, int64_t lo, int64_t hi) {
  I64 l = lo, h = hi;
  while (l < h) {
    I64 mid = l + (h - l) / 2;
    if (f32_from_i64(mid) + 0.5f < coord)
      l = mid + 1;
    else
      h = mid;
  }
  return l.v;
}

namespace {

struct PixelRange {
  int64_t ix0, ix1, iy0, iy1;
};

// The padded record box of the record, then clamped to the layer rect as a range of pixel centres.
PixelRange record_pixel_range(const RecordFields& f, int64_t kind, const LayerStack& ls, int64_t depth) {
  F32 p;
  if (kind == 1)
    p = (f.f[18] * 3.0f) + 1.0f;
  else if (kind == 2)
    p = 0.0f;
  else if (kind == 3 || kind == 5 || kind == 6 || kind == 7)
    p = 1.0f;
  else
    p = 1.0f + (f.f[18] * 2.0f);
  F32 x0 = f.f[0] - p;
  F32 y0 = f.f[1] - p;
  F32 x1 = x0 + (f.f[2] + 2.0f * p);
  F32 y1 = y0 + (f.f[3] + 2.0f * p);
  if ((kind == 0 || kind == 1) && f.f[22] < 0.0f) {
    x0 = max_f32(x0, f.f[0] + f.f[20]);
    y0 = max_f32(y0, f.f[1] + f.f[21]);
    x1 = min_f32(x1, f.f[0] - f.f[22]);
    y1 = min_f32(y1, f.f[1] + f.f[23]);
  }
  int64_t lx0 = ls.layer_rect_x0[depth], lx1 = ls.layer_rect_x1[depth];
  int64_t ly0 = ls.layer_rect_y0[depth], ly1 = ls.layer_rect_y1[depth];
  return PixelRange{pixel_lower_bound(x0, lx0, lx1), pixel_lower_bound(x1, lx0, lx1),
                    pixel_lower_bound(y0, ly0, ly1), pixel_lower_bound(y1, ly0, ly1)};
}

// The pixels of row j from column i0 up to i1 - 1: each whose clip coverage is positive is shaded by
// shade(cx, c) and blended. Plain is the clip's plain flag. Not inlined: one copy of each pixel loop.
template <bool Plain, class Target, class Shade>
__attribute__((noinline)) void shade_run(const Target& target, const ClipRow& clip, int64_t j, int64_t i0,
                                         int64_t i1, const Shade& shade) {
  if (i0 >= i1) return;
  int64_t element = target.element(i0, j);
  for (int64_t i = i0; i < i1; i++, element += 4) {
    F32 cx = f32_from_i64(I64(i)) + 0.5f;
    F32 c = clip.at<Plain>(cx);
    if (c > 0.0f) {
      Rgba s = shade(cx, c);
      target.blend(element, s.r, s.g, s.b, s.a);
    }
  }
}

// shade_run with the pixel loop's variant for the clip chosen here, once per run.
template <class Target, class Shade>
void shade_run(bool plain, const Target& target, const ClipRow& clip, int64_t j, int64_t i0, int64_t i1,
               const Shade& shade) {
  if (plain)
    shade_run<true>(target, clip, j, i0, i1, shade);
  else
    shade_run<false>(target, clip, j, i0, i1, shade);
}

// Calls row(target, j, cy, clip_row) for each row of the range, with the current target resolved once
// for the record; rows where the clip covers nothing are skipped.
template <class Row>
void shade_rows(Mem m, const PixelRange& r, Row row) {
  const ClipState& clip = owner<ClipState>(m);
  with_blend_target(m, [&](const auto& target) {
    for (int64_t j = r.iy0; j < r.iy1; j++) {
      F32 cy = f32_from_i64(I64(j)) + 0.5f;
      ClipRow cr = clip_row(clip, cy);
      if (cr.covers_nothing()) continue;
      row(target, j, cy, cr);
    }
    return int64_t(0);
  });
}

// The searches over columns take a test object: pred(i) gives the test of column i, and pred.negated()
// the same test negated (one copy of each search per kind of test).

// The first i in [lo, hi) for which pred(i) holds, hi when there is none; pred must be false up to some
// point and true from there on.
template <class Pred>
int64_t first_where(int64_t lo, int64_t hi, const Pred& pred) {
  while (lo < hi) {
    int64_t mid = lo + (hi - lo) / 2;
    if (pred(mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

// first_where, searched outward from guess in doubling steps: two evaluations when the guess is right,
// a few when the answer moved a little (as between neighbouring rows).
template <class Pred>
int64_t first_where_from(int64_t lo, int64_t hi, int64_t guess, const Pred& pred) {
  guess = guess < lo ? lo : guess > hi ? hi : guess;
  if (guess == hi || pred(guess)) {
    // The answer is at most top (pred(top) holds, or top is hi).
    int64_t top = guess, step = 1;
    while (top > lo) {
      int64_t probe = top - step < lo ? lo : top - step;
      if (!pred(probe)) return first_where(probe + 1, top, pred);
      top = probe;
      step *= 2;
    }
    return lo;
  }
  // The answer is at least bottom (pred fails just below it).
  int64_t bottom = guess + 1, step = 1;
  while (bottom < hi) {
    int64_t probe = hi - bottom <= step ? hi - 1 : bottom + step - 1;
    if (pred(probe)) return first_where(bottom, probe, pred);
    bottom = probe + 1;
    step *= 2;
  }
  return hi;
}

F32 column_centre(int64_t i) { return f32_from_i64(I64(i)) + 0.5f; }

// A run of columns [lo, hi).
struct RunBounds {
  int64_t lo, hi;
};

// The part of run where pred holds, for a pred that is monotone along the row (false up to some column
// and true from there on, or the other way round): found from run's ends and searched from last, the
// bounds found in the row before, which it updates. An empty run when pred holds nowhere.
template <class Pred>
RunBounds narrow_to_run(RunBounds run, RunBounds& last, const Pred& pred) {
  if (run.lo >= run.hi) return run;
  bool first = pred(run.lo), end = pred(run.hi - 1);
  if (first && end) return run;
  if (!first && !end) return RunBounds{run.lo, run.lo};
  if (first) {
    run.hi = last.hi = first_where_from(run.lo, run.hi, last.hi, pred.negated());
  } else {
    run.lo = last.lo = first_where_from(run.lo, run.hi, last.lo, pred);
  }
  return run;
}

// The columns [x0, x1) of the range where a plain clip's left and right terms are both 1 (empty for
// other clips).
struct FullColumns {
  int64_t x0, x1;
};

// Whether a plain clip's left term (or its right term, negated) is 1 at a column.
struct ClipSideTest {
  const ClipState* cs;
  bool right, negate;
  bool operator()(int64_t i) const {
    F32 x = column_centre(i);
    return (right ? plain_clip_right_is_full(*cs, x) : plain_clip_left_is_full(*cs, x)) != negate;
  }
};

FullColumns full_columns(const ClipState& cs, const PixelRange& r) {
  if (!cs.clip_plain) return FullColumns{r.ix0, r.ix0};
  int64_t x0 = first_where(r.ix0, r.ix1, ClipSideTest{&cs, false, false});
  int64_t x1 = first_where(x0, r.ix1, ClipSideTest{&cs, true, true});
  return FullColumns{x0, x1};
}

// A sample that is a fixed colour times the clip coverage.
struct UniformShade {
  F32 color[4];
  Rgba operator()(F32, F32 c) const { return Rgba{color[0] * c, color[1] * c, color[2] * c, color[3] * c}; }
};

// The pixels [a, b) of row j, whose sample is shade(cx, c): as shade_run, but where the clip's coverage
// is the row's plain_full() (the full columns of a plain clip) one sample is blended over the stretch.
template <class Target>
void shade_uniform_run(bool plain, const Target& target, const ClipRow& clip, int64_t j, int64_t a, int64_t b,
                       const FullColumns& full, const UniformShade& shade) {
  int64_t c0 = a, c1 = a;
  if (plain) {
    c0 = min_i64(max_i64(full.x0, a), b).v;
    c1 = max_i64(min_i64(full.x1, b), c0).v;
  }
  shade_run(plain, target, clip, j, a, c0, shade);
  F32 c = clip.plain_full();
  if (c1 > c0 && c > 0.0f) {
    Rgba s = shade(0.0f, c);
    target.blend_run(target.element(c0, j), c1 - c0, s.r, s.g, s.b, s.a);
  }
  shade_run(plain, target, clip, j, c1, b, shade);
}

// Rows narrower than this are shaded pixel by pixel without looking for an interior run.
constexpr int64_t interior_search_min_width = 8;

// A rounded-rect record in its pixel loops: the shader, the rect's half sizes and centre. UnitRamp
// must be the shader's unit_ramp.
template <bool UnitRamp>
struct RectPixels {
  const RoundedRectShader* rr;
  F32 half_w, half_h, cx0, cy0;

  F32 column_x(int64_t i) const { return column_centre(i) - cx0; }

  // The sample at pixel centre x cx of row `row` (y relative to the centre).
  Rgba shade(const RectRow& row, F32 y, F32 cx, F32 c) const {
    return rr->sample(row, rr->coverage<UnitRamp>(row, cx - cx0, y, half_w, half_h), c);
  }

  // The interior run of a row among the columns [lo, hi), split being the first column right of the
  // centre: on each side whose distance grows with |x| the interior pixels are those nearest the split.
  // last holds the run of the row before, where the search starts, and is updated.
  __attribute__((noinline)) RunBounds interior_run(const RectRow& row, F32 y, int64_t lo, int64_t hi, int64_t split,
                                                   RunBounds& last) const {
    InteriorTest interior{this, &row, y, false};
    RunBounds run{split, split};
    if (rr->side_is_monotone(y, false)) run.lo = last.lo = first_where_from(lo, split, last.lo, interior);
    if (rr->side_is_monotone(y, true)) run.hi = last.hi = first_where_from(split, hi, last.hi, interior.negated());
    return run;
  }

  // Whether column i of a row is interior (negated when negate is set).
  struct InteriorTest {
    const RectPixels* p;
    const RectRow* row;
    F32 y;
    bool negate;
    bool operator()(int64_t i) const {
      const RoundedRectShader& rr = *p->rr;
      return RoundedRectShader::is_interior(rr.coverage<UnitRamp>(*row, p->column_x(i), y, p->half_w, p->half_h)) !=
             negate;
    }
    InteriorTest negated() const { return InteriorTest{p, row, y, !negate}; }
  };

  // Whether column i lies right of the centre (x > 0).
  struct RightOfCentre {
    const RectPixels* p;
    bool operator()(int64_t i) const { return p->column_x(i) > 0.0f; }
  };
};

// The general pixels of a rounded-rect row.
template <bool UnitRamp>
struct RectShade {
  const RectPixels<UnitRamp>* p;
  const RectRow* row;
  F32 y;
  Rgba operator()(F32 cx, F32 c) const { return p->shade(*row, y, cx, c); }
};

template <bool UnitRamp>
void draw_rounded_rect(Mem m, const PixelRange& r, const RectPixels<UnitRamp>& px) {
  const RoundedRectShader& rr = *px.rr;
  // The first column right of the rect centre, where the corners change sides.
  int64_t split = first_where(r.ix0, r.ix1, typename RectPixels<UnitRamp>::RightOfCentre{&px});
  bool search = rr.has_interior_runs() && r.ix1 - r.ix0 >= interior_search_min_width;
  const ClipState& cs = owner<ClipState>(m);
  bool plain = cs.clip_plain != 0;
  FullColumns full = full_columns(cs, r);
  RunBounds last{split, split};
  shade_rows(m, r, [&](const auto& target, int64_t j, F32 cy, const ClipRow& clip) {
    RectRow row = rr.row(cy);
    F32 y = cy - px.cy0;
    RunBounds run = search ? px.interior_run(row, y, r.ix0, r.ix1, split, last) : RunBounds{split, split};
    RectShade<UnitRamp> shade{&px, &row, y};
    UniformShade interior{{row.interior[0], row.interior[1], row.interior[2], row.interior[3]}};
    shade_run(plain, target, clip, j, r.ix0, run.lo, shade);
    shade_uniform_run(plain, target, clip, j, run.lo, run.hi, full, interior);
    shade_run(plain, target, clip, j, run.hi, r.ix1, shade);
  });
}

// Colour 1 scaled by three factors, each product taken left to right.
inline Rgba record_color(const RecordFields& f, F32 f1, F32 f2, F32 cov) {
  return Rgba{((f.f[8] * f1) * f2) * cov, ((f.f[9] * f1) * f2) * cov, ((f.f[10] * f1) * f2) * cov,
              ((f.f[11] * f1) * f2) * cov};
}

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

int64_t draw_shape_record(Mem m, int64_t kind) {
  if (kind == 12) return 0;
  // Kinds whose shaders are not built yet are refused as invalid records.
  if (kind != 0 && kind != 4 && kind != 6) return 1;
  RoundedRectShader rr;
  RecordFields& f = rr.f;
  load_record_fields(m, f);

  const LayerStack& ls = owner<LayerStack>(m);
  int64_t depth = layer_index(ls.layer_depth);
  PixelRange r = record_pixel_range(f, kind, ls, depth);
  if (r.ix0 >= r.ix1 || r.iy0 >= r.iy1) return 0;
  if (charge_work_budget(m, I64(r.ix1) - I64(r.ix0), I64(r.iy1) - I64(r.iy0))) return 1;

  const F32 half = 1.0f / 2.0f;
  F32 half_w = f.f[2] * half;
  F32 half_h = f.f[3] * half;
  F32 cx0 = f.f[0] + half_w;  // the rect's centre, formed as the shaders expect
  F32 cy0 = f.f[1] + half_h;

  if (kind == 0 || kind == 4) {
    rr.prepare(kind);
    if (rr.unit_ramp)
      draw_rounded_rect(m, r, RectPixels<true>{&rr, half_w, half_h, cx0, cy0});
    else
      draw_rounded_rect(m, r, RectPixels<false>{&rr, half_w, half_h, cx0, cy0});
  } else {  // kind 6
    TrianglePixels px;
    px.f = &f;
    px.tri.prepare(f.f[4], f.f[5], f.f[6], f.f[7], f.f[20], f.f[21], i64_from_f32(f.f[16]).v);
    draw_triangle(m, r, px);
  }
  return 0;
}
