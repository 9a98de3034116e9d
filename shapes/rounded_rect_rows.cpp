// Rounded rectangles and vertical-gradient rectangles (kinds 0 and 4) by rows: record and row values
// formed once (RoundedRectShader, RectRow); on each side whose corner is circular the interior pixels
// of a row form one run that takes the row's interior colour.
#include "shapes/pixel_runs.h"
#include "shapes/rounded_rect.h"
#include "shapes/shape_rows.h"

namespace {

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
    return run_around(lo, hi, split, last, rr->side_is_monotone(y, false), rr->side_is_monotone(y, true),
                      InteriorTest{this, &row, y, false});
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
  int64_t split = first_where(r.ix0, r.ix1, RightOf{px.cx0, 0.0f});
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

}  // namespace

void draw_rounded_rect_rows(Mem m, const PixelRange& r, const RecordFields& f, int64_t kind) {
  RoundedRectShader rr;
  rr.f = f;
  rr.prepare(kind);
  RectCentre c = rect_centre(f);
  if (rr.unit_ramp)
    draw_rounded_rect(m, r, RectPixels<true>{&rr, c.half_w, c.half_h, c.cx0, c.cy0});
  else
    draw_rounded_rect(m, r, RectPixels<false>{&rr, c.half_w, c.half_h, c.cx0, c.cy0});
}
