// The row machinery of the shape renderer's fast paths: the visited pixel range, the row walk with the
// target resolved once per record, pixel runs shaded one by one or as one uniform sample, and searches
// for the columns where a test that is monotone along a row changes.
//
// Every kind's row loop (the *_rows.cpp files) gives exactly the bytes of the per-pixel path
// (draw_shape_record_per_pixel): a column left out of a run is one whose sample the blend would ignore,
// a uniform run one whose every pixel would get the same sample.
#pragma once
#include <stdint.h>
#include "compose/blend.h"
#include "compose/clip.h"
#include "shapes/record_fields.h"
#include "support/mem.h"
#include "support/numeric.h"

// The pixels visited by a record: columns [ix0, ix1) of rows [iy0, iy1).
struct PixelRange {
  int64_t ix0, ix1, iy0, iy1;
};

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

inline F32 column_centre(int64_t i) { return f32_from_i64(I64(i)) + 0.5f; }

// A run of columns [lo, hi).
struct RunBounds {
  int64_t lo, hi;
};

// Whether column i lies right of x0, x measured from origin.
struct RightOf {
  F32 origin, x0;
  bool operator()(int64_t i) const { return column_centre(i) - origin > x0; }
};

// The run of columns around split, among [lo, hi), where the test holds, for a test that holds from a
// column at most split up to one at least split: its start, when `left` is set, the first column of
// [lo, split) from which starts(i) holds; its end, when `right` is set, the first column of [split, hi)
// from which ends(i) holds; a side not searched ends at split. last holds the run found in the row
// before, where the searches start, and is updated.
template <class Starts, class Ends>
RunBounds run_around(int64_t lo, int64_t hi, int64_t split, RunBounds& last, bool left, const Starts& starts,
                     bool right, const Ends& ends) {
  RunBounds run{split, split};
  if (left) run.lo = last.lo = first_where_from(lo, split, last.lo, starts);
  if (right) run.hi = last.hi = first_where_from(split, hi, last.hi, ends);
  return run;
}

// run_around for a test pred(i) of the run's columns: it starts where pred begins to hold and ends
// where pred.negated() does.
template <class Pred>
RunBounds run_around(int64_t lo, int64_t hi, int64_t split, RunBounds& last, bool left, bool right,
                     const Pred& pred) {
  return run_around(lo, hi, split, last, left, pred, right, pred.negated());
}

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

inline FullColumns full_columns(const ClipState& cs, const PixelRange& r) {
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
