// Inset shadows (kind 3) by rows: the record's own box (SharpBox) and the inner shape (BlurredBox,
// or SharpBox below sigma 0.3) prepared once per record and their row values once per row. Each row
// is cut into pieces where nothing but x changes per pixel: at the columns where the box's and the
// sharp inner shape's corners change sides, and where the blurred inner shape's right terms stop
// being all 0 and its left terms become all 1 (the terms known there are not computed).
#include "shapes/pixel_runs.h"
#include "shapes/shadow_pieces.h"
#include "shapes/shape_rows.h"

namespace {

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

void draw_inset_shadow(Mem m, const PixelRange& r, const InsetPixels& px) {
  const RecordFields& f = *px.f;
  bool plain = owner<ClipState>(m).clip_plain != 0;
  // The first columns right of the box centre and of the sharp inner shape's centre.
  int64_t box_split = first_where(r.ix0, r.ix1, InsetPixels::RightOf{&px, 0.0f});
  int64_t inner_split = px.blurred ? r.ix0 : first_where(r.ix0, r.ix1, InsetPixels::RightOf{&px, px.ox});
  int64_t last_a = r.ix0, last_b = r.ix1;
  shade_rows(m, r, [&](const auto& target, int64_t j, F32 cy, const ClipRow& clip) {
    F32 y = cy - px.cy0;
    F32 iy = y - px.oy;
    SharpRow box_row = px.box.row(y);
    BlurredRow inner_row;
    SharpRow sharp_row;
    // Known terms of the blurred inner shape: all right terms 0 before a, all left terms 1 from b.
    int64_t a = r.ix0, b = r.ix1;
    if (px.blurred) {
      inner_row = px.inner.row(iy);
      a = last_a = first_where_from(r.ix0, r.ix1, last_a, InsetPixels::RightEmptyTest{&px, &inner_row, true});
      b = last_b = first_where_from(r.ix0, r.ix1, last_b, InsetPixels::LeftFullTest{&px, &inner_row, false});
    } else {
      sharp_row = px.inner_sharp.row(iy);
    }
    int64_t cuts[3] = {box_split, px.blurred ? a : inner_split, px.blurred ? b : inner_split};
    for (int64_t s = 0; s < 3; s++)
      for (int64_t t = s + 1; t < 3; t++)
        if (cuts[t] < cuts[s]) {
          int64_t tmp = cuts[s];
          cuts[s] = cuts[t];
          cuts[t] = tmp;
        }
    ShadowPiece p{};
    p.cx0 = px.cx0;
    p.ox = px.ox;
    p.inset = true;
    p.cut = false;
    p.box = &px.box;
    p.box_row = &box_row;
    p.blurred = &px.inner;
    p.blurred_row = &inner_row;
    p.sharp = &px.inner_sharp;
    p.sharp_row = &sharp_row;
    int64_t start = r.ix0;
    for (int64_t s = 0; s <= 3; s++) {
      int64_t end = s < 3 ? min_i64(max_i64(cuts[s], start), r.ix1).v : r.ix1;
      if (end > start) {
        p.box_r = start >= box_split ? box_row.r_right : box_row.r_left;
        if (px.blurred) {
          bool left_full = start >= b, right_empty = start < a;
          p.shape = left_full && right_empty ? shadow_shape_interior : shadow_shape_blurred;
          p.known = (left_full ? known_left_full : 0) | (right_empty ? known_right_empty : 0);
          if ((left_full || inner_row.left_shared) && (right_empty || inner_row.right_shared)) p.known |= known_shared;
        } else {
          p.sharp_r = start >= inner_split ? sharp_row.r_right : sharp_row.r_left;
          p.shape = p.sharp_r == 0.0f ? shadow_shape_square : shadow_shape_ramp;
        }
        shade_shadow_run(plain, target, clip, j, start, end, f, p);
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
