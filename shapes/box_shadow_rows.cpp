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

  // The cut-out's complement at pixel centre x cx in a row where the centre's y offset is cy.
  F32 cut(F32 cx, F32 cy) const {
    return clamp_unit(0.5f + rounded_box_distance(cx - ccx0, cy, chw, chh, rc, rc, rc, rc));
  }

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

  // The piece of a row from column `start` on, the row's terms known as k holds.
  ShadowPiece piece(const BlurredRow& row, int64_t start, const KnownColumns& k, F32 cut_y) const {
    ShadowPiece p{};
    p.blurred = &box;
    p.blurred_row = &row;
    p.cx0 = cx0;
    p.ox = 0.0f;
    p.inset = false;
    set_blurred_known(p, row, start, k);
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
  int64_t split_cut = px.cut_runs ? first_where(r.ix0, r.ix1, RightOf{px.ccx0, 0.0f}) : r.ix0;
  KnownColumns last{r.ix0, r.ix1};
  RunBounds last_zero{split_cut, split_cut};
  shade_rows(m, r, [&](const auto& target, int64_t j, F32 cy, const ClipRow& clip) {
    BlurredRow row = px.box.row(cy - px.cy0);
    if (row.empty) return;  // coverage 0: every sample's alpha is 0
    KnownColumns k = known_columns(px.box, row, px.cx0, 0.0f, r.ix0, r.ix1, last);
    int64_t lo = min_i64(k.a, k.b).v, hi = max_i64(k.a, k.b).v;
    F32 cut_y = cy - px.ccy0;
    if (!px.cutout) {
      shade_shadow_run(plain, target, clip, j, r.ix0, lo, f, px.piece(row, r.ix0, k, cut_y));
      if (k.b < k.a) {
        UniformShade interior{{(f.f[8] * 1.0f) * row.interior, (f.f[9] * 1.0f) * row.interior,
                               (f.f[10] * 1.0f) * row.interior, (f.f[11] * 1.0f) * row.interior}};
        shade_uniform_run(plain, target, clip, j, lo, hi, full, interior);
      } else {
        shade_shadow_run(plain, target, clip, j, lo, hi, f, px.piece(row, lo, k, cut_y));
      }
      shade_shadow_run(plain, target, clip, j, hi, r.ix1, f, px.piece(row, hi, k, cut_y));
      return;
    }
    // The columns inside the cut-out, where nothing is drawn.
    RunBounds zero = run_around(r.ix0, r.ix1, split_cut, last_zero, px.cut_runs, px.cut_runs,
                                ShadowPixels::CutZeroTest{&px, cut_y, false});
    int64_t cuts[4] = {lo, hi, zero.lo, zero.hi};
    // The pieces between consecutive cuts; each has fixed known terms.
    for_each_piece(r.ix0, r.ix1, cuts, [&](int64_t start, int64_t end) {
      if (!(start >= zero.lo && start < zero.hi))
        shade_shadow_run(plain, target, clip, j, start, end, f, px.piece(row, start, k, cut_y));
    });
  });
}

}  // namespace

void draw_box_shadow_rows(Mem m, const PixelRange& r, const RecordFields& f) {
  using namespace shadow_constants;
  ShadowPixels px;
  px.f = &f;
  const F32 half = 1.0f / 2.0f;
  RectCentre c = rect_centre(f);
  px.cx0 = c.cx0;
  px.cy0 = c.cy0;
  F32 sigma = max_f32(f.f[18], MIN_SIGMA);
  F32 radius[4];
  clamped_radii(f, 0.0f, min_f32(c.half_w, c.half_h), radius);
  px.cutout = f.f[22] > 0.0f;
  if (px.cutout) {
    // All four corners of a shadow with a cut-out take the top-left radius.
    px.box.prepare(c.half_w, c.half_h, sigma, radius[0], radius[0], radius[0], radius[0]);
    px.chw = f.f[22] * half;
    px.chh = f.f[23] * half;
    px.ccx0 = (f.f[0] + f.f[20]) + px.chw;
    px.ccy0 = (f.f[1] + f.f[21]) + px.chh;
    px.rc = f.f[7];
    px.cut_runs = !(px.rc < 0.0f);
  } else {
    px.box.prepare(c.half_w, c.half_h, sigma, radius[0], radius[1], radius[2], radius[3]);
    px.chw = px.chh = px.rc = px.ccx0 = px.ccy0 = 0.0f;
    px.cut_runs = false;
  }
  draw_box_shadow(m, r, px);
}
