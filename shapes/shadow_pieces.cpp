/*
 * Turns one piece of a shadow row into two factors per column, a batch of columns at a time.
 * known_columns finds where a blurred row's terms become constant, and set_blurred_known records
 * that as a shape and flag bits on the ShadowPiece. shadow_factors then evaluates the shape and,
 * for inset pieces, combines its complement with the box's coverage. The shape and bits are stored
 * once per piece, so pieces have to be cut at the known columns.
 */
#include "shapes/shadow_pieces.h"

namespace {

constexpr int64_t N = shadow_batch;

// Whether every right term of a blurred row is 0 at column i (Right), or every left term 1; negated
// when negate is set.
template <bool Right>
struct KnownTermsTest {
  const BlurredBox* box;
  const BlurredRow* row;
  F32 cx0, ox;
  bool negate;
  // Subtracts cx0 and then ox, in the same order as shadow_factors, so both round to the same x.
  bool operator()(int64_t i) const {
    F32 x = (column_centre(i) - cx0) - ox;
    return (Right ? box->right_empty(*row, x) : box->left_full(*row, x)) != negate;
  }
  KnownTermsTest negated() const { return KnownTermsTest{box, row, cx0, ox, !negate}; }
};

template <bool LeftFull, bool RightEmpty, bool Shared>
void blurred_coverages(const ShadowPiece& p, const F32 (&x)[N], F32 (&v)[N]) {
  p.blurred->coverages<LeftFull, RightEmpty, Shared>(*p.blurred_row, x, v);
}

// The shape's coverage at the points x (relative to its centre).
void shape_coverages(const ShadowPiece& p, const F32 (&x)[N], F32 (&v)[N]) {
  if (p.shape == shadow_shape_interior) {
    for (int64_t k = 0; k < N; k++) v[k] = p.blurred_row->interior;
  } else if (p.shape == shadow_shape_square) {
    for (int64_t k = 0; k < N; k++) v[k] = p.sharp->coverage<true>(*p.sharp_row, p.sharp_r, x[k]);
  } else if (p.shape == shadow_shape_ramp) {
    for (int64_t k = 0; k < N; k++) v[k] = p.sharp->coverage<false>(*p.sharp_row, p.sharp_r, x[k]);
  } else {
    // The bits become template arguments here, so the choice is made once per batch and not for
    // each column.
    switch (p.known) {
      case 0: return blurred_coverages<false, false, false>(p, x, v);
      case known_shared: return blurred_coverages<false, false, true>(p, x, v);
      case known_left_full: return blurred_coverages<true, false, false>(p, x, v);
      case known_left_full | known_shared: return blurred_coverages<true, false, true>(p, x, v);
      case known_right_empty: return blurred_coverages<false, true, false>(p, x, v);
      case known_right_empty | known_shared: return blurred_coverages<false, true, true>(p, x, v);
      default: trap();  // both known: the interior
    }
  }
}

}  // namespace

void clamped_radii(const RecordFields& f, F32 spread, F32 max_r, F32 (&radius)[4]) {
  // The sign of the field is dropped before the spread is taken off. With spread 4 and max_r 6, a
  // field of -12 gives 8, limited to 6, and a field of 3 gives -1, raised to 0.
  for (int64_t k = 0; k < 4; k++) radius[k] = max_f32(min_f32(abs_f32(f.f[4 + k]) - spread, max_r), 0.0f);
}

KnownColumns known_columns(const BlurredBox& box, const BlurredRow& row, F32 cx0, F32 ox, int64_t lo, int64_t hi,
                           KnownColumns& last) {
  // right_empty holds on the leading columns, so its negated test finds the first column where it
  // fails. left_full holds on the trailing columns and is searched for directly.
  last.a = first_where_from(lo, hi, last.a, KnownTermsTest<true>{&box, &row, cx0, ox, true});
  last.b = first_where_from(lo, hi, last.b, KnownTermsTest<false>{&box, &row, cx0, ox, false});
  return last;
}

void set_blurred_known(ShadowPiece& p, const BlurredRow& row, int64_t start, const KnownColumns& k) {
  // With a = 14 and b = 30, a piece starting at 10 is right-empty, one at 14 has no known side and
  // one at 30 is left-full. If b < a, the columns from b up to a are interior.
  bool left_full = start >= k.b, right_empty = start < k.a;
  p.shape = left_full && right_empty ? shadow_shape_interior : shadow_shape_blurred;
  p.known = (left_full ? known_left_full : 0) | (right_empty ? known_right_empty : 0);
  // A known side needs no terms, so only the sides still to be formed have to be shared by the
  // rows.
  if ((left_full || row.left_shared) && (right_empty || row.right_shared)) p.known |= known_shared;
}

void shadow_factors(const ShadowPiece& p, int64_t i, F32 (&f1)[N], F32 (&f2)[N]) {
  F32 cx[N], x[N], v[N];
  // A whole batch is formed even when the piece ends sooner; shade_shadow_run reads just the
  // columns inside the piece.
  for (int64_t k = 0; k < N; k++) {
    cx[k] = column_centre(i + k);
    x[k] = cx[k] - p.cx0;
  }
  if (!p.inset) {
    shape_coverages(p, x, v);
    if (p.cut) {
      // A distance of -0.5 or less removes the shadow, 0 keeps half and 0.5 or more keeps it all.
      // The cut-out has its own centre, hence cx and not x.
      for (int64_t k = 0; k < N; k++)
        v[k] = v[k] * clamp_unit(0.5f + rounded_box_distance(cx[k] - p.ccx0, p.cut_y, p.chw, p.chh, p.rc, p.rc,
                                                             p.rc, p.rc));
    }
    for (int64_t k = 0; k < N; k++) {
      f1[k] = 1.0f;
      f2[k] = v[k];
    }
    return;
  }
  F32 ix[N];
  for (int64_t k = 0; k < N; k++) ix[k] = x[k] - p.ox;
  shape_coverages(p, ix, v);
  // Clamping before the complement keeps this factor within 0 to 1.
  for (int64_t k = 0; k < N; k++) f2[k] = 1.0f - clamp_unit(v[k]);
  if (p.box_r == 0.0f) {
    for (int64_t k = 0; k < N; k++) f1[k] = p.box->coverage<true>(*p.box_row, p.box_r, x[k]);
  } else {
    for (int64_t k = 0; k < N; k++) f1[k] = p.box->coverage<false>(*p.box_row, p.box_r, x[k]);
  }
}
