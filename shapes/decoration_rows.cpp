// Border decorations (kind 10) by rows.
//
// Dashed border: the dash path and pattern are prepared once per record, the ring's row terms, the
// path's row values and the colour ramp once per row. The columns split once per record where the
// ring's corners change sides (x > 0 from the rect centre) and where the dash quadrant does (x > w / 2
// from the top-left corner), so the pixel loops make neither test. Inside the band, where the ring's
// inner edge coverage is 1, the ring is exactly 0 and so is the sample's alpha: the blend would leave
// those pixels as they are, and on each side with a circular corner they form one run per row (the
// distance grows with |x| there), which is skipped.
//
// Decoration line: the columns whose pixel box misses [0, field 2] get coverage 0 and are left out
// once per record; rows whose coverage is provably 0 all along are skipped (the dotted line's rows
// whose disc distance exceeds the radius by half a pixel even at a disc centre, the dashed line's rows
// outside the band, the wavy line's rows farther from the axis than the amplitude, the half thickness
// and a pixel). The wavy line goes by strips of columns: for each column the rows where the wave
// can come near enough to be drawn are bounded once, so only the pixels near the wave are shaded, and
// their distances are evaluated several at a time.
#include "shapes/decoration.h"
#include "shapes/decoration_pixel.h"
#include "shapes/pixel_runs.h"
#include "shapes/shape_rows.h"

namespace {

// Rows narrower than this are shaded pixel by pixel without looking for the band's inner run.
constexpr int64_t inner_search_min_width = 8;

// A dashed-border record in its pixel loops.
struct BorderPixels {
  const RecordFields* f;
  F32 half_w, half_h, cx0, cy0;  // half sizes and centre, as the shaders form them
  F32 s, stroke;                  // the ring's ramp width and the stroke width
  BorderPath path;
  DashPattern dash;

  // The ring band at distance d from the outline: the two edge coverages; the band's inside is where
  // the inner one is 1.
  F32 inner_edge(F32 d) const { return clamp_unit(0.5f - (d + stroke) / s); }
  F32 ring(F32 d) const { return clamp_unit(0.5f - d / s) - inner_edge(d); }
};

// The values of one row: the colour ramp at the row's t, the ring's sides and the path's row.
struct BorderRow {
  F32 ramp[4];
  RingSide side[2];  // left (x <= 0), right (x > 0)
  BorderPathRow path;
};

// The pixels of a row in one quadrant of the path (Right, Bottom) and one side of the ring.
template <bool Right, bool Bottom>
struct BorderShade {
  const BorderPixels* p;
  const BorderRow* row;
  const RingSide* side;
  Rgba operator()(F32 cx, F32 c) const {
    F32 d = side->distance(cx - p->cx0);
    F32 ring = p->ring(d);
    F32 dash = p->dash.coverage(p->path.position<Right, Bottom>(row->path, cx - p->f->f[0]));
    F32 cov = ring * dash;
    return Rgba{(row->ramp[0] * cov) * c, (row->ramp[1] * cov) * c, (row->ramp[2] * cov) * c,
                (row->ramp[3] * cov) * c};
  }
};

// Whether column i lies inside the band (negated when negate is set), on one side of one row.
struct InsideBand {
  const BorderPixels* p;
  const RingSide* side;
  bool negate;
  bool operator()(int64_t i) const {
    return (p->inner_edge(side->distance(column_centre(i) - p->cx0)) >= 1.0f) != negate;
  }
  InsideBand negated() const { return InsideBand{p, side, !negate}; }
};

template <class Target>
void shade_border_piece(bool plain, const Target& target, const ClipRow& clip, int64_t j, int64_t a, int64_t b,
                        const BorderPixels& px, const BorderRow& row, bool ring_right, bool quad_right) {
  if (a >= b) return;
  const RingSide* side = &row.side[ring_right ? 1 : 0];
  if (quad_right) {
    if (row.path.bottom)
      shade_run(plain, target, clip, j, a, b, BorderShade<true, true>{&px, &row, side});
    else
      shade_run(plain, target, clip, j, a, b, BorderShade<true, false>{&px, &row, side});
  } else {
    if (row.path.bottom)
      shade_run(plain, target, clip, j, a, b, BorderShade<false, true>{&px, &row, side});
    else
      shade_run(plain, target, clip, j, a, b, BorderShade<false, false>{&px, &row, side});
  }
}

void draw_dashed_border(Mem m, const PixelRange& r, const BorderPixels& px) {
  const RecordFields& f = *px.f;
  int64_t ring_split = first_where(r.ix0, r.ix1, RightOf{px.cx0, 0.0f});
  int64_t quad_split = first_where(r.ix0, r.ix1, RightOf{f.f[0], px.path.mid_x});
  int64_t cut[4] = {r.ix0, min_i64(ring_split, quad_split).v, max_i64(ring_split, quad_split).v, r.ix1};
  bool search = r.ix1 - r.ix0 >= inner_search_min_width;
  bool plain = owner<ClipState>(m).clip_plain != 0;
  F32 t_scale = max_f32(f.f[3], 1.0f);
  RunBounds last{ring_split, ring_split};
  shade_rows(m, r, [&](const auto& target, int64_t j, F32 cy, const ClipRow& clip) {
    BorderRow row;
    F32 ly = cy - f.f[1];
    F32 t = clamp_unit(ly / t_scale);
    for (int64_t i = 0; i < 4; i++) row.ramp[i] = lerp_f32(f.f[8 + i], f.f[12 + i], t);
    F32 y = cy - px.cy0;
    row.side[0].prepare(f, y, false, px.half_w, px.half_h);
    row.side[1].prepare(f, y, true, px.half_w, px.half_h);
    row.path = px.path.row(ly);
    // The band's inside: the columns nearest the centre on each side with a circular corner.
    RunBounds inside{ring_split, ring_split};
    if (search)
      inside = run_around(r.ix0, r.ix1, ring_split, last, !row.side[0].smooth, InsideBand{&px, &row.side[0], false},
                          !row.side[1].smooth, InsideBand{&px, &row.side[1], true});
    for (int64_t k = 0; k < 3; k++) {
      int64_t a = cut[k], b = cut[k + 1];
      if (a >= b) continue;
      bool ring_right = a >= ring_split, quad_right = a >= quad_split;
      shade_border_piece(plain, target, clip, j, a, min_i64(b, inside.lo).v, px, row, ring_right, quad_right);
      shade_border_piece(plain, target, clip, j, max_i64(a, inside.hi).v, b, px, row, ring_right, quad_right);
    }
  });
}

// A decoration-line record in its pixel loops.
struct LinePixels {
  const RecordFields* f;
  F32 P, yc0, ht, rd, fade, phase;  // yc0 = field 3 * 0.5
  // dashed line
  F32 dl, hd, neg_hd, neg_ht;
  bool solid;
  SineWave wave;

  F32 column_x(F32 cx) const { return cx - f->f[0]; }
  // The part of the pixel's span [x - 0.5, x + 0.5] inside [0, field 2].
  F32 span(F32 x) const { return clamp_unit(min_f32(f->f[2], x + 0.5f) - max_f32(0.0f, x - 0.5f)); }
};

struct LineRow {
  F32 yc, neg_yc, yc2, cy;
};

struct DottedShade {
  const LinePixels* p;
  const LineRow* row;
  Rgba operator()(F32 cx, F32 c) const {
    const F32 half = 0.5f;
    F32 x = p->column_x(cx);
    F32 xs = x + p->phase;
    F32 dx = xs - (floor_f32(xs / p->P) + half) * p->P;
    F32 cov = (clamp_unit(half - (sqrt_f32(dx * dx + row->yc2) - p->rd)) * p->fade) * p->span(x);
    return record_color(*p->f, cov, 1.0f, c);
  }
};

struct DashedShade {
  const LinePixels* p;
  const LineRow* row;
  Rgba operator()(F32 cx, F32 c) const {
    const F32 half = 0.5f;
    F32 x = p->column_x(cx);
    F32 u = (x + p->phase) - p->hd;
    F32 r = u - p->P * floor_f32(u / p->P + half);
    F32 cd = clamp_unit(min_f32(p->hd, r + half) - max_f32(p->neg_hd, r - half));
    return record_color(*p->f, (cd * p->span(x)) * row->cy, 1.0f, c);
  }
};

// A dashed line whose dash is at least the period: solid.
struct SolidShade {
  const LinePixels* p;
  const LineRow* row;
  Rgba operator()(F32 cx, F32 c) const { return record_color(*p->f, p->span(p->column_x(cx)) * row->cy, 1.0f, c); }
};

// Where a wavy line's coverage can be nonzero. The distance computed for a point is that from its
// folded position to a point of the wave, so it is never below the true distance from the folded
// position to the wave by more than the roundings of its last steps (a part in 2^18 of the period,
// amplitude and offset, with room to spare). A pixel is left out when its true distance is at least
// R = rd + 0.5 + that margin: then the computed one is at least rd + 0.5 and the coverage exactly 0.
// For each column the wave's height over the folded window [xr - R, xr + R] is bounded (an endpoint or
// the crest, the sine taken with a margin for its own error); if the true distance were below R the
// nearest point of the wave would lie in the window, so the row's offset lies within R of that range
// whenever the pixel can be drawn.
struct WaveColumn {
  F64 lo, hi;  // the column can be drawn only in rows whose offset yc from the axis lies strictly between
};

struct WaveBounds {
  const SineWave* wave;
  F64 P, A, R, sin_margin, K;
  bool narrow;  // the window is narrow enough against the period for the bound (else nothing is left out)

  void prepare(const SineWave& w, F32 rd, F32 max_abs_yc) {
    wave = &w;
    P = f64_from_f32(w.P), A = f64_from_f32(w.A);
    F64 margin = ((P + A) + (f64_from_f32(max_abs_yc) + F64(1.0))) * F64(0x1p-18);
    R = (f64_from_f32(rd) + F64(0.5)) + margin;
    sin_margin = A * F64(0x1p-20);
    K = F64(6.283185307179586) / P;
    narrow = R * F64(2.0) < P * F64(0.45);
  }

  F64 sine(F64 x) const { return f64_from_f32(sin_or_cos_f32(f32_from_f64(K * x), 0)); }

  WaveColumn column(F32 xs) const {
    const WaveColumn all{F64(-1e300), F64(1e300)};
    if (!narrow) return all;
    F32 xr;
    bool mirrored;
    wave->fold(xs, xr, mirrored);
    F64 u = f64_from_f32(xr) - R, v = f64_from_f32(xr) + R;
    F64 quarter = P * F64(0.25);
    // Within (-P / 4, 3P / 4) the sine rises to the crest at P / 4 and falls after it.
    if (!(u > -quarter) || !(v < quarter * F64(3.0))) return all;
    F64 su = sine(u), sv = sine(v);
    F64 top = u <= quarter && v >= quarter ? F64(1.0) : su > sv ? su : sv;
    F64 bottom = su < sv ? su : sv;
    F64 lo = ((A * bottom) - sin_margin) - R, hi = ((A * top) + sin_margin) + R;
    return mirrored ? WaveColumn{-hi, -lo} : WaveColumn{lo, hi};
  }
};

// Columns handled at once: their bounds are formed for all rows of the record.
constexpr int64_t wave_strip_width = 64;
// Pixels whose distances are evaluated side by side.
constexpr int wave_lanes = 8;

// The pixels [i0, i1) of row j of a wavy line: those whose column allows the row and whose clip
// coverage is positive, their distances evaluated wave_lanes at a time, blended in column order.
template <bool Plain, class Target>
__attribute__((noinline)) void shade_wave_run(const Target& target, const ClipRow& clip, int64_t j, int64_t i0,
                                              int64_t i1, const WaveColumn* columns, const LinePixels& p,
                                              const LineRow& row) {
  const F32 half = 0.5f;
  F64 yc = f64_from_f32(row.yc);
  int64_t column[wave_lanes];
  F32 x[wave_lanes], xs[wave_lanes], c[wave_lanes], dist[wave_lanes];
  int n = 0;
  auto flush = [&] {
    for (int l = n; l < wave_lanes; l++) xs[l] = 0.0f;
    p.wave.distances<wave_lanes>(xs, row.yc, row.neg_yc, dist);
    for (int l = 0; l < n; l++) {
      F32 cov = (clamp_unit(half - (dist[l] - p.rd)) * p.fade) * p.span(x[l]);
      Rgba s = record_color(*p.f, cov, 1.0f, c[l]);
      target.blend(target.element(column[l], j), s.r, s.g, s.b, s.a);
    }
    n = 0;
  };
  for (int64_t i = i0; i < i1; i++) {
    const WaveColumn& w = columns[i - i0];
    if (!(yc > w.lo && yc < w.hi)) continue;
    F32 cx = column_centre(i);
    F32 cc = clip.at<Plain>(cx);
    if (!(cc > 0.0f)) continue;
    column[n] = i;
    x[n] = p.column_x(cx);
    xs[n] = x[n] + p.phase;
    c[n] = cc;
    if (++n == wave_lanes) flush();
  }
  if (n > 0) flush();
}

// Whether column i's pixel box reaches past the line's start (x + 0.5 > 0), or, with end, whether it
// still starts before the line's end (x - 0.5 < field 2) — negated for the search when end is set.
struct LineColumns {
  const LinePixels* p;
  bool end;
  bool operator()(int64_t i) const {
    F32 x = p->column_x(column_centre(i));
    return end ? !(x - 0.5f < p->f->f[2]) : x + 0.5f > 0.0f;
  }
};

// Whether every pixel of the row with offset yc from the line's axis gets coverage 0: for the wave
// when |yc| exceeds the amplitude, the radius rd and one pixel with a margin for the roundings of the
// distance (each float operation off by at most a part in 2^24 of its operands): then the computed
// distance is at least |yc| - amplitude less those roundings, more than rd + 0.5.
bool wave_row_is_clear(const LinePixels& p, F32 yc) {
  F64 ay = f64_from_f32(abs_f32(yc)), a = f64_from_f32(p.wave.A), rd = f64_from_f32(p.rd);
  F64 margin = (ay + a + rd) * F64(0x1p-20);
  return (ay - a) - rd >= F64(1.0) + margin;
}

// The row values of pixel centre y cy.
LineRow line_row(const LinePixels& px, F32 cy) {
  LineRow row;
  F32 y = cy - px.f->f[1];
  row.yc = y - px.yc0;
  row.neg_yc = -row.yc;
  row.yc2 = row.yc * row.yc;
  row.cy = 0.0f;
  return row;
}

void draw_wavy_line(Mem m, const PixelRange& r, const LinePixels& px, int64_t c0, int64_t c1) {
  bool plain = owner<ClipState>(m).clip_plain != 0;
  // The offsets of the first and last rows bound every row's (they grow with the row).
  F32 first = line_row(px, f32_from_i64(I64(r.iy0)) + 0.5f).yc;
  F32 last = line_row(px, f32_from_i64(I64(r.iy1 - 1)) + 0.5f).yc;
  WaveBounds bounds;
  bounds.prepare(px.wave, px.rd, max_f32(abs_f32(first), abs_f32(last)));
  WaveColumn columns[wave_strip_width];
  for (int64_t s0 = c0; s0 < c1; s0 += wave_strip_width) {
    int64_t s1 = min_i64(s0 + wave_strip_width, c1).v;
    for (int64_t i = s0; i < s1; i++) columns[i - s0] = bounds.column(px.column_x(column_centre(i)) + px.phase);
    shade_rows(m, PixelRange{s0, s1, r.iy0, r.iy1}, [&](const auto& target, int64_t j, F32 cy, const ClipRow& clip) {
      LineRow row = line_row(px, cy);
      if (wave_row_is_clear(px, row.yc)) return;
      if (plain)
        shade_wave_run<true>(target, clip, j, s0, s1, columns, px, row);
      else
        shade_wave_run<false>(target, clip, j, s0, s1, columns, px, row);
    });
  }
}

void draw_line(Mem m, const PixelRange& r, const LinePixels& px, DecorationStyle style) {
  int64_t c0 = first_where(r.ix0, r.ix1, LineColumns{&px, false});
  int64_t c1 = first_where(c0, r.ix1, LineColumns{&px, true});
  if (c0 >= c1) return;
  if (style == wavy_line) return draw_wavy_line(m, r, px, c0, c1);
  bool plain = owner<ClipState>(m).clip_plain != 0;
  shade_rows(m, r, [&](const auto& target, int64_t j, F32 cy, const ClipRow& clip) {
    const F32 half = 0.5f;
    LineRow row = line_row(px, cy);
    if (style == dotted_line) {
      // The disc distance is at least sqrt(yc * yc) - rd at every column (dx * dx >= 0).
      if (clamp_unit(half - (sqrt_f32(row.yc2) - px.rd)) <= 0.0f) return;
      shade_run(plain, target, clip, j, c0, c1, DottedShade{&px, &row});
    } else {
      row.cy = clamp_unit(min_f32(px.ht, row.yc + half) - max_f32(px.neg_ht, row.yc - half));
      if (row.cy <= 0.0f) return;
      if (px.solid)
        shade_run(plain, target, clip, j, c0, c1, SolidShade{&px, &row});
      else
        shade_run(plain, target, clip, j, c0, c1, DashedShade{&px, &row});
    }
  });
}

}  // namespace

void draw_decoration_rows(Mem m, const PixelRange& r, const RecordFields& f) {
  const F32 half = 1.0f / 2.0f;
  DecorationStyle style = decoration_style(f.f[23]);
  if (style != dashed_border) {
    if (f.f[16] <= 0.0f) return;  // no thickness: coverage 0 everywhere
    LinePixels px;
    px.f = &f;
    F32 th = f.f[16];
    px.P = max_f32(f.f[20], 1.0f);
    px.yc0 = f.f[3] * half;
    px.ht = th * half;
    px.neg_ht = -px.ht;
    px.rd = max_f32(px.ht, half);
    px.fade = min_f32(th, 1.0f);
    px.phase = f.f[22];
    px.dl = max_f32(0.0f, min_f32(px.P, f.f[21]));
    px.solid = px.dl >= px.P;
    px.hd = px.dl * half;
    px.neg_hd = -px.hd;
    px.wave.prepare(px.P, max_f32(f.f[21], 0.0f));
    draw_line(m, r, px, style);
    return;
  }
  BorderPixels px;
  px.f = &f;
  RectCentre c = rect_centre(f);
  px.half_w = c.half_w, px.half_h = c.half_h, px.cx0 = c.cx0, px.cy0 = c.cy0;
  px.s = max_f32(half, f.f[18]) * 2.0f;
  px.stroke = f.f[16];
  px.path.prepare(f);
  px.dash.prepare(f, px.path.total);
  draw_dashed_border(m, r, px);
}
