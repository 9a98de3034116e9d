// Box shadows (kind 1) by rows. The blurred box is prepared once per record and its row values once
// per row (BlurredBox, BlurredRow); per row the columns split where the right terms stop being all 0
// (a) and where the left terms become all 1 (b): left of both only the left terms are computed, right
// of both only the right ones, and between them, when b < a, every pixel takes the row's interior
// coverage, one uniform run. With a cut-out whose corners are circular the columns inside it, where
// the factor is 0 and the blend leaves the pixel as it is, are not shaded.
#include "shapes/pixel_runs.h"
#include "shapes/shadow_pieces.h"
#include "shapes/shape_rows.h"

namespace {

// A box-shadow record in its pixel loops.
struct ShadowPixels {
  const RecordFields* f;
  BlurredBox box;
  F32 cx0, cy0;  // the box centre, formed as the shaders expect
  bool cutout;
  bool cut_runs;  // the cut-out's corners are circular: its zero columns form one run per row
  F32 chw, chh, rc;
  F32 ccx0, ccy0;  // the cut-out's centre

  F32 column_x(int64_t i) const { return column_centre(i) - cx0; }

  // The cut-out's complement at pixel centre x cx in a row where the centre's y offset is cy.
  F32 cut(F32 cx, F32 cy) const {
    return clamp_unit(0.5f + rounded_box_distance(cx - ccx0, cy, chw, chh, rc, rc, rc, rc));
  }

  struct RightEmptyTest {
    const ShadowPixels* p;
    const BlurredRow* row;
    bool negate;
    bool operator()(int64_t i) const { return p->box.right_empty(*row, p->column_x(i)) != negate; }
    RightEmptyTest negated() const { return RightEmptyTest{p, row, !negate}; }
  };
  struct LeftFullTest {
    const ShadowPixels* p;
    const BlurredRow* row;
    bool negate;
    bool operator()(int64_t i) const { return p->box.left_full(*row, p->column_x(i)) != negate; }
    LeftFullTest negated() const { return LeftFullTest{p, row, !negate}; }
  };
  // Whether the cut-out's factor is 0 at column i (negated when negate is set). With circular
  // corners the distance grows with |x - the cut-out's centre| (the quadrant does not matter: all
  // four radii are equal), so the zero columns are one run around the centre.
  struct CutZeroTest {
    const ShadowPixels* p;
    F32 cy;
    bool negate;
    bool operator()(int64_t i) const { return (p->cut(column_centre(i), cy) == 0.0f) != negate; }
    CutZeroTest negated() const { return CutZeroTest{p, cy, !negate}; }
  };
  struct RightOfCut {
    const ShadowPixels* p;
    bool operator()(int64_t i) const { return column_centre(i) - p->ccx0 > 0.0f; }
  };

  // The piece of a row from column `start` on, with the columns before a having every right term 0
  // and those from b on every left term 1.
  ShadowPiece piece(const BlurredRow& row, int64_t start, int64_t a, int64_t b, F32 cut_y) const {
    ShadowPiece p{};
    p.blurred = &box;
    p.blurred_row = &row;
    p.cx0 = cx0;
    p.ox = 0.0f;
    p.inset = false;
    bool left_full = start >= b, right_empty = start < a;
    p.shape = left_full && right_empty ? shadow_shape_interior : shadow_shape_blurred;
    p.known = (left_full ? known_left_full : 0) | (right_empty ? known_right_empty : 0);
    if ((left_full || row.left_shared) && (right_empty || row.right_shared)) p.known |= known_shared;
    p.cut = cutout;
    p.ccx0 = ccx0, p.cut_y = cut_y, p.chw = chw, p.chh = chh, p.rc = rc;
    return p;
  }
};

void draw_box_shadow(Mem m, const PixelRange& r, const ShadowPixels& px) {
  const RecordFields& f = *px.f;
  const ClipState& cs = owner<ClipState>(m);
  bool plain = cs.clip_plain != 0;
  FullColumns full = full_columns(cs, r);
  int64_t split_cut = px.cut_runs ? first_where(r.ix0, r.ix1, ShadowPixels::RightOfCut{&px}) : r.ix0;
  int64_t last_a = r.ix0, last_b = r.ix1, last_z0 = split_cut, last_z1 = split_cut;
  shade_rows(m, r, [&](const auto& target, int64_t j, F32 cy, const ClipRow& clip) {
    BlurredRow row = px.box.row(cy - px.cy0);
    if (row.empty) return;  // coverage 0: every sample's alpha is 0
    int64_t a = last_a = first_where_from(r.ix0, r.ix1, last_a, ShadowPixels::RightEmptyTest{&px, &row, true});
    int64_t b = last_b = first_where_from(r.ix0, r.ix1, last_b, ShadowPixels::LeftFullTest{&px, &row, false});
    int64_t lo = min_i64(a, b).v, hi = max_i64(a, b).v;
    F32 cut_y = cy - px.ccy0;
    if (!px.cutout) {
      shade_shadow_run(plain, target, clip, j, r.ix0, lo, f, px.piece(row, r.ix0, a, b, cut_y));
      if (b < a) {
        UniformShade interior{{(f.f[8] * 1.0f) * row.interior, (f.f[9] * 1.0f) * row.interior,
                               (f.f[10] * 1.0f) * row.interior, (f.f[11] * 1.0f) * row.interior}};
        shade_uniform_run(plain, target, clip, j, lo, hi, full, interior);
      } else {
        shade_shadow_run(plain, target, clip, j, lo, hi, f, px.piece(row, lo, a, b, cut_y));
      }
      shade_shadow_run(plain, target, clip, j, hi, r.ix1, f, px.piece(row, hi, a, b, cut_y));
      return;
    }
    // The columns [z0, z1) inside the cut-out, where nothing is drawn.
    int64_t z0 = split_cut, z1 = split_cut;
    if (px.cut_runs) {
      ShadowPixels::CutZeroTest zero{&px, cut_y, false};
      z0 = last_z0 = first_where_from(r.ix0, split_cut, last_z0, zero);
      z1 = last_z1 = first_where_from(split_cut, r.ix1, last_z1, zero.negated());
    }
    int64_t cuts[4] = {lo, hi, z0, z1};
    // The pieces between consecutive cuts, in column order; each has fixed known terms.
    for (int64_t s = 0; s < 4; s++)
      for (int64_t t = s + 1; t < 4; t++)
        if (cuts[t] < cuts[s]) {
          int64_t tmp = cuts[s];
          cuts[s] = cuts[t];
          cuts[t] = tmp;
        }
    int64_t start = r.ix0;
    for (int64_t s = 0; s <= 4; s++) {
      int64_t end = s < 4 ? min_i64(max_i64(cuts[s], start), r.ix1).v : r.ix1;
      if (end > start && !(start >= z0 && start < z1))
        shade_shadow_run(plain, target, clip, j, start, end, f, px.piece(row, start, a, b, cut_y));
      start = end;
    }
  });
}

}  // namespace

void draw_box_shadow_rows(Mem m, const PixelRange& r, const RecordFields& f) {
  using namespace shadow_constants;
  ShadowPixels px;
  px.f = &f;
  const F32 half = 1.0f / 2.0f;
  F32 half_w = f.f[2] * half;
  F32 half_h = f.f[3] * half;
  px.cx0 = f.f[0] + half_w;
  px.cy0 = f.f[1] + half_h;
  F32 mr = min_f32(half_w, half_h);
  F32 sigma = max_f32(f.f[18], MIN_SIGMA);
  F32 radius[4];
  for (int64_t k = 0; k < 4; k++) radius[k] = max_f32(min_f32(abs_f32(f.f[4 + k]) - 0.0f, mr), 0.0f);
  px.cutout = f.f[22] > 0.0f;
  if (px.cutout) {
    // All four corners of a shadow with a cut-out take the top-left radius.
    px.box.prepare(half_w, half_h, sigma, radius[0], radius[0], radius[0], radius[0]);
    px.chw = f.f[22] * half;
    px.chh = f.f[23] * half;
    px.ccx0 = (f.f[0] + f.f[20]) + px.chw;
    px.ccy0 = (f.f[1] + f.f[21]) + px.chh;
    px.rc = f.f[7];
    px.cut_runs = !(px.rc < 0.0f);
  } else {
    px.box.prepare(half_w, half_h, sigma, radius[0], radius[1], radius[2], radius[3]);
    px.chw = px.chh = px.rc = px.ccx0 = px.ccy0 = 0.0f;
    px.cut_runs = false;
  }
  draw_box_shadow(m, r, px);
}
