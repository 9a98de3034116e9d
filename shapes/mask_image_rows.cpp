// Mask images (kind 2) by rows. An unrotated record forms its column terms once per record (the atlas
// column of each destination column and, when sampled bilinearly, the column's weights) and its row
// terms once per row (the atlas row and its weights), so that a pixel costs texel reads, the lerps and
// the exponent, with no division. A rotated record visits the whole layer rect, but only a box around
// the turned destination can get coverage; inside it the column and the row parts of the turn are
// formed once. A pixel whose mask coverage is 0 is skipped: its sample's alpha would be 0, which the
// blend ignores.
#include "shapes/mask_image_columns.h"
#include "shapes/mask_image_pixel.h"
#include "shapes/pixel_runs.h"
#include "shapes/shape_rows.h"
#include "shapes/shape_state.h"
#include "stream/state/stream_state.h"
#include "support/pow_nonneg.h"
#include "support/srgb.h"

namespace {

constexpr int64_t max_columns = MaskImageColumns::max_columns;

// The mask atlas as the row loops read it.
struct Atlas {
  const uint8_t* base;
  int64_t w, h;

  // The first byte of atlas row y, or null when the row lies outside the atlas.
  const uint8_t* row(int64_t y) const { return uint64_t(y) < uint64_t(h) ? base + (I64(y) * w).v : nullptr; }
  // Texel x of a row given by row(): byte / 255, 0 outside the atlas.
  F32 texel(const uint8_t* r, int64_t x) const {
    return r != nullptr && uint64_t(x) < uint64_t(w) ? u8_to_unit(I64(r[x])) : F32(0.0f);
  }
};

Atlas atlas_of(Mem m) {
  const StreamState& s = owner<StreamState>(m);
  // Every texel inside the atlas then lies inside its store.
  if (s.mask_atlas_width < 0 || s.mask_atlas_height < 0 ||
      (I64(s.mask_atlas_width) * s.mask_atlas_height).v > int64_t(layout::mask_atlas_bytes))
    trap();
  return Atlas{store(m, layout::mask_atlas), s.mask_atlas_width, s.mask_atlas_height};
}

// The pixels [i0, i1) of row j, cov(i) the mask coverage of column i: each whose coverage and clip
// coverage are both positive gets colour 1 times the two. Not inlined: one copy of each pixel loop.
template <bool Plain, class Target, class Cov>
__attribute__((noinline)) void mask_run(const Target& target, const ClipRow& clip, const RecordFields& f, int64_t j,
                                        int64_t i0, int64_t i1, const Cov& cov) {
  if (i0 >= i1) return;
  int64_t element = target.element(i0, j);
  for (int64_t i = i0; i < i1; i++, element += 4) {
    F32 mc = cov(i);
    if (!(mc > 0.0f)) continue;
    F32 c = clip.at<Plain>(column_centre(i));
    if (c > 0.0f) {
      Rgba s = record_color(f, mc, 1.0f, c);
      target.blend(element, s.r, s.g, s.b, s.a);
    }
  }
}

template <class Target, class Cov>
void mask_run(bool plain, const Target& target, const ClipRow& clip, const RecordFields& f, int64_t j, int64_t i0,
              int64_t i1, const Cov& cov) {
  if (plain)
    mask_run<true>(target, clip, f, j, i0, i1, cov);
  else
    mask_run<false>(target, clip, f, j, i0, i1, cov);
}

// Unrotated records: every visited centre lies in the destination (the visited box is the destination
// rect itself, with the same far edges ox + field 2 and oy + field 3), so the shader's outside test
// never cuts there.

// Nearest sampling: the texel of a column in the row's atlas row, its coverage memoised per byte.
struct NearestRow {
  const int64_t* texel;
  F32* byte_coverage;
  const uint8_t* row;
  int64_t w, ix0;
  F32 exponent;
  F32 operator()(int64_t i) const {
    int64_t x = texel[i - ix0];
    if (uint64_t(x) >= uint64_t(w)) return 0.0f;
    uint8_t b = row[x];
    F32 c = byte_coverage[b];
    if (c < 0.0f) c = byte_coverage[b] = pow_nonneg(u8_to_unit(I64(b)), exponent);
    return c;
  }
};

void draw_nearest(Mem m, const PixelRange& r, const RecordFields& f, const Atlas& a) {
  MaskImageColumns& cols = owner<MaskImageColumns>(m);
  const F32 ox = f.f[0], oy = f.f[1];
  // The columns [lo, hi) from the first to the last whose texel lies inside the atlas.
  int64_t lo = r.ix1, hi = r.ix0;
  for (int64_t i = r.ix0; i < r.ix1; i++) {
    int64_t x = float_to_int_toward_zero(f.f[20] + floor_f32(column_centre(i) - ox)).v;
    cols.texel[i - r.ix0] = x;
    if (uint64_t(x) < uint64_t(a.w)) {
      if (lo > i) lo = i;
      hi = i + 1;
    }
  }
  if (lo >= hi) return;
  for (F32& c : cols.byte_coverage) c = -1.0f;
  bool plain = owner<ClipState>(m).clip_plain != 0;
  shade_rows(m, r, [&](const auto& target, int64_t j, F32 cy, const ClipRow& clip) {
    const uint8_t* row = a.row(float_to_int_toward_zero(f.f[21] + floor_f32(cy - oy)).v);
    if (row == nullptr) return;  // a row outside the atlas: coverage 0 all along
    mask_run(plain, target, clip, f, j, lo, hi, NearestRow{cols.texel, cols.byte_coverage, row, a.w, r.ix0, f.f[19]});
  });
}

// Bilinear sampling of an unrotated record: the column's texels and weights from the record's terms,
// the two atlas rows and their weights from the row's.
template <bool UnitExponent>
struct BilinearRow {
  const MaskImageColumns* cols;
  const Atlas* a;
  const uint8_t *r0, *r1;
  F32 fy, gy, exponent;
  int64_t ix0;
  F32 operator()(int64_t i) const {
    int64_t k = i - ix0;
    int64_t x = cols->texel[k];
    F32 fx = cols->weight[k], gx = cols->rest[k];
    F32 top = (a->texel(r0, x) * gx) + (a->texel(r0, x + 1) * fx);
    F32 bottom = (a->texel(r1, x) * gx) + (a->texel(r1, x + 1) * fx);
    F32 c = (top * gy) + (bottom * fy);
    return UnitExponent ? c : pow_nonneg(c, exponent);
  }
};

template <bool UnitExponent>
void draw_bilinear(Mem m, const PixelRange& r, const RecordFields& f, const Atlas& a) {
  MaskImageColumns& cols = owner<MaskImageColumns>(m);
  const F32 ox = f.f[0], oy = f.f[1];
  const F32 sw = f.f[22], sh = f.f[23];  // field 22 != 0 here
  // The columns [lo, hi) from the first to the last where one of the two texels lies inside the atlas.
  int64_t lo = r.ix1, hi = r.ix0;
  for (int64_t i = r.ix0; i < r.ix1; i++) {
    F32 u = (((column_centre(i) - ox) * sw) / f.f[2]) - 0.5f;
    F32 fu = floor_f32(u);
    I64 x = float_to_int_toward_zero(f.f[20] + fu);
    int64_t k = i - r.ix0;
    cols.texel[k] = x.v;
    cols.weight[k] = u - fu;
    cols.rest[k] = 1.0f - cols.weight[k];
    if (uint64_t((x + 1).v) <= uint64_t(a.w)) {  // x in [-1, w)
      if (lo > i) lo = i;
      hi = i + 1;
    }
  }
  if (lo >= hi) return;
  bool plain = owner<ClipState>(m).clip_plain != 0;
  shade_rows(m, r, [&](const auto& target, int64_t j, F32 cy, const ClipRow& clip) {
    F32 v = (((cy - oy) * sh) / f.f[3]) - 0.5f;
    F32 fv = floor_f32(v);
    I64 y = float_to_int_toward_zero(f.f[21] + fv);
    const uint8_t* r0 = a.row(y.v);
    const uint8_t* r1 = a.row((y + 1).v);
    if (r0 == nullptr && r1 == nullptr) return;
    F32 fy = v - fv;
    BilinearRow<UnitExponent> cov{&cols, &a, r0, r1, fy, 1.0f - fy, f.f[19], r.ix0};
    mask_run(plain, target, clip, f, j, lo, hi, cov);
  });
}

// Rotated records.

F64 magnitude(F64 v) { return v < 0.0 ? -v : v; }
F64 wide(F32 v) { return f64_from_f32(v); }
F64 wide(int64_t v) { return f64_from_i64(I64(v)); }

// Whether the centre of pixel i (i + 0.5) is at least (or, with beyond, more than) a bound.
struct CentreTest {
  F64 bound;
  bool beyond;
  bool operator()(int64_t i) const {
    F64 c = wide(i) + 0.5;
    return beyond ? c > bound : c >= bound;
  }
};

// The part of the range that the turned destination can cover. The shader turns a centre p back to
// s = c + R (p - c) about the destination's centre c, in float32, and tests s against the destination.
// Where that test passes, the exact s (same sine and cosine) lies within half the destination's size
// plus e of c in each axis, e the float32 error of those few operations and of the rounded centre and
// far edges; as p - c = R^T (s - c) / (sin^2 + cos^2), |px - cx| <= (|cos| (hw + e) + |sin| (hh + e)) / det
// and |py - cy| <= (|sin| (hw + e) + |cos| (hh + e)) / det. e stays below K * 2^-20 for K the sum of the
// magnitudes taking part; the box allows K * 2^-18 and one more pixel, in double.
PixelRange turned_destination_range(const PixelRange& r, const RecordFields& f, F32 cx, F32 cy, F32 s, F32 c) {
  F64 sd = wide(s), cd = wide(c);
  F64 det = sd * sd + cd * cd;
  if (!(det >= 0.5)) return r;  // never for a sine and cosine of one angle: visit everything
  F64 hw = wide(f.f[2]) * 0.5, hh = wide(f.f[3]) * 0.5;
  F64 k = magnitude(wide(cx)) + magnitude(wide(cy)) + magnitude(wide(f.f[0])) + magnitude(wide(f.f[1])) +
          wide(f.f[2]) + wide(f.f[3]) + magnitude(wide(r.ix0)) + magnitude(wide(r.ix1)) + magnitude(wide(r.iy0)) +
          magnitude(wide(r.iy1));
  F64 e = k * (1.0 / 262144.0) + 1.0;
  F64 ex = (magnitude(cd) * (hw + e) + magnitude(sd) * (hh + e)) / det + 1.0;
  F64 ey = (magnitude(sd) * (hw + e) + magnitude(cd) * (hh + e)) / det + 1.0;
  PixelRange b;
  b.ix0 = first_where(r.ix0, r.ix1, CentreTest{wide(cx) - ex, false});
  b.ix1 = first_where(b.ix0, r.ix1, CentreTest{wide(cx) + ex, true});
  b.iy0 = first_where(r.iy0, r.iy1, CentreTest{wide(cy) - ey, false});
  b.iy1 = first_where(b.iy0, r.iy1, CentreTest{wide(cy) + ey, true});
  return b;
}

// A rotated record's row: cos * dy and sin * dy of the row, cos * dx and sin * dx of the column from the
// record's terms; then the shader's test, bilinear sample and exponent.
template <bool UnitExponent>
struct TurnedRow {
  const MaskImageColumns* cols;
  const Atlas* a;
  const RecordFields* f;
  F32 cx, cy, x1, y1, sw, sh;  // the centre, the far edges, the source size
  F32 cdy, sdy;
  int64_t ix0;
  F32 operator()(int64_t i) const {
    int64_t k = i - ix0;
    const F32 ox = f->f[0], oy = f->f[1];
    F32 sx = cx + (cols->weight[k] + sdy);
    F32 sy = cy + (cdy - cols->rest[k]);
    if (sx < ox || sy < oy || sx >= x1 || sy >= y1) return 0.0f;
    F32 u = (((sx - ox) * sw) / f->f[2]) - 0.5f;
    F32 v = (((sy - oy) * sh) / f->f[3]) - 0.5f;
    F32 fu = floor_f32(u), fv = floor_f32(v);
    I64 x = float_to_int_toward_zero(f->f[20] + fu);
    I64 y = float_to_int_toward_zero(f->f[21] + fv);
    F32 fx = u - fu, fy = v - fv;
    const uint8_t* r0 = a->row(y.v);
    const uint8_t* r1 = a->row((y + 1).v);
    int64_t x2 = (x + 1).v;
    F32 top = lerp_f32(a->texel(r0, x.v), a->texel(r0, x2), fx);
    F32 bottom = lerp_f32(a->texel(r1, x.v), a->texel(r1, x2), fx);
    F32 c = lerp_f32(top, bottom, fy);
    return UnitExponent ? c : pow_nonneg(c, f->f[19]);
  }
};

template <bool UnitExponent>
void draw_turned(Mem m, const PixelRange& r, const RecordFields& f, const Atlas& a) {
  MaskImageColumns& cols = owner<MaskImageColumns>(m);
  const MaskRotation& rot = mask_rotation(m);
  const F32 s = rot.mask_rotation_sin, c = rot.mask_rotation_cos;
  const F32 half = 1.0f / 2.0f;
  const F32 cx = f.f[0] + f.f[2] * half, cy = f.f[1] + f.f[3] * half;
  F32 sw = f.f[22], sh = f.f[23];
  if (sw == 0.0f) sw = f.f[2], sh = f.f[3];
  PixelRange b = turned_destination_range(r, f, cx, cy, s, c);
  if (b.ix0 >= b.ix1 || b.iy0 >= b.iy1) return;
  for (int64_t i = b.ix0; i < b.ix1; i++) {
    F32 dx = column_centre(i) - cx;
    cols.weight[i - b.ix0] = c * dx;
    cols.rest[i - b.ix0] = s * dx;
  }
  bool plain = owner<ClipState>(m).clip_plain != 0;
  shade_rows(m, b, [&](const auto& target, int64_t j, F32 py, const ClipRow& clip) {
    F32 dy = py - cy;
    TurnedRow<UnitExponent> cov{&cols, &a, &f, cx, cy, f.f[0] + f.f[2], f.f[1] + f.f[3], sw, sh, c * dy, s * dy, b.ix0};
    mask_run(plain, target, clip, f, j, b.ix0, b.ix1, cov);
  });
}

}  // namespace

namespace {

// At most max_columns columns of the range, so that the column terms fit their store.
void draw_mask_image_strip(Mem m, const PixelRange& r, const RecordFields& f) {
  if (r.ix1 - r.ix0 > max_columns) trap();
  Atlas a = atlas_of(m);
  bool unit = f.f[19] == 1.0f;  // pow_nonneg(c, 1) is c
  if (f.f[16] != 0.0f) {
    if (unit)
      draw_turned<true>(m, r, f, a);
    else
      draw_turned<false>(m, r, f, a);
  } else if (f.f[22] == 0.0f) {
    draw_nearest(m, r, f, a);
  } else if (unit) {
    draw_bilinear<true>(m, r, f, a);
  } else {
    draw_bilinear<false>(m, r, f, a);
  }
}

}  // namespace

// A layer's plane can be wider than a frame row (a transformed layer of a whole-frame replay takes its
// rect from the bounds table), so the range is drawn in strips of at most max_columns columns; every
// pixel is blended once whatever the order, so the strips give the bytes of one pass.
void draw_mask_image_rows(Mem m, const PixelRange& r, const RecordFields& f) {
  for (int64_t x0 = r.ix0; x0 < r.ix1; x0 += max_columns) {
    PixelRange strip = r;
    strip.ix0 = x0;
    strip.ix1 = r.ix1 - x0 > max_columns ? x0 + max_columns : r.ix1;
    draw_mask_image_strip(m, strip, f);
  }
}
