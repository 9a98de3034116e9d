// Lines (kind 5) by rows: the segment prepared once per record (LineShader), its row terms once per
// row, and per row only the columns near the segment shaded. Every other pixel of the row gets
// coverage 0, a sample of alpha 0 that the blend would ignore.
#include "shapes/line.h"
#include "shapes/pixel_runs.h"
#include "shapes/shape_rows.h"

namespace {

// Where a row can have coverage: a pixel of positive coverage lies less than w + 0.5 from the segment
// (the butt rectangle lies within w of it, and a dot around A within w of A), measured exactly. The
// shader's float distance errs from the exact one by some tens of units in the last place of the
// largest coordinate M involved (pixel centres and endpoints; every step is one rounding of values up
// to a few M), far below the margin 1 + M / 2^16 (256 such units) added here. So the capsule of radius
// w + 0.5 + margin holds every pixel centre of positive coverage; its intersection with the row's
// centre line is found in double, whose own errors are smaller still.
struct LineReach {
  F64 ax, ay, bx, by;
  F64 ux, uy, len;  // unit vector and length of B - A (len 0: A and B coincide)
  F64 reach;

  void prepare(const RecordFields& f, const LineShader& ln, const PixelRange& r) {
    ax = f64_from_f32(f.f[4]), ay = f64_from_f32(f.f[5]);
    bx = f64_from_f32(f.f[6]), by = f64_from_f32(f.f[7]);
    F64 dx = bx - ax, dy = by - ay;
    len = sqrt_f64(dx * dx + dy * dy);
    ux = len > 0.0 ? dx / len : F64(0.0);
    uy = len > 0.0 ? dy / len : F64(0.0);
    const F64 coords[8] = {f64_from_i64(I64(r.ix0)), f64_from_i64(I64(r.ix1)), f64_from_i64(I64(r.iy0)),
                           f64_from_i64(I64(r.iy1)), ax, ay, bx, by};
    F64 mag = 0.0;
    for (F64 v : coords) mag = max_f64(mag, magnitude(v));
    reach = ((f64_from_f32(ln.w) + 0.5) + 1.0) + mag / 65536.0;
  }

  static F64 magnitude(F64 v) { return v < 0.0 ? -v : v; }
  static F64 max_f64(F64 a, F64 b) { return a > b ? a : b; }
  static F64 min_f64(F64 a, F64 b) { return a < b ? a : b; }

  // The x range [lo, hi] of the row y within reach of the disc around (cx, cy); false when none.
  bool disc(F64 cx, F64 cy, F64 y, F64& lo, F64& hi) const {
    F64 dy = y - cy;
    F64 rem = reach * reach - dy * dy;
    if (rem < 0.0) return false;
    F64 h = sqrt_f64(rem);
    lo = cx - h, hi = cx + h;
    return true;
  }

  // The x range of the row y within reach of the segment's strip (points whose projection falls on the
  // segment); false when none.
  bool strip(F64 y, F64& lo, F64& hi) const {
    if (!(len > 0.0)) return false;
    F64 dy = y - ay;
    const F64 inf = F64::from_bits(0x7FF0000000000000u);
    lo = -inf, hi = inf;
    // Across: |ux * dy - uy * (x - ax)| <= reach.
    F64 c = ux * dy;
    if (uy != 0.0) {
      F64 a = (c - reach) / uy, b = (c + reach) / uy;
      lo = max_f64(lo, min_f64(a, b)), hi = min_f64(hi, max_f64(a, b));
    } else if (magnitude(c) > reach) {
      return false;
    }
    // Along: 0 <= ux * (x - ax) + uy * dy <= len.
    F64 p = uy * dy;
    if (ux != 0.0) {
      F64 a = (-p) / ux, b = (len - p) / ux;
      lo = max_f64(lo, min_f64(a, b)), hi = min_f64(hi, max_f64(a, b));
    } else if (p < 0.0 || p > len) {
      return false;
    }
    lo = ax + lo, hi = ax + hi;
    return lo <= hi;
  }

  // The x range of the row y within reach of the segment; false when none.
  bool span(F64 y, F64& lo, F64& hi) const {
    bool any = false;
    F64 l, h;
    auto take = [&](bool ok) {
      if (!ok) return;
      lo = any ? min_f64(lo, l) : l;
      hi = any ? max_f64(hi, h) : h;
      any = true;
    };
    take(disc(ax, ay, y, l, h));
    take(disc(bx, by, y, l, h));
    take(strip(y, l, h));
    return any;
  }
};

// Whether column i's centre lies at or beyond x (strictly beyond when strict).
struct CentreFrom {
  F64 x;
  bool strict;
  bool operator()(int64_t i) const {
    F64 c = f64_from_i64(I64(i)) + 0.5;
    return strict ? c > x : c >= x;
  }
};

template <int Kind>
struct LineShade {
  const RecordFields* f;
  const LineShader* ln;
  const LineRow* row;
  Rgba operator()(F32 cx, F32 c) const { return record_color(*f, ln->coverage<Kind>(*row, cx), 1.0f, c); }
};

template <int Kind>
void draw_line(Mem m, const PixelRange& r, const RecordFields& f, const LineShader& ln) {
  LineReach reach;
  reach.prepare(f, ln, r);
  bool plain = owner<ClipState>(m).clip_plain != 0;
  RunBounds last{r.ix0, r.ix1};
  shade_rows(m, r, [&](const auto& target, int64_t j, F32 cy, const ClipRow& clip) {
    F64 lo, hi;
    if (!reach.span(f64_from_f32(cy), lo, hi)) return;
    // The columns whose centres lie in [lo, hi], searched from the last row's.
    int64_t i0 = first_where_from(r.ix0, r.ix1, last.lo, CentreFrom{lo, false});
    int64_t i1 = first_where_from(i0, r.ix1, last.hi, CentreFrom{hi, true});
    last = RunBounds{i0, i1};
    LineRow row = ln.row(cy);
    shade_run(plain, target, clip, j, i0, i1, LineShade<Kind>{&f, &ln, &row});
  });
}

}  // namespace

void draw_line_rows(Mem m, const PixelRange& r, const RecordFields& f) {
  LineShader ln;
  ln.prepare(f);
  if (ln.draws_nothing()) return;
  if (ln.degenerate)
    draw_line<0>(m, r, f, ln);
  else if (ln.round)
    draw_line<1>(m, r, f, ln);
  else
    draw_line<2>(m, r, f, ln);
}
