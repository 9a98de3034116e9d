/*
 * Blurs a plane of four-float pixels in place with a separable Gaussian, using the plane store
 * just past the plane as scratch. When the sigma is large enough to shrink the plane, it is
 * averaged down, blurred along each axis at the smaller size and interpolated back up; otherwise
 * both passes run at full size. Each pass fills the shared BlurTaps state for its own sigma and
 * then reads it. The stages come in two sets, one reading sample by sample through the plane-store
 * helpers, one through pointers checked once; both keep the same arithmetic order and work
 * charges.
 */
#include "compose/layer_blur.h"

#include "compose/plane_store.h"
#include "stream/state/work_budget.h"
#include "support/float_memory.h"

namespace {

// The smallest sigma build_gaussian_taps accepts; blur_plane_with raises smaller ones to it.
F32 one_thousandth() { return 1.0f / 1000.0f; }

// The bytes [offset, offset + 16 * pixels) of the plane store as a pointer; outside the store traps.
uint8_t* plane_region(Mem m, I64 offset, I64 pixels) {
  // The whole region is checked once here, because the loops that use the returned pointer do no
  // check per pixel.
  check_byte_range(offset, pixels * 16, plane_store_capacity_bytes);
  return plane_store_base(m) + offset.v;
}

// The vertical pass also uses c as a running index over a whole chunk of floats, which works
// because every channel is treated alike.
template <bool Clamped>
F32 read_channel(const uint8_t* p, int64_t c) {
  F32 v = load_f32(p + 4 * c);
  return Clamped ? clamp_unit(v) : v;
}

// Where a tap reads along a line: lerp(pixel k, pixel k + 1, t).
struct TapPosition {
  int64_t k;
  F32 t;
};

// Floor, not truncation, keeps t non-negative left of the line too: pos -0.25 gives k = -1 and t =
// 0.75, so such a tap still takes three quarters of pixel 0.
TapPosition tap_position(F32 pos) {
  F32 q = floor_f32(pos);
  return TapPosition{i64_from_f32(q).v, pos - q};
}

// The positions of the pairs 1..n-1 of output position p, at +offset (a) and -offset (b). They do
// not depend on the line, so each is computed once for many lines.
void tap_positions(const BlurTaps& t, int64_t n, int64_t p, TapPosition* a, TapPosition* b) {
  F32 fp = f32_from_i64(I64(p));
  // Entry 0 stays unset: the centre tap reads pixel p itself and needs no interpolation.
  for (int64_t j = 1; j < n; j++) {
    a[j] = tap_position(fp + t.blur_tap_offsets[j]);
    b[j] = tap_position(fp - t.blur_tap_offsets[j]);
  }
}

// One line of `along` pixels, 16 bytes apart. Checked reads give 0 outside the line.
template <bool Clamped, bool Checked>
F32 line_read(const uint8_t* line, int64_t along, int64_t k, int64_t c) {
  // Without Checked, the caller must keep its output positions within interior_of.
  if (Checked && (k < 0 || k >= along)) return 0.0f;
  return read_channel<Clamped>(line + 16 * k, c);
}

// Output positions [p0, p1) of rows [y0, y1) of the horizontal pass, with the tap positions of each
// output position shared by the rows.
template <bool Clamped, bool Checked>
void horizontal_block(const uint8_t* src, uint8_t* dst, int64_t w, int64_t y0, int64_t y1, int64_t p0, int64_t p1,
                      const BlurTaps& t, int64_t n) {
  // These hold max_blur_taps entries, so n must be no larger; blur_pass_1d_blocked refuses such an
  // n before it gets here.
  TapPosition a[max_blur_taps], b[max_blur_taps];
  for (int64_t p = p0; p < p1; p++) {
    tap_positions(t, n, p, a, b);
    for (int64_t y = y0; y < y1; y++) {
      const uint8_t* line = src + 16 * w * y;
      F32 acc[4];
      for (int64_t c = 0; c < 4; c++) acc[c] = read_channel<Clamped>(line + 16 * p, c) * t.blur_tap_weights[0];
      for (int64_t j = 1; j < n; j++) {
        F32 wt = t.blur_tap_weights[j];
        for (int64_t c = 0; c < 4; c++) {
          F32 va = lerp_f32(line_read<Clamped, Checked>(line, w, a[j].k, c),
                            line_read<Clamped, Checked>(line, w, a[j].k + 1, c), a[j].t);
          F32 vb = lerp_f32(line_read<Clamped, Checked>(line, w, b[j].k, c),
                            line_read<Clamped, Checked>(line, w, b[j].k + 1, c), b[j].t);
          // The pair is summed before it is weighted, as in blur_pass_1d. Regrouping would change
          // the rounding, and the two sets of stages would no longer give the same bytes.
          acc[c] = acc[c] + ((va + vb) * wt);
        }
      }
      for (int64_t c = 0; c < 4; c++) store_f32(dst + 16 * (w * y + p) + 4 * c, acc[c]);
    }
  }
}

// The positions [lo, hi) of a line of `along` pixels whose taps all lie inside it: no tap reaches
// further than ceil(largest offset) + 1 pixels.
struct Interior {
  int64_t lo, hi;
};

// With a largest offset of 3 the reach is 4, so a line of 20 pixels has the interior [4, 16):
// position 15 reads pixels 18 and 19 at most, position 4 reads no lower than pixel 1.
Interior interior_of(const BlurTaps& t, int64_t n, int64_t along) {
  // The last pair has the largest offset because build_gaussian_taps adds pairs in increasing
  // order. With the centre tap alone the offset is 0 and the reach 1.
  I64 reach = ceil_to_i64(t.blur_tap_offsets[n - 1]) + 1;
  // The two limits keep 0 <= lo <= hi <= along on short lines, so the three blocks of
  // horizontal_pass cover each position once. Six pixels with a reach of 4 give the empty interior
  // [4, 4).
  int64_t lo = min_i64(reach, along).v;
  int64_t hi = max_i64(I64(lo), I64(along) - reach).v;
  return Interior{lo, hi};
}

// Rows that share one computation of the tap positions in horizontal_block.
constexpr int64_t rows_per_block = 8;

template <bool Clamped>
void horizontal_pass(const uint8_t* src, uint8_t* dst, int64_t w, int64_t h, const BlurTaps& t, int64_t n) {
  Interior in = interior_of(t, n, w);
  for (int64_t y0 = 0; y0 < h; y0 += rows_per_block) {
    int64_t y1 = min_i64(I64(h), I64(y0) + rows_per_block).v;
    // Only the two ends of the rows pay for range checks on every read.
    horizontal_block<Clamped, true>(src, dst, w, y0, y1, 0, in.lo, t, n);
    horizontal_block<Clamped, false>(src, dst, w, y0, y1, in.lo, in.hi, t, n);
    horizontal_block<Clamped, true>(src, dst, w, y0, y1, in.hi, w, t, n);
  }
}

constexpr int64_t chunk_pixels = 64;

// The vertical pass, row by row of the output and a chunk of columns at a time: the tap rows of an
// output row are found once, rows outside the image read as a chunk of zeros, and the sums stay in a
// local chunk until they are stored.
template <bool Clamped>
void vertical_pass(const uint8_t* src, uint8_t* dst, int64_t w, int64_t h, const BlurTaps& t, int64_t n) {
  constexpr int64_t floats = 4 * chunk_pixels;
  // Four bytes a float, enough for a full chunk: any tap row above or below the image points here,
  // so the inner loop needs no range test.
  uint8_t zeros[4 * floats];
  __builtin_memset(zeros, 0, sizeof zeros);
  TapPosition a[max_blur_taps], b[max_blur_taps];
  int64_t row_bytes = 16 * w;
  for (int64_t y = 0; y < h; y++) {
    tap_positions(t, n, y, a, b);
    for (int64_t x0 = 0; x0 < w; x0 += chunk_pixels) {
      int64_t count = 4 * min_i64(I64(chunk_pixels), I64(w) - x0).v;
      int64_t column_bytes = 16 * x0;
      auto row = [&](int64_t k) -> const uint8_t* {
        return k < 0 || k >= h ? zeros : src + row_bytes * k + column_bytes;
      };
      F32 acc[floats];
      // Row y is inside the image, so the centre tap needs no substitute row.
      const uint8_t* centre = src + row_bytes * y + column_bytes;
      for (int64_t i = 0; i < count; i++) acc[i] = read_channel<Clamped>(centre, i) * t.blur_tap_weights[0];
      for (int64_t j = 1; j < n; j++) {
        const uint8_t* a0 = row(a[j].k);
        const uint8_t* a1 = row(a[j].k + 1);
        const uint8_t* b0 = row(b[j].k);
        const uint8_t* b1 = row(b[j].k + 1);
        F32 ta = a[j].t, tb = b[j].t, wt = t.blur_tap_weights[j];
        for (int64_t i = 0; i < count; i++) {
          F32 va = lerp_f32(read_channel<Clamped>(a0, i), read_channel<Clamped>(a1, i), ta);
          F32 vb = lerp_f32(read_channel<Clamped>(b0, i), read_channel<Clamped>(b1, i), tb);
          acc[i] = acc[i] + ((va + vb) * wt);
        }
      }
      uint8_t* out = dst + row_bytes * y + column_bytes;
      for (int64_t i = 0; i < count; i++) store_f32(out + 4 * i, acc[i]);
    }
  }
}

}  // namespace

// Computes exp(-i^2 / (2 sigma^2)) in double by splitting the exponent x into k * ln2 + r, then
// scaling a polynomial in r by 2^k. For i = 1 and sigma = 1, x is -0.5, k is -1 and r about 0.193;
// the polynomial gives about 1.213, and half of that is 0.6065.
F32 gaussian_weight(int64_t i, F32 sigma) {
  F32 t = f32_from_i64(I64(i)) / sigma;
  F64 x = f64_from_f32(((-t) / 2.0f) * t);
  // exp(-104) is less than half the smallest positive float and would round to 0 anyway. Stopping
  // here also keeps k at -150 or above, so the exponent built below stays in the normal range of a
  // double.
  if (x <= F64(-104.0)) return 0.0f;
  const F64 ln2 = 0.6931471805599453;
  const F64 round_constant = 6755399441055744.0;  // 1.5 * 2^52
  // Adding and subtracting the constant rounds x / ln2 to the nearest integer, since doubles of
  // that size have no fraction bits. The order of the operations must stay as written.
  F64 k = ((x / ln2) + round_constant) - round_constant;
  F64 r = x - (k * ln2);
  F64 p = 1.0;
  // The Taylor series of exp(r) to the twelfth power, evaluated from the innermost term outwards;
  // r is at most about 0.35 in size.
  for (int64_t n = 12; n >= 1; n--) p = F64(1.0) + ((p * r) / f64_from_i64(I64(n)));
  // 1023 is the exponent bias of a double, so these bits shifted into place are exactly 2^k.
  I64 e = i64_from_f64(k) + 1023;
  F64 scale = F64::from_bits(uint64_t((e << 52).v));
  return f32_from_f64(p * scale);
}

// Merges neighbouring weights into one interpolated read per pair and returns the number of taps,
// or 0 for a refused sigma. For sigma 1 the radius is 3: pixels 1 and 2 (0.6065 and 0.1353) become
// one tap at offset 1.182 with weight 0.7419, and pixel 3 stands alone. The total is 2.506, so the
// centre weight becomes 0.399.
int64_t build_gaussian_taps(Mem m, F32 sigma) {
  // An infinite or NaN sigma is refused by its bits, since a NaN would pass both comparisons
  // below.
  if ((sigma.bits() & 0x7F800000u) == 0x7F800000u) return 0;
  if (sigma < one_thousandth() || sigma > 64.0f) return 0;
  I64 radius = ceil_to_i64(3.0f * sigma);  // -floor((-3) * sigma)
  BlurTaps& t = owner<BlurTaps>(m);
  I64 n = 1;
  F32 sum = 0.0f;
  for (I64 i = 1; i <= radius; i += 2) {
    F32 w1 = gaussian_weight(i.v, sigma);
    // With an odd radius the last pixel has no partner, and its tap sits exactly on it.
    F32 w2 = i < radius ? gaussian_weight((i + 1).v, sigma) : F32(0.0f);
    sum = (sum + w1) + w2;
    F32 w = w1 + w2;
    // Weights that both underflow to 0 would divide by zero in the offset. At sigma 0.001 this
    // leaves the centre tap alone, and n is 1.
    if (w > 0.0f) {
      uint64_t at = checked_index(n, BlurTaps::capacity);
      t.blur_tap_offsets[at] = f32_from_i64(i) + (w2 / w);
      t.blur_tap_weights[at] = w;
      n += 1;
    }
  }
  // The centre counts once and each pair twice, once on either side, so the divided weights sum to
  // 1 up to rounding.
  F32 total = 1.0f + (2.0f * sum);
  t.blur_tap_offsets[0] = 0.0f;
  t.blur_tap_weights[0] = 1.0f / total;
  for (int64_t j = 1; j < n.v; j++) t.blur_tap_weights[j] = t.blur_tap_weights[j] / total;
  return n.v;
}

// Pixels beyond the ends read as 0 rather than repeating the border, so a blurred plane fades out
// at its edges.
F32 plane_sample_1d_or_zero(Mem m, int64_t base, int64_t index, int64_t count, int64_t stride, int64_t clamp) {
  if (index < 0 || index >= count) return 0.0f;
  return plane_load_channel(m, I64(base) + I64(index) * stride, I64(clamp));
}

F32 plane_sample_1d_linear(Mem m, int64_t base, F32 pos, int64_t count, int64_t stride, int64_t clamp) {
  F32 q = floor_f32(pos);
  int64_t k = i64_from_f32(q).v;
  return lerp_f32(plane_sample_1d_or_zero(m, base, k, count, stride, clamp),
                  plane_sample_1d_or_zero(m, base, (I64(k) + 1).v, count, stride, clamp), pos - q);
}

// base is a byte offset that already includes the channel.
F32 plane_sample_row_linear(Mem m, int64_t base, int64_t w, int64_t h, F32 x, int64_t row) {
  if (row < 0 || row >= h) return 0.0f;
  return plane_sample_1d_linear(m, (I64(base) + (I64(16) * row) * w).v, x, w, 16, 0);
}

// src and dst are byte offsets and must not overlap, because later outputs still read source
// pixels around those already written.
int64_t blur_pass_1d(Mem m, int64_t src, int64_t dst, int64_t w, int64_t h, int64_t vertical, int64_t clamp,
                     F32 sigma, F32 scale) {
  // Takes the variance (scale^2 - 1) / 4 off sigma, then converts it to reduced pixels. Sigma 12
  // at scale 4 gives sqrt(144 - 3.75) / 4, about 2.96; at scale 1 sigma is unchanged.
  F32 corrected = sqrt_f32((sigma * sigma) - (((scale * scale) - 1.0f) / 4.0f)) / scale;
  int64_t n = build_gaussian_taps(m, corrected);
  if (n < 1 || n > max_blur_taps) return 1;
  // One read for the centre and four for each pair, per pixel.
  if (charge_work_budget(m, I64(w) * h, I64(1) + I64(4) * (n - 1))) return 1;
  // Rows of w pixels 16 bytes apart, or columns of h pixels a row apart.
  int64_t lines = vertical == 0 ? h : w, along = vertical == 0 ? w : h;
  I64 line_stride = vertical == 0 ? I64(16) * w : I64(16);
  int64_t stride = vertical == 0 ? 16 : (I64(16) * w).v;
  const BlurTaps& t = owner<BlurTaps>(m);
  for (int64_t line = 0; line < lines; line++) {
    I64 from = I64(src) + line_stride * line, to = I64(dst) + line_stride * line;
    for (int64_t p = 0; p < along; p++) {
      F32 fp = f32_from_i64(I64(p));
      for (int64_t c = 0; c < 16; c += 4) {
        F32 acc = plane_load_channel(m, from + I64(p) * stride + c, I64(clamp)) * t.blur_tap_weights[0];
        for (int64_t j = 1; j < n; j++) {
          F32 a = plane_sample_1d_linear(m, (from + c).v, fp + t.blur_tap_offsets[j], along, stride, clamp);
          F32 b = plane_sample_1d_linear(m, (from + c).v, fp - t.blur_tap_offsets[j], along, stride, clamp);
          acc = acc + ((a + b) * t.blur_tap_weights[j]);
        }
        plane_store_f32(m, to + I64(p) * stride + c, acc);
      }
    }
  }
  return 0;
}

// Each output pixel averages the fx by fy source rectangle it covers, weighting source pixels by
// their overlap. With 10 columns reduced to 3, fx is 3.33 and output 1 covers 3.33 to 6.67:
// columns 3 to 6 with overlaps 0.67, 1, 1 and 0.67.
int64_t downsample_area_average(Mem m, int64_t src, int64_t dst, int64_t src_w, int64_t src_h, int64_t dst_w,
                                int64_t dst_h, int64_t clamp, F32 fx, F32 fy) {
  F32 area = fx * fy;
  for (int64_t y = 0; y < dst_h; y++) {
    F32 y0 = f32_from_i64(I64(y)) * fy, y1 = f32_from_i64(I64(y) + 1) * fy;
    int64_t r0 = floor_to_i64(y0).v;
    // The product may round to just above the source height, so the end is cut to it.
    int64_t r1 = min_i64(I64(src_h), ceil_to_i64(y1)).v;
    for (int64_t x = 0; x < dst_w; x++) {
      F32 x0 = f32_from_i64(I64(x)) * fx, x1 = f32_from_i64(I64(x) + 1) * fx;
      int64_t c0 = floor_to_i64(x0).v;
      int64_t c1 = min_i64(I64(src_w), ceil_to_i64(x1)).v;
      // Charged by footprint before it is read; a refusal midway leaves the earlier output pixels
      // written.
      if (charge_work_budget(m, I64(c1) - c0, I64(r1) - r0)) return 1;
      for (int64_t ch = 0; ch < 16; ch += 4) {
        F32 acc = 0.0f;
        for (int64_t r = r0; r < r1; r++) {
          F32 oy = min_f32(y1, f32_from_i64(I64(r) + 1)) - max_f32(y0, f32_from_i64(I64(r)));
          for (int64_t c = c0; c < c1; c++) {
            F32 ox = min_f32(x1, f32_from_i64(I64(c) + 1)) - max_f32(x0, f32_from_i64(I64(c)));
            F32 v = plane_load_channel(m, I64(src) + (I64(r) * src_w + c) * 16 + ch, I64(clamp));
            acc = acc + ((v * ox) * oy);
          }
        }
        plane_store_f32(m, I64(dst) + (I64(y) * dst_w + x) * 16 + ch, acc / area);
      }
    }
  }
  return 0;
}

// Maps pixel centres to pixel centres. At sx = 0.25, output 0 lands at u = -0.375, which takes
// 0.375 of the zero outside and 0.625 of source pixel 0.
int64_t upsample_bilinear(Mem m, int64_t src, int64_t dst, int64_t dst_w, int64_t dst_h, int64_t src_w,
                          int64_t src_h, F32 sx, F32 sy) {
  if (charge_work_budget(m, I64(dst_w) * dst_h, 4)) return 1;
  const F32 half = 1.0f / 2.0f;
  for (int64_t y = 0; y < dst_h; y++) {
    F32 v = ((f32_from_i64(I64(y)) + half) * sy) - half;
    int64_t j = floor_to_i64(v).v;
    for (int64_t x = 0; x < dst_w; x++) {
      F32 u = ((f32_from_i64(I64(x)) + half) * sx) - half;
      for (int64_t ch = 0; ch < 16; ch += 4) {
        F32 a = plane_sample_row_linear(m, (I64(src) + ch).v, src_w, src_h, u, j);
        F32 b = plane_sample_row_linear(m, (I64(src) + ch).v, src_w, src_h, u, (I64(j) + 1).v);
        plane_store_f32(m, I64(dst) + (I64(y) * dst_w + x) * 16 + ch, lerp_f32(a, b, v - f32_from_i64(I64(j))));
      }
    }
  }
  return 0;
}

// Computes what blur_pass_1d does, with the same taps, charge and failures, but on pointers and in
// blocks or chunks. The clamp flag becomes a template argument so the inner loops carry no test
// for it.
int64_t blur_pass_1d_blocked(Mem m, int64_t src, int64_t dst, int64_t w, int64_t h, int64_t vertical, int64_t clamp,
                     F32 sigma, F32 scale) {
  F32 corrected = sqrt_f32((sigma * sigma) - (((scale * scale) - 1.0f) / 4.0f)) / scale;
  int64_t n = build_gaussian_taps(m, corrected);
  if (n < 1 || n > max_blur_taps) return 1;
  I64 pixels = I64(w) * h;
  if (charge_work_budget(m, pixels, I64(1) + I64(4) * (n - 1))) return 1;
  const uint8_t* s = plane_region(m, src, pixels);
  uint8_t* d = plane_region(m, dst, pixels);
  const BlurTaps& t = owner<BlurTaps>(m);
  if (vertical == 0) {
    if (clamp)
      horizontal_pass<true>(s, d, w, h, t, n);
    else
      horizontal_pass<false>(s, d, w, h, t, n);
  } else {
    if (clamp)
      vertical_pass<true>(s, d, w, h, t, n);
    else
      vertical_pass<false>(s, d, w, h, t, n);
  }
  return 0;
}

namespace {

// Sums the four channels in one walk over the footprint; each channel still adds its terms in the
// order downsample_area_average uses.
template <bool Clamped>
int64_t downsample(Mem m, const uint8_t* src, uint8_t* dst, int64_t src_w, int64_t src_h, int64_t dst_w,
                   int64_t dst_h, F32 fx, F32 fy) {
  F32 area = fx * fy;
  for (int64_t y = 0; y < dst_h; y++) {
    F32 y0 = f32_from_i64(I64(y)) * fy, y1 = f32_from_i64(I64(y) + 1) * fy;
    int64_t r0 = floor_to_i64(y0).v;
    int64_t r1 = min_i64(I64(src_h), ceil_to_i64(y1)).v;
    for (int64_t x = 0; x < dst_w; x++) {
      F32 x0 = f32_from_i64(I64(x)) * fx, x1 = f32_from_i64(I64(x) + 1) * fx;
      int64_t c0 = floor_to_i64(x0).v;
      int64_t c1 = min_i64(I64(src_w), ceil_to_i64(x1)).v;
      if (charge_work_budget(m, I64(c1) - c0, I64(r1) - r0)) return 1;
      // Rows and columns are read through a raw pointer from here on, and only their upper ends
      // were limited above.
      if (r0 < 0 || c0 < 0) trap();  // footprints start inside the source
      F32 acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      for (int64_t r = r0; r < r1; r++) {
        F32 oy = min_f32(y1, f32_from_i64(I64(r) + 1)) - max_f32(y0, f32_from_i64(I64(r)));
        const uint8_t* row = src + 16 * src_w * r;
        for (int64_t c = c0; c < c1; c++) {
          F32 ox = min_f32(x1, f32_from_i64(I64(c) + 1)) - max_f32(x0, f32_from_i64(I64(c)));
          for (int64_t ch = 0; ch < 4; ch++) acc[ch] = acc[ch] + ((read_channel<Clamped>(row + 16 * c, ch) * ox) * oy);
        }
      }
      for (int64_t ch = 0; ch < 4; ch++) store_f32(dst + 16 * (dst_w * y + x) + 4 * ch, acc[ch] / area);
    }
  }
  return 0;
}

}  // namespace

int64_t downsample_area_average_direct(Mem m, int64_t src, int64_t dst, int64_t src_w, int64_t src_h,
                                       int64_t dst_w, int64_t dst_h, int64_t clamp, F32 fx, F32 fy) {
  const uint8_t* s = plane_region(m, src, I64(src_w) * src_h);
  uint8_t* d = plane_region(m, dst, I64(dst_w) * dst_h);
  if (clamp) return downsample<true>(m, s, d, src_w, src_h, dst_w, dst_h, fx, fy);
  return downsample<false>(m, s, d, src_w, src_h, dst_w, dst_h, fx, fy);
}

int64_t upsample_bilinear_direct(Mem m, int64_t src, int64_t dst, int64_t dst_w, int64_t dst_h, int64_t src_w,
                                 int64_t src_h, F32 sx, F32 sy) {
  if (charge_work_budget(m, I64(dst_w) * dst_h, 4)) return 1;
  const uint8_t* s = plane_region(m, src, I64(src_w) * src_h);
  uint8_t* d = plane_region(m, dst, I64(dst_w) * dst_h);
  const F32 half = 1.0f / 2.0f;
  for (int64_t y = 0; y < dst_h; y++) {
    F32 v = ((f32_from_i64(I64(y)) + half) * sy) - half;
    int64_t j = floor_to_i64(v).v;
    F32 fy = v - f32_from_i64(I64(j));
    // Rows j and j + 1 of the source, or none outside it (they read as 0).
    const uint8_t* row0 = j >= 0 && j < src_h ? s + 16 * src_w * j : nullptr;
    // Tested apart from row j, since at j = -1 this is row 0 and still contributes.
    const uint8_t* row1 = j + 1 >= 0 && j + 1 < src_h ? s + 16 * src_w * (j + 1) : nullptr;
    for (int64_t x = 0; x < dst_w; x++) {
      F32 u = ((f32_from_i64(I64(x)) + half) * sx) - half;
      F32 q = floor_f32(u);
      int64_t k = i64_from_f32(q).v;
      F32 fx = u - q;
      // The same holds for columns: k = -1 leaves in1 true when the source has a column 0.
      bool in0 = k >= 0 && k < src_w, in1 = k + 1 >= 0 && k + 1 < src_w;
      for (int64_t ch = 0; ch < 4; ch++) {
        F32 a = 0.0f, b = 0.0f;
        if (row0) {
          a = lerp_f32(in0 ? read_channel<false>(row0 + 16 * k, ch) : F32(0.0f),
                       in1 ? read_channel<false>(row0 + 16 * (k + 1), ch) : F32(0.0f), fx);
        }
        if (row1) {
          b = lerp_f32(in0 ? read_channel<false>(row1 + 16 * k, ch) : F32(0.0f),
                       in1 ? read_channel<false>(row1 + 16 * (k + 1), ch) : F32(0.0f), fx);
        }
        store_f32(d + 16 * (dst_w * y + x) + 4 * ch, lerp_f32(a, b, fy));
      }
    }
  }
  return 0;
}

namespace {

// The stages blur_plane runs: the per-sample ones or the direct ones.
struct SampleStages {
  static constexpr auto pass = blur_pass_1d;
  static constexpr auto downsample = downsample_area_average;
  static constexpr auto upsample = upsample_bilinear;
};

// Members take the same parameters in the same order as those of SampleStages, so blur_plane_with
// can run with either.
struct DirectStages {
  static constexpr auto pass = blur_pass_1d_blocked;
  static constexpr auto downsample = downsample_area_average_direct;
  static constexpr auto upsample = upsample_bilinear_direct;
};

// base counts pixels, while the stages take byte offsets. Scratch starts right after the plane and
// is overwritten, so nothing still needed may lie there.
template <class Stages>
int64_t blur_plane_with(Mem m, int64_t base, int64_t w, int64_t h, int64_t clamp, F32 sigma) {
  if (w < 1 || h < 1 || base < 0) return 1;
  F32 s = min_f32(64.0f, max_f32(one_thousandth(), sigma));
  // The plane shrinks only for sigmas above 3, by at most 8: sigma 12 gives k = 4, and sigma 64 is
  // held at 8.
  F32 k = min_f32(8.0f, max_f32(1.0f, s / 3.0f));
  // Negating around the floor rounds up, so a partial last pixel is kept: 10 pixels at k = 4
  // become 3, and the true factor is then 10 / 3 rather than 4.
  I64 rw = -floor_to_i64((-f32_from_i64(I64(w))) / k);
  I64 rh = -floor_to_i64((-f32_from_i64(I64(h))) / k);
  I64 pixels = I64(w) * h;
  // Scratch needs rw * rh pixels past the plane, which is also enough for the full-size route,
  // where the two sizes are equal.
  if (rw < 1 || rh < 1 || rw > w || rh > h || (I64(base) + pixels) + rw * rh > plane_store_capacity_pixels) return 1;
  int64_t plane = (I64(16) * base).v;
  int64_t scratch = (I64(16) * (I64(base) + pixels)).v;
  if (rw == w && rh == h) {
    if (Stages::pass(m, plane, scratch, w, h, 0, clamp, s, 1.0f)) return 1;
    // Two passes bring the result back into the plane. Only the first stage on either route
    // clamps, as later ones read weighted averages of clamped values.
    return Stages::pass(m, scratch, plane, w, h, 1, 0, s, 1.0f);
  }
  F32 fx = f32_from_i64(I64(w)) / f32_from_i64(rw);
  F32 fy = f32_from_i64(I64(h)) / f32_from_i64(rh);
  if (Stages::downsample(m, plane, scratch, w, h, rw.v, rh.v, clamp, fx, fy)) return 1;
  // The reduced image now overwrites the start of the plane, whose original pixels are no longer
  // needed. If a later stage fails, the plane is left holding this intermediate image.
  if (Stages::pass(m, scratch, plane, rw.v, rh.v, 0, 0, s, fx)) return 1;
  // Each axis is corrected by its own factor, since rounding up can make fx and fy differ.
  if (Stages::pass(m, plane, scratch, rw.v, rh.v, 1, 0, s, fy)) return 1;
  return Stages::upsample(m, scratch, plane, w, h, rw.v, rh.v, 1.0f / fx, 1.0f / fy);
}

}  // namespace

int64_t blur_plane(Mem m, int64_t base, int64_t w, int64_t h, int64_t clamp, F32 sigma) {
  return blur_plane_with<DirectStages>(m, base, w, h, clamp, sigma);
}

int64_t blur_plane_by_samples(Mem m, int64_t base, int64_t w, int64_t h, int64_t clamp, F32 sigma) {
  return blur_plane_with<SampleStages>(m, base, w, h, clamp, sigma);
}
