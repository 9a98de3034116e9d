// Gradient fills (kind 11) by rows: record values formed once (GradientShader), the parameter's y term
// once per row. Unslanted, on each side whose corner is circular the pixels of edge coverage 1 form one
// run per row, which skips the distance; where the gradient has no x rate such a run is one colour.
#include "shapes/color_ramp.h"
#include "shapes/gradient.h"
#include "shapes/pixel_runs.h"
#include "shapes/shape_rows.h"

namespace {

// Rows narrower than this are shaded pixel by pixel without looking for a run of coverage 1.
constexpr int64_t interior_search_min_width = 8;

// A gradient record in its pixel loops: the shader, the rect's half sizes and centre. Radial and
// Hard must be the shader's radial and hard.
template <bool Radial, bool Hard>
struct GradientPixels {
  const GradientShader* g;
  F32 half_w, half_h, cx0, cy0;

  F32 column_x(int64_t i) const { return column_centre(i) - cx0; }

  // The sample at pixel centre x cx of a row (y relative to the centre, term its parameter term); edge
  // coverage 1 when Interior. A pixel beyond a non-extending stop gets alpha 0, which the blend ignores.
  template <bool Interior>
  Rgba shade(F32 term, F32 y, F32 cx, F32 c) const {
    F32 x = cx - cx0;
    F32 t = g->parameter<Radial>(term, cx, x);
    if (!g->drawn(t)) return Rgba{0.0f, 0.0f, 0.0f, 0.0f};
    F32 mix = g->mix<Hard>(t);
    F32 cov = Interior ? F32(1.0f) : g->coverage(x, y, half_w, half_h);
    return color_ramp_sample(g->f, mix, cov, c);
  }

  // Whether column i of a row has edge coverage 1 (negated when negate is set).
  struct InteriorTest {
    const GradientPixels* p;
    F32 y;
    bool negate;
    bool operator()(int64_t i) const {
      return (p->g->coverage(p->column_x(i), y, p->half_w, p->half_h) == 1.0f) != negate;
    }
    InteriorTest negated() const { return InteriorTest{p, y, !negate}; }
  };

  // The run of coverage 1 among the columns [lo, hi) of a row, split being the first column right of
  // the centre; last holds the run of the row before, where the searches start, and is updated.
  __attribute__((noinline)) RunBounds interior_run(F32 y, int64_t lo, int64_t hi, int64_t split,
                                                   RunBounds& last) const {
    return run_around(lo, hi, split, last, g->side_is_monotone(y, false), g->side_is_monotone(y, true),
                      InteriorTest{this, y, false});
  }
};

template <bool Radial, bool Hard, bool Interior>
struct GradientShade {
  const GradientPixels<Radial, Hard>* p;
  F32 term, y;
  Rgba operator()(F32 cx, F32 c) const { return p->template shade<Interior>(term, y, cx, c); }
};

template <bool Radial, bool Hard>
void draw_gradient(Mem m, const PixelRange& r, const GradientPixels<Radial, Hard>& px) {
  const GradientShader& g = *px.g;
  int64_t split = first_where(r.ix0, r.ix1, RightOf{px.cx0, 0.0f});
  bool search = g.has_interior_runs() && r.ix1 - r.ix0 >= interior_search_min_width;
  bool uniform = g.uniform_rows();
  const ClipState& cs = owner<ClipState>(m);
  bool plain = cs.clip_plain != 0;
  FullColumns full = full_columns(cs, r);
  RunBounds last{split, split};
  shade_rows(m, r, [&](const auto& target, int64_t j, F32 cy, const ClipRow& clip) {
    F32 y = cy - px.cy0;
    F32 term = g.row_term(cy, y);
    RunBounds run = search ? px.interior_run(y, r.ix0, r.ix1, split, last) : RunBounds{split, split};
    GradientShade<Radial, Hard, false> edge{&px, term, y};
    shade_run(plain, target, clip, j, r.ix0, run.lo, edge);
    if (uniform) {
      // One t for the whole row: its interior is one colour, or untouched beyond a stop.
      F32 t = g.parameter<false>(term, 0.0f, 0.0f);
      if (g.drawn(t)) {
        Rgba s = color_ramp_sample(g.f, g.template mix<Hard>(t), 1.0f, 1.0f);
        UniformShade interior{{s.r, s.g, s.b, s.a}};
        shade_uniform_run(plain, target, clip, j, run.lo, run.hi, full, interior);
      }
    } else {
      shade_run(plain, target, clip, j, run.lo, run.hi, GradientShade<Radial, Hard, true>{&px, term, y});
    }
    shade_run(plain, target, clip, j, run.hi, r.ix1, edge);
  });
}

template <bool Radial>
void draw_gradient(Mem m, const PixelRange& r, const GradientShader& g, const RectCentre& c) {
  if (g.hard)
    draw_gradient(m, r, GradientPixels<Radial, true>{&g, c.half_w, c.half_h, c.cx0, c.cy0});
  else
    draw_gradient(m, r, GradientPixels<Radial, false>{&g, c.half_w, c.half_h, c.cx0, c.cy0});
}

}  // namespace

void draw_gradient_rows(Mem m, const PixelRange& r, const RecordFields& f) {
  GradientShader g;
  g.f = f;
  g.prepare();
  RectCentre c = rect_centre(f);
  if (g.radial)
    draw_gradient<true>(m, r, g, c);
  else
    draw_gradient<false>(m, r, g, c);
}
