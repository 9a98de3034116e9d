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
};

void draw_inset_shadow(Mem m, const PixelRange& r, const InsetPixels& px) {
  const RecordFields& f = *px.f;
  bool plain = owner<ClipState>(m).clip_plain != 0;
  // The first columns right of the box centre and of the sharp inner shape's centre.
  int64_t box_split = first_where(r.ix0, r.ix1, RightOf{px.cx0, 0.0f});
  int64_t inner_split = px.blurred ? r.ix0 : first_where(r.ix0, r.ix1, RightOf{px.cx0, px.ox});
  KnownColumns last{r.ix0, r.ix1};
  shade_rows(m, r, [&](const auto& target, int64_t j, F32 cy, const ClipRow& clip) {
    F32 y = cy - px.cy0;
    F32 iy = y - px.oy;
    SharpRow box_row = px.box.row(y);
    BlurredRow inner_row;
    SharpRow sharp_row;
    // Known terms of the blurred inner shape.
    KnownColumns k{r.ix0, r.ix1};
    if (px.blurred) {
      inner_row = px.inner.row(iy);
      k = known_columns(px.inner, inner_row, px.cx0, px.ox, r.ix0, r.ix1, last);
    } else {
      sharp_row = px.inner_sharp.row(iy);
    }
    int64_t cuts[3] = {box_split, px.blurred ? k.a : inner_split, px.blurred ? k.b : inner_split};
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
    // The pieces between consecutive cuts, where the corner sides and the known terms are fixed.
    for_each_piece(r.ix0, r.ix1, cuts, [&](int64_t start, int64_t end) {
      p.box_r = start >= box_split ? box_row.r_right : box_row.r_left;
      if (px.blurred) {
        set_blurred_known(p, inner_row, start, k);
      } else {
        p.sharp_r = start >= inner_split ? sharp_row.r_right : sharp_row.r_left;
        p.shape = p.sharp_r == 0.0f ? shadow_shape_square : shadow_shape_ramp;
      }
      shade_shadow_run(plain, target, clip, j, start, end, f, p);
    });
  });
}

}  // namespace

void draw_inset_shadow_rows(Mem m, const PixelRange& r, const RecordFields& f) {
  using namespace shadow_constants;
  InsetPixels px;
  px.f = &f;
  RectCentre c = rect_centre(f);
  px.cx0 = c.cx0;
  px.cy0 = c.cy0;
  px.box.prepare(c.half_w, c.half_h, f.f[4], f.f[5], f.f[6], f.f[7]);
  F32 spread = f.f[16];
  F32 ihw = max_f32(c.half_w - spread, 0.0f);
  F32 ihh = max_f32(c.half_h - spread, 0.0f);
  px.ox = f.f[20];
  px.oy = f.f[21];
  px.blurred = !(f.f[18] < SHARP_INSET);
  if (px.blurred) {
    F32 radius[4];
    clamped_radii(f, spread, min_f32(ihw, ihh), radius);
    px.inner.prepare(ihw, ihh, f.f[18], radius[0], radius[1], radius[2], radius[3]);
  } else {
    px.inner_sharp.prepare(ihw, ihh, shrink_toward_zero(f.f[4], spread), shrink_toward_zero(f.f[5], spread),
                           shrink_toward_zero(f.f[6], spread), shrink_toward_zero(f.f[7], spread));
  }
  draw_inset_shadow(m, r, px);
}
