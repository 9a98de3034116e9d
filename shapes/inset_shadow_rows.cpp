// Inset shadows (kind 3) by rows: the record's own box (SharpBox) and the inner shape (BlurredBox,
// or SharpBox below sigma 0.3) prepared once per record and their row values once per row. Each row
// is cut into pieces where nothing but x changes per pixel: at the columns where the box's and the
// sharp inner shape's corners change sides, and where the blurred inner shape's right terms stop
// being all 0 and its left terms become all 1 (the terms known there are not computed).
#include "shapes/batched_runs.h"
#include "shapes/pixel_runs.h"
#include "shapes/shadow_box.h"
#include "shapes/shape_rows.h"

namespace {

// What a piece knows of the inner shape: the blurred shape's known terms, or the sharp shape's corner.
constexpr int64_t blurred_general = 0;
constexpr int64_t blurred_left_full = 1;    // every left term 1
constexpr int64_t blurred_right_empty = 2;  // every right term 0
constexpr int64_t blurred_interior = 3;     // both: the row's interior coverage
constexpr int64_t sharp_square = 4;
constexpr int64_t sharp_ramp = 5;

// An inset-shadow record in its pixel loops.
struct InsetPixels {
  const RecordFields* f;
  SharpBox box;
  bool blurred;
  BlurredBox inner;
  SharpBox inner_sharp;
  F32 cx0, cy0;  // the box centre, formed as the shaders expect
  F32 ox, oy;    // the inner shape's offset from it

  F32 column_x(int64_t i) const { return column_centre(i) - cx0; }

  struct RightEmptyTest {
    const InsetPixels* p;
    const BlurredRow* row;
    bool negate;
    bool operator()(int64_t i) const { return p->inner.right_empty(*row, p->column_x(i) - p->ox) != negate; }
    RightEmptyTest negated() const { return RightEmptyTest{p, row, !negate}; }
  };
  struct LeftFullTest {
    const InsetPixels* p;
    const BlurredRow* row;
    bool negate;
    bool operator()(int64_t i) const { return p->inner.left_full(*row, p->column_x(i) - p->ox) != negate; }
    LeftFullTest negated() const { return LeftFullTest{p, row, !negate}; }
  };
  // Whether column i lies right of the box centre (x > 0), or of the inner shape's centre.
  struct RightOf {
    const InsetPixels* p;
    F32 offset;
    bool operator()(int64_t i) const { return p->column_x(i) - offset > 0.0f; }
  };
};

// The rows of a piece: the box's and the inner shape's, and the corner radius each uses there.
struct InsetRow {
  SharpRow box;
  F32 box_r;
  BlurredRow inner;
  SharpRow inner_sharp;
  F32 inner_r;
};

// A pixel's sample from its inner coverage: colour 1 times the box's coverage times 1 - the inner one.
template <bool BoxSquare>
__attribute__((always_inline)) inline Rgba inset_sample(const InsetPixels& p, const InsetRow& row, F32 x, F32 in,
                                                        F32 c) {
  F32 b = p.box.coverage<BoxSquare>(row.box, row.box_r, x);
  F32 v = 1.0f - clamp_unit(in);
  return record_color(*p.f, b, v, c);
}

// The pixels of a piece whose inner coverage is cheap: the row's interior, or the sharp inner shape.
template <bool BoxSquare, int64_t Inner>
struct InsetShade {
  const InsetPixels* p;
  const InsetRow* row;
  Rgba operator()(F32 cx, F32 c) const {
    F32 x = cx - p->cx0;
    F32 in;
    if (Inner == blurred_interior) in = row->inner.interior;
    if (Inner == sharp_square) in = p->inner_sharp.coverage<true>(row->inner_sharp, row->inner_r, x - p->ox);
    if (Inner == sharp_ramp) in = p->inner_sharp.coverage<false>(row->inner_sharp, row->inner_r, x - p->ox);
    return inset_sample<BoxSquare>(*p, *row, x, in, c);
  }
};

// The blurred inner shape's coverage at a batch of columns, LeftFull and RightEmpty known.
template <bool LeftFull, bool RightEmpty>
struct InsetCover {
  const InsetPixels* p;
  const InsetRow* row;
  __attribute__((always_inline)) void operator()(const F32 (&cx)[pixel_batch], F32 (&v)[pixel_batch]) const {
    F32 ix[pixel_batch];
    for (int64_t k = 0; k < pixel_batch; k++) ix[k] = (cx[k] - p->cx0) - p->ox;
    p->inner.coverages<LeftFull, RightEmpty>(row->inner, ix, v);
  }
};

template <bool BoxSquare>
struct InsetSample {
  const InsetPixels* p;
  const InsetRow* row;
  __attribute__((always_inline)) Rgba operator()(F32 cx, F32 in, F32 c) const {
    return inset_sample<BoxSquare>(*p, *row, cx - p->cx0, in, c);
  }
};

template <bool BoxSquare, class Target>
void shade_inner(bool plain, const Target& target, const ClipRow& clip, int64_t j, int64_t a, int64_t b,
                 int64_t inner, const InsetPixels& px, const InsetRow& row) {
  InsetSample<BoxSquare> sample{&px, &row};
  switch (inner) {
    case blurred_general:
      return shade_batched_run(plain, target, clip, j, a, b, InsetCover<false, false>{&px, &row}, sample);
    case blurred_left_full:
      return shade_batched_run(plain, target, clip, j, a, b, InsetCover<true, false>{&px, &row}, sample);
    case blurred_right_empty:
      return shade_batched_run(plain, target, clip, j, a, b, InsetCover<false, true>{&px, &row}, sample);
    case blurred_interior:
      return shade_run(plain, target, clip, j, a, b, InsetShade<BoxSquare, blurred_interior>{&px, &row});
    case sharp_square:
      return shade_run(plain, target, clip, j, a, b, InsetShade<BoxSquare, sharp_square>{&px, &row});
    default:
      return shade_run(plain, target, clip, j, a, b, InsetShade<BoxSquare, sharp_ramp>{&px, &row});
  }
}

void draw_inset_shadow(Mem m, const PixelRange& r, const InsetPixels& px) {
  bool plain = owner<ClipState>(m).clip_plain != 0;
  // The first columns right of the box centre and of the sharp inner shape's centre.
  int64_t box_split = first_where(r.ix0, r.ix1, InsetPixels::RightOf{&px, 0.0f});
  int64_t inner_split = px.blurred ? r.ix0 : first_where(r.ix0, r.ix1, InsetPixels::RightOf{&px, px.ox});
  int64_t last_a = r.ix0, last_b = r.ix1;
  shade_rows(m, r, [&](const auto& target, int64_t j, F32 cy, const ClipRow& clip) {
    F32 y = cy - px.cy0;
    F32 iy = y - px.oy;
    InsetRow row;
    row.box = px.box.row(y);
    // Known terms of the blurred inner shape: all right terms 0 before a, all left terms 1 from b.
    int64_t a = r.ix0, b = r.ix1;
    if (px.blurred) {
      row.inner = px.inner.row(iy);
      a = last_a = first_where_from(r.ix0, r.ix1, last_a, InsetPixels::RightEmptyTest{&px, &row.inner, true});
      b = last_b = first_where_from(r.ix0, r.ix1, last_b, InsetPixels::LeftFullTest{&px, &row.inner, false});
    } else {
      row.inner_sharp = px.inner_sharp.row(iy);
    }
    int64_t cuts[3] = {box_split, px.blurred ? a : inner_split, px.blurred ? b : inner_split};
    for (int64_t s = 0; s < 3; s++)
      for (int64_t t = s + 1; t < 3; t++)
        if (cuts[t] < cuts[s]) {
          int64_t tmp = cuts[s];
          cuts[s] = cuts[t];
          cuts[t] = tmp;
        }
    int64_t start = r.ix0;
    for (int64_t s = 0; s <= 3; s++) {
      int64_t end = s < 3 ? min_i64(max_i64(cuts[s], start), r.ix1).v : r.ix1;
      if (end > start) {
        row.box_r = start >= box_split ? row.box.r_right : row.box.r_left;
        int64_t inner;
        if (px.blurred) {
          inner = (start >= b ? blurred_left_full : blurred_general) | (start < a ? blurred_right_empty : 0);
        } else {
          row.inner_r = start >= inner_split ? row.inner_sharp.r_right : row.inner_sharp.r_left;
          inner = row.inner_r == 0.0f ? sharp_square : sharp_ramp;
        }
        if (row.box_r == 0.0f)
          shade_inner<true>(plain, target, clip, j, start, end, inner, px, row);
        else
          shade_inner<false>(plain, target, clip, j, start, end, inner, px, row);
      }
      start = end;
    }
  });
}

}  // namespace

void draw_inset_shadow_rows(Mem m, const PixelRange& r, const RecordFields& f) {
  using namespace shadow_constants;
  InsetPixels px;
  px.f = &f;
  const F32 half = 1.0f / 2.0f;
  F32 half_w = f.f[2] * half;
  F32 half_h = f.f[3] * half;
  px.cx0 = f.f[0] + half_w;
  px.cy0 = f.f[1] + half_h;
  px.box.prepare(half_w, half_h, f.f[4], f.f[5], f.f[6], f.f[7]);
  F32 spread = f.f[16];
  F32 ihw = max_f32(half_w - spread, 0.0f);
  F32 ihh = max_f32(half_h - spread, 0.0f);
  px.ox = f.f[20];
  px.oy = f.f[21];
  px.blurred = !(f.f[18] < SHARP_INSET);
  if (px.blurred) {
    F32 mr = min_f32(ihw, ihh);
    F32 c[4];
    for (int64_t k = 0; k < 4; k++) c[k] = max_f32(min_f32(abs_f32(f.f[4 + k]) - spread, mr), 0.0f);
    px.inner.prepare(ihw, ihh, f.f[18], c[0], c[1], c[2], c[3]);
  } else {
    px.inner_sharp.prepare(ihw, ihh, shrink_toward_zero(f.f[4], spread), shrink_toward_zero(f.f[5], spread),
                           shrink_toward_zero(f.f[6], spread), shrink_toward_zero(f.f[7], spread));
  }
  draw_inset_shadow(m, r, px);
}
