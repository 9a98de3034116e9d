#include "shapes/shadow_pieces.h"

namespace {

constexpr int64_t N = shadow_batch;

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

void shadow_factors(const ShadowPiece& p, int64_t i, F32 (&f1)[N], F32 (&f2)[N]) {
  F32 cx[N], x[N], v[N];
  for (int64_t k = 0; k < N; k++) {
    cx[k] = column_centre(i + k);
    x[k] = cx[k] - p.cx0;
  }
  if (!p.inset) {
    shape_coverages(p, x, v);
    if (p.cut) {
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
  for (int64_t k = 0; k < N; k++) f2[k] = 1.0f - clamp_unit(v[k]);
  if (p.box_r == 0.0f) {
    for (int64_t k = 0; k < N; k++) f1[k] = p.box->coverage<true>(*p.box_row, p.box_r, x[k]);
  } else {
    for (int64_t k = 0; k < N; k++) f1[k] = p.box->coverage<false>(*p.box_row, p.box_r, x[k]);
  }
}
