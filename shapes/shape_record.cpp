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
#include "stream/work_budget.h"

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
// shade(cx, c) and blended. Plain is the clip's plain flag.
template <bool Plain, class Target, class Shade>
inline void shade_run(const Target& target, const ClipRow& clip, int64_t j, int64_t i0, int64_t i1, Shade shade) {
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

template <bool P>
struct ClipKind {
  static constexpr bool plain = P;
};

// Calls row(target, clip_kind, j, cy, clip_row) for each row of the range, with the current target and
// the clip's kind resolved once for the record; rows where the clip covers nothing are skipped.
template <class Row>
void shade_rows(Mem m, const PixelRange& r, Row row) {
  const ClipState& clip = owner<ClipState>(m);
  auto rows = [&](const auto& target, auto kind) {
    for (int64_t j = r.iy0; j < r.iy1; j++) {
      F32 cy = f32_from_i64(I64(j)) + 0.5f;
      ClipRow cr = clip_row(clip, cy);
      if (cr.covers_nothing()) continue;
      row(target, kind, j, cy, cr);
    }
  };
  with_blend_target(m, [&](const auto& target) {
    if (clip.clip_plain)
      rows(target, ClipKind<true>());
    else
      rows(target, ClipKind<false>());
    return int64_t(0);
  });
}

// The first i in [lo, hi) for which pred(i) holds, hi when there is none; pred must be false up to some
// point and true from there on.
template <class Pred>
int64_t first_where(int64_t lo, int64_t hi, Pred pred) {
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
int64_t first_where_from(int64_t lo, int64_t hi, int64_t guess, Pred pred) {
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
RunBounds narrow_to_run(RunBounds run, RunBounds& last, Pred pred) {
  if (run.lo >= run.hi) return run;
  bool first = pred(run.lo), end = pred(run.hi - 1);
  if (first && end) return run;
  if (!first && !end) return RunBounds{run.lo, run.lo};
  if (first) {
    run.hi = last.hi = first_where_from(run.lo, run.hi, last.hi, [&](int64_t i) { return !pred(i); });
  } else {
    run.lo = last.lo = first_where_from(run.lo, run.hi, last.lo, pred);
  }
  return run;
}

// Rows narrower than this are shaded pixel by pixel without looking for an interior run.
constexpr int64_t interior_search_min_width = 8;

// The columns [x0, x1) of the range where a plain clip's left and right terms are both 1 (empty for
// other clips).
struct FullColumns {
  int64_t x0, x1;
};

FullColumns full_columns(const ClipState& cs, const PixelRange& r) {
  if (!cs.clip_plain) return FullColumns{r.ix0, r.ix0};
  int64_t x0 = first_where(r.ix0, r.ix1, [&](int64_t i) { return plain_clip_left_is_full(cs, column_centre(i)); });
  int64_t x1 = first_where(x0, r.ix1, [&](int64_t i) { return !plain_clip_right_is_full(cs, column_centre(i)); });
  return FullColumns{x0, x1};
}

// The pixels [a, b) of row j, whose sample is color(c) for clip coverage c: as shade_run, but where the
// clip's coverage is the row's plain_full() (the full columns of a plain clip) one sample is blended
// over the whole stretch.
template <bool Plain, class Target, class Color>
void shade_uniform_run(const Target& target, const ClipRow& clip, int64_t j, int64_t a, int64_t b,
                       const FullColumns& full, Color color) {
  int64_t c0 = a, c1 = a;
  if (Plain) {
    c0 = min_i64(max_i64(full.x0, a), b).v;
    c1 = max_i64(min_i64(full.x1, b), c0).v;
  }
  auto shade = [&](F32, F32 c) { return color(c); };
  shade_run<Plain>(target, clip, j, a, c0, shade);
  F32 c = clip.plain_full();
  if (c1 > c0 && c > 0.0f) {
    Rgba s = color(c);
    target.blend_run(target.element(c0, j), c1 - c0, s.r, s.g, s.b, s.a);
  }
  shade_run<Plain>(target, clip, j, c1, b, shade);
}

// UnitRamp must be rr.unit_ramp.
template <bool UnitRamp>
void draw_rounded_rect(Mem m, const PixelRange& r, const RoundedRectShader& rr, F32 half_w, F32 half_h, F32 cx0,
                       F32 cy0) {
  auto column_x = [&](int64_t i) { return column_centre(i) - cx0; };
  // The first column right of the rect centre, where the corners change sides.
  int64_t split = first_where(r.ix0, r.ix1, [&](int64_t i) { return column_x(i) > 0.0f; });
  bool search = rr.has_interior_runs() && r.ix1 - r.ix0 >= interior_search_min_width;
  FullColumns full = full_columns(owner<ClipState>(m), r);
  int64_t last_a = split, last_b = split;  // the interior run of the last row searched
  shade_rows(m, r, [&](const auto& target, auto clip_kind, int64_t j, F32 cy, const ClipRow& clip) {
    constexpr bool plain = decltype(clip_kind)::plain;
    RectRow row = rr.row(cy);
    F32 y = cy - cy0;
    auto interior = [&](int64_t i) {
      return RoundedRectShader::is_interior(rr.coverage<UnitRamp>(row, column_x(i), y, half_w, half_h));
    };
    // The interior run [a, b): on each side whose distance grows with |x| the interior pixels are
    // those nearest the split.
    int64_t a = split, b = split;
    if (search && rr.side_is_monotone(y, false)) a = last_a = first_where_from(r.ix0, split, last_a, interior);
    if (search && rr.side_is_monotone(y, true))
      b = last_b = first_where_from(split, r.ix1, last_b, [&](int64_t i) { return !interior(i); });
    auto shade = [&](F32 cx, F32 c) {
      return rr.sample(row, rr.coverage<UnitRamp>(row, cx - cx0, y, half_w, half_h), c);
    };
    auto interior_color = [&](F32 c) {
      return Rgba{row.interior[0] * c, row.interior[1] * c, row.interior[2] * c, row.interior[3] * c};
    };
    shade_run<plain>(target, clip, j, r.ix0, a, shade);
    shade_uniform_run<plain>(target, clip, j, a, b, full, interior_color);
    shade_run<plain>(target, clip, j, b, r.ix1, shade);
  });
}

// Colour 1 scaled by three factors, each product taken left to right.
inline Rgba record_color(const RecordFields& f, F32 f1, F32 f2, F32 cov) {
  return Rgba{((f.f[8] * f1) * f2) * cov, ((f.f[9] * f1) * f2) * cov, ((f.f[10] * f1) * f2) * cov,
              ((f.f[11] * f1) * f2) * cov};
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
      draw_rounded_rect<true>(m, r, rr, half_w, half_h, cx0, cy0);
    else
      draw_rounded_rect<false>(m, r, rr, half_w, half_h, cx0, cy0);
  } else {  // kind 6
    TriangleShader tri;
    tri.prepare(f.f[4], f.f[5], f.f[6], f.f[7], f.f[20], f.f[21], i64_from_f32(f.f[16]).v);
    FullColumns full = full_columns(owner<ClipState>(m), r);
    // Each edge's bounds in the last row: where it may cover pixels, and where it surely covers them.
    RunBounds may_last[3], sure_last[3];
    for (int64_t k = 0; k < 3; k++) may_last[k] = sure_last[k] = RunBounds{r.ix0, r.ix1};
    shade_rows(m, r, [&](const auto& target, auto clip_kind, int64_t j, F32 cy, const ClipRow& clip) {
      constexpr bool plain = decltype(clip_kind)::plain;
      TriangleRow row = tri.row(cy);
      // The columns `may` where every edge may cover the pixel: elsewhere the coverage is 0, the
      // sample's alpha 0, and the blend would leave the pixel as it is. Inside them the columns `sure`
      // where every edge surely covers it: there the coverage is 1 and the sample colour 1 times the clip.
      RunBounds may{r.ix0, r.ix1};
      for (int64_t k = 0; k < 3; k++)
        may = narrow_to_run(may, may_last[k],
                            [&](int64_t i) { return tri.e[k].may_cover(row.e[k], column_centre(i)); });
      RunBounds sure = may;
      for (int64_t k = 0; k < 3; k++)
        sure = narrow_to_run(sure, sure_last[k],
                             [&](int64_t i) { return tri.e[k].surely_covers(row.e[k], column_centre(i)); });
      auto shade = [&](F32 cx, F32 c) { return record_color(f, tri.coverage(row, cx), 1.0f, c); };
      shade_run<plain>(target, clip, j, may.lo, sure.lo, shade);
      shade_uniform_run<plain>(target, clip, j, sure.lo, sure.hi, full,
                               [&](F32 c) { return record_color(f, 1.0f, 1.0f, c); });
      shade_run<plain>(target, clip, j, sure.hi, may.hi, shade);
    });
  }
  return 0;
}
