// The pixel loop shared by box shadows and inset shadows. Their row loops cut each row into pieces
// where everything but x is fixed (the blurred shape's known terms, the corner sides, the cut-out);
// a piece's two factors (kind 1: 1 and the shadow; kind 3: the box's coverage and 1 - the inner
// shape's) are formed a batch of columns at a time by shadow_factors, which chooses its steps once
// per batch, then each pixel is sampled as colour 1 times the factors times its clip coverage and
// blended.
#pragma once
#include <stdint.h>
#include "shapes/pixel_runs.h"
#include "shapes/record_fields.h"
#include "shapes/shadow_box.h"

constexpr int64_t shadow_batch = 16;

// What shadow_factors forms the coverage of.
constexpr int64_t shadow_shape_blurred = 0;   // a blurred box, `known` its known terms
constexpr int64_t shadow_shape_interior = 1;  // a blurred box where every term is known
constexpr int64_t shadow_shape_square = 2;    // a sharp box on a side whose corner is square
constexpr int64_t shadow_shape_ramp = 3;      // a sharp box on a side whose corner is rounded

// Bits of `known`: every left term is 1, every right term 0, the terms formed are shared by the rows.
constexpr int64_t known_left_full = 1;
constexpr int64_t known_right_empty = 2;
constexpr int64_t known_shared = 4;

struct ShadowPiece {
  int64_t shape, known;
  const BlurredBox* blurred;
  const BlurredRow* blurred_row;
  const SharpBox* sharp;
  const SharpRow* sharp_row;
  F32 sharp_r;  // the sharp shape's corner radius on this side
  F32 cx0;      // the record box's centre x: x = cx - cx0
  F32 ox;       // kind 3: the inner shape's offset from it
  bool inset;   // kind 3: the factors are the box coverage and 1 - the shape's coverage
  // Kind 1 with a cut-out: the shadow times clamp_unit(0.5 + distance to the cut-out box).
  bool cut;
  F32 ccx0, cut_y, chw, chh, rc;
  // Kind 3: the record box, its row and corner radius on this side (exact area when 0).
  const SharpBox* box;
  const SharpRow* box_row;
  F32 box_r;
};

// |field 4 + k| less spread, limited to [0, max_r]: the corner radii of a blurred shadow box.
void clamped_radii(const RecordFields& f, F32 spread, F32 max_r, F32 (&radius)[4]);

// Where the terms of a blurred box's row are known, among the columns [lo, hi): every right term is 0
// before column a, every left term 1 from column b (x = (column centre - cx0) - ox). last holds the
// columns of the row before, where the searches start, and is updated.
struct KnownColumns {
  int64_t a, b;
};
KnownColumns known_columns(const BlurredBox& box, const BlurredRow& row, F32 cx0, F32 ox, int64_t lo, int64_t hi,
                           KnownColumns& last);

// The shape and known terms of a blurred piece starting at column `start`, from the row's known
// columns.
void set_blurred_known(ShadowPiece& p, const BlurredRow& row, int64_t start, const KnownColumns& k);

// Calls piece(start, end) for each nonempty piece of the columns [lo, hi) between the cuts (in any
// order, inside the columns or not), in column order.
template <int64_t N, class Piece>
void for_each_piece(int64_t lo, int64_t hi, int64_t (&cuts)[N], const Piece& piece) {
  for (int64_t s = 0; s < N; s++)
    for (int64_t t = s + 1; t < N; t++)
      if (cuts[t] < cuts[s]) {
        int64_t tmp = cuts[s];
        cuts[s] = cuts[t];
        cuts[t] = tmp;
      }
  int64_t start = lo;
  for (int64_t s = 0; s <= N; s++) {
    int64_t end = s < N ? min_i64(max_i64(cuts[s], start), hi).v : hi;
    if (end > start) piece(start, end);
    start = end;
  }
}

// The two factors of the columns i .. i + shadow_batch - 1 of a piece.
void shadow_factors(const ShadowPiece& p, int64_t i, F32 (&f1)[shadow_batch], F32 (&f2)[shadow_batch]);

// The pixels [i0, i1) of row j of a piece: each whose clip coverage is positive is blended with
// colour 1 times its two factors times the clip coverage, the products as blend_record_color forms
// them.
template <bool Plain, class Target>
__attribute__((noinline)) void shade_shadow_run(const Target& target, const ClipRow& clip, int64_t j, int64_t i0,
                                                int64_t i1, const RecordFields& f, const ShadowPiece& piece) {
  if (i0 >= i1) return;
  int64_t element = target.element(i0, j);
  for (int64_t i = i0; i < i1; i += shadow_batch) {
    F32 f1[shadow_batch], f2[shadow_batch];
    shadow_factors(piece, i, f1, f2);
    int64_t n = min_i64(shadow_batch, i1 - i).v;
    for (int64_t k = 0; k < n; k++, element += 4) {
      F32 c = clip.at<Plain>(column_centre(i + k));
      if (c > 0.0f) {
        Rgba s = record_color(f, f1[k], f2[k], c);
        target.blend(element, s.r, s.g, s.b, s.a);
      }
    }
  }
}

template <class Target>
void shade_shadow_run(bool plain, const Target& target, const ClipRow& clip, int64_t j, int64_t i0, int64_t i1,
                      const RecordFields& f, const ShadowPiece& piece) {
  if (plain)
    shade_shadow_run<true>(target, clip, j, i0, i1, f, piece);
  else
    shade_shadow_run<false>(target, clip, j, i0, i1, f, piece);
}
