#include "backdrop/pyramid_rows.h"

#include "backdrop/pyramid_passes.h"
#include "backdrop/pyramid_setup.h"
#include "compose/blend.h"
#include "compose/layer_stack.h"
#include "compose/plane_store.h"
#include "support/float_memory.h"
#include "support/half_float.h"
#include "support/srgb.h"

namespace {

constexpr int64_t pyramid_buffer_bytes = int64_t(PyramidBuffer::slot_bytes);

// Destination columns per chunk, and the most source columns one chunk may read: a down pass reads
// two source columns per destination column plus its taps' reach (about 2 * 32 + 6), an up pass half
// a column per destination column, its blend source one.
constexpr int64_t chunk_columns = 32;
constexpr int64_t strip_columns = 80;
// Rows of horizontal interpolations kept per chunk: a destination row needs at most 10.
constexpr int64_t cached_rows = 12;
constexpr int64_t cached_blend_rows = 4;

// Where a pass reads: a pyramid slot, the framebuffer or a plane (slot -1, the current target).
struct RowSource {
  enum Kind { pyramid, framebuffer, plane } kind;
  const uint8_t* base;
  int64_t slot;
  // A plane: the frame width (row offsets are y * width), its layer rect and first pixel in the store.
  int64_t frame_width, x0, y0, x1, y1, first_pixel;
};

RowSource row_source(Mem m, int64_t slot) {
  RowSource s{};
  if (slot >= 0) {
    s.kind = RowSource::pyramid;
    s.base = pyramid_texel_bytes(m);
    s.slot = slot;
    return s;
  }
  const LayerStack& ls = owner<LayerStack>(m);
  int64_t t = ls.layer_target[layer_index(ls.layer_depth)];
  if (t == 0) {
    s.kind = RowSource::framebuffer;
    s.base = store(m, layout::framebuffer);
    return s;
  }
  int64_t p = layer_index(t);
  s.kind = RowSource::plane;
  s.base = plane_store_base(m);
  s.frame_width = pyramid_setup(m).pyramid_frame_size[0];
  s.x0 = ls.layer_rect_x0[p], s.y0 = ls.layer_rect_y0[p], s.x1 = ls.layer_rect_x1[p], s.y1 = ls.layer_rect_y1[p];
  s.first_pixel = ls.layer_plane_base[p];
  return s;
}

void decode_framebuffer_row(const uint8_t* fb, int64_t first, int64_t n, Px* out) {
  check_byte_range(I64(first) * 4, I64(n) * 4, framebuffer_capacity_bytes);
  const uint8_t* p = fb + 4 * first;
  uint32_t last_word = 0;
  Px last = {{0.0f, 0.0f, 0.0f, 0.0f}};  // the zero pixel's values
  for (int64_t i = 0; i < n; i++, p += 4) {
    uint32_t word;
    __builtin_memcpy(&word, p, 4);
    if (word != last_word) {
      last_word = word;
      last.c[0] = F32(SrgbDecodeTable[p[0]]);
      last.c[1] = F32(SrgbDecodeTable[p[1]]);
      last.c[2] = F32(SrgbDecodeTable[p[2]]);
      last.c[3] = F32(UnitByteTable[p[3]]);  // byte / 255
    }
    out[i] = last;
  }
}

// Columns [c0, c1] of the plane row at frame row offset `row` (y * frame width): zero outside its rect.
void decode_plane_row(const RowSource& s, int64_t row, int64_t c0, int64_t c1, Px* out) {
  if (row % s.frame_width != 0) trap();  // y-axis entries are whole frame rows
  int64_t y = row / s.frame_width;
  int64_t n = c1 - c0 + 1;
  const Px zero = {{0.0f, 0.0f, 0.0f, 0.0f}};
  for (int64_t i = 0; i < n; i++) out[i] = zero;
  if (y < s.y0 || y >= s.y1) return;
  int64_t a = max_i64(I64(c0), I64(s.x0)).v, b = min_i64(I64(c1) + 1, I64(s.x1)).v;
  if (a >= b) return;
  I64 first = I64(s.first_pixel) + (I64(y) - s.y0) * (I64(s.x1) - s.x0) + (I64(a) - s.x0);
  check_byte_range(first * 16, (I64(b) - a) * 16, plane_store_capacity_bytes);
  const uint8_t* p = s.base + 16 * first.v;
  for (int64_t x = a; x < b; x++, p += 16)
    for (int c = 0; c < 4; c++) out[x - c0].c[c] = load_f32(p + 4 * c);
}

void decode_source_row(const RowSource& s, int64_t row, int64_t c0, int64_t c1, Px* out) {
  int64_t n = c1 - c0 + 1;
  switch (s.kind) {
    case RowSource::pyramid: {
      I64 first = I64(s.slot) + row + c0;
      check_byte_range(first * 8, I64(n) * 8, pyramid_buffer_bytes);
      const uint8_t* p = s.base + 8 * first.v;
      for (int64_t i = 0; i < n; i++) out[i] = decode_texel(p + 8 * i);
      return;
    }
    case RowSource::framebuffer:
      decode_framebuffer_row(s.base, (I64(row) + c0).v, n, out);
      return;
    case RowSource::plane:
      decode_plane_row(s, row, c0, c1, out);
      return;
  }
}

// One tap of a column: its lower and upper source column relative to the chunk's first, its fraction.
struct ColumnTap {
  int32_t lo, hi;
  F32 t;
};

// The taps k0..k1 of the chunk's columns [xa, xb) from their x entries (k at 5x + k), relative to the
// least source column any of them reads; the span read must fit a strip.
struct ChunkColumns {
  int64_t c0, c1;
  ColumnTap tap[chunk_columns][5];
};

void load_chunk_columns(const ResampleTaps& taps, int64_t xa, int64_t xb, int64_t k0, int64_t k1, ChunkColumns& cc) {
  int64_t lo = INT64_MAX, hi = INT64_MIN;
  for (int64_t x = xa; x < xb; x++)
    for (int64_t k = k0; k <= k1; k++) {
      uint64_t e = checked_index(I64(5) * x + k, ResampleTaps::entries);
      lo = min_i64(I64(lo), I64(taps.resample_lower[e])).v;
      hi = max_i64(I64(hi), I64(taps.resample_upper[e])).v;
    }
  if (lo > hi || hi - lo >= strip_columns) trap();  // beyond what the tap geometry allows
  cc.c0 = lo, cc.c1 = hi;
  for (int64_t x = xa; x < xb; x++)
    for (int64_t k = k0; k <= k1; k++) {
      uint64_t e = uint64_t(5 * x + k);
      cc.tap[x - xa][k] = ColumnTap{int32_t(taps.resample_lower[e] - lo), int32_t(taps.resample_upper[e] - lo),
                                    taps.resample_fraction[e]};
    }
}

// Source rows turned into the horizontal interpolations of taps k0..k1 of a chunk's columns, kept by
// row offset.
template <int64_t Rows>
struct RowCache {
  int64_t key[Rows];
  bool in_use[Rows];
  Px h[Rows][5][chunk_columns];

  void clear() {
    for (int64_t i = 0; i < Rows; i++) key[i] = -1;
  }

  // The slots of rows[0 .. n), decoding and interpolating the rows not cached yet; slot_of[i] for row i.
  void fetch(const RowSource& s, const ChunkColumns& cc, int64_t columns, int64_t k0, int64_t k1,
             const int64_t* rows, int64_t n, int64_t* slot_of) {
    for (int64_t i = 0; i < Rows; i++) {
      in_use[i] = false;
      for (int64_t j = 0; j < n; j++) in_use[i] = in_use[i] || key[i] == rows[j];
    }
    for (int64_t j = 0; j < n; j++) {
      int64_t found = -1;
      for (int64_t i = 0; i < Rows && found < 0; i++)
        if (key[i] == rows[j]) found = i;
      if (found < 0) {
        for (int64_t i = 0; i < Rows && found < 0; i++)
          if (!in_use[i]) found = i;
        if (found < 0) trap();  // more rows than a pass reads
        key[found] = rows[j];
        in_use[found] = true;
        Px strip[strip_columns];
        decode_source_row(s, rows[j], cc.c0, cc.c1, strip);
        for (int64_t k = k0; k <= k1; k++)
          for (int64_t x = 0; x < columns; x++) {
            const ColumnTap& t = cc.tap[x][k];
            h[found][k][x] = lerp_px(strip[t.lo], strip[t.hi], t.t);
          }
      }
      slot_of[j] = found;
    }
  }
};

// The y entry of destination row y, tap k.
struct RowTap {
  int64_t lo, hi;
  F32 t;
};

RowTap row_tap(const ResampleTaps& taps, int64_t y, int64_t k) {
  uint64_t e = checked_index(I64(5) * (I64(2048) + y) + k, ResampleTaps::entries);
  return RowTap{taps.resample_lower[e], taps.resample_upper[e], taps.resample_fraction[e]};
}

void store_texel(uint8_t* p, const Px& v) {
  for (int c = 0; c < 4; c++) {
    uint32_t h = encode_f16_trunc(v.c[c]);
    p[2 * c] = uint8_t(h & 255u);
    p[2 * c + 1] = uint8_t(h >> 8);
  }
}

// The sample at taps (kx, ky) of column x: the vertical interpolation of the column's horizontal
// interpolations in the tap's two source rows.
struct RowPair {
  const Px* lo[5];  // per kx: the lower row's interpolations of tap kx, by column
  const Px* hi[5];
  F32 t;
};

__attribute__((always_inline)) inline Px tap_sample(const RowPair (&r)[5], int kx, int ky, int64_t x) {
  return lerp_px(r[ky].lo[kx][x], r[ky].hi[kx][x], r[ky].t);
}

// The 13-tap filter: samples in the order (-2, -2), (0, -2), (2, -2), (-1, -1), (1, -1), (-2, 0),
// (0, 0), (2, 0), (-1, 1), (1, 1), (-2, 2), (0, 2), (2, 2), combined channel by channel.
__attribute__((always_inline)) inline Px downsample_13tap(const RowPair (&r)[5], int64_t x) {
  Px a = tap_sample(r, 0, 0, x), b = tap_sample(r, 2, 0, x), c = tap_sample(r, 4, 0, x);
  Px d = tap_sample(r, 1, 1, x), e = tap_sample(r, 3, 1, x);
  Px f = tap_sample(r, 0, 2, x), g = tap_sample(r, 2, 2, x), h = tap_sample(r, 4, 2, x);
  Px i = tap_sample(r, 1, 3, x), j = tap_sample(r, 3, 3, x);
  Px k = tap_sample(r, 0, 4, x), l = tap_sample(r, 2, 4, x), n = tap_sample(r, 4, 4, x);
  Px out;
  for (int ch = 0; ch < 4; ch++) {
    F32 inner = (((d.c[ch] + e.c[ch]) + i.c[ch]) + j.c[ch]) / 8.0f;
    F32 top_left = (((a.c[ch] + b.c[ch]) + g.c[ch]) + f.c[ch]) / 32.0f;
    F32 top_right = (((b.c[ch] + c.c[ch]) + h.c[ch]) + g.c[ch]) / 32.0f;
    F32 bottom_left = (((f.c[ch] + g.c[ch]) + l.c[ch]) + k.c[ch]) / 32.0f;
    F32 bottom_right = (((g.c[ch] + h.c[ch]) + n.c[ch]) + l.c[ch]) / 32.0f;
    out.c[ch] = (((inner + top_left) + top_right) + bottom_left) + bottom_right;
  }
  return out;
}

// The tent: centre, edges (1, 0), (-1, 0), (0, 1), (0, -1), corners (1, 1), (-1, -1), (1, -1), (-1, 1).
__attribute__((always_inline)) inline Px upsample_tent(const RowPair (&r)[5], int64_t x) {
  Px centre = tap_sample(r, 2, 2, x);
  Px e0 = tap_sample(r, 3, 2, x), e1 = tap_sample(r, 1, 2, x), e2 = tap_sample(r, 2, 3, x), e3 = tap_sample(r, 2, 1, x);
  Px c0 = tap_sample(r, 3, 3, x), c1 = tap_sample(r, 1, 1, x), c2 = tap_sample(r, 3, 1, x), c3 = tap_sample(r, 1, 3, x);
  Px out;
  for (int ch = 0; ch < 4; ch++) {
    F32 edges = ((e0.c[ch] + e1.c[ch]) + e2.c[ch]) + e3.c[ch];
    F32 corners = ((c0.c[ch] + c1.c[ch]) + c2.c[ch]) + c3.c[ch];
    out.c[ch] = (((centre.c[ch] * 4.0f) + (edges * 2.0f)) + corners) / 16.0f;
  }
  return out;
}

// One destination row of a chunk: columns [0, columns) from the row pairs (and, with a blend source,
// the blend rows mixed in by the level blend), encoded into out.
template <bool Up, bool Blend>
void pass_row(const RowPair (&r)[5], const RowPair& blend, F32 level_blend, int64_t columns, uint8_t* out) {
  for (int64_t x = 0; x < columns; x++) {
    Px v;
    if (!Up) {
      v = downsample_13tap(r, x);
    } else {
      v = upsample_tent(r, x);
      if (Blend) v = lerp_px(lerp_px(blend.lo[0][x], blend.hi[0][x], blend.t), v, level_blend);
    }
    store_texel(out + 8 * x, v);
  }
}

struct PassScratch {
  ChunkColumns columns, blend_columns;
  RowCache<cached_rows> rows;
  RowCache<cached_blend_rows> blend_rows;
};

}  // namespace

void decode_pyramid_row(Mem m, int64_t row, int64_t c0, int64_t c1, Px* out) {
  decode_source_row(row_source(m, 0), row, c0, c1, out);
}

int64_t run_pyramid_pass_rows(Mem m, int64_t level, int64_t source, int64_t destination, int64_t up,
                              int64_t blend_slot) {
  int64_t e = blend_slot >= 0 ? 1 : 0;
  if (build_pyramid_pass_taps(m, level, 0, up, e)) return 1;
  if (build_pyramid_pass_taps(m, level, 1, up, e)) return 1;
  if (charge_pyramid_pass(m, up, e)) return 1;
  const PyramidSetup& p = pyramid_setup(m);
  const ResampleTaps& taps = resample_taps(m);
  const int64_t width = (I64(p.pyramid_level0_size[0]) >> level).v;
  const int64_t k0 = up, k1 = 4 - up;
  const F32 level_blend = p.pyramid_level_blend;
  RowSource src = row_source(m, source);
  RowSource blend_src = row_source(m, e ? blend_slot : 0);
  uint8_t* out = pyramid_texel_bytes(m);
  PassScratch scratch;

  const int64_t fx = p.pass_dest_first[0], lx = p.pass_dest_end[0];
  const int64_t fy = p.pass_dest_first[1], ly = p.pass_dest_end[1];
  if (fx >= lx || fy >= ly) return 0;
  // Every texel of the pass lies inside the buffer: the first and the last.
  I64 first_texel = I64(destination) + I64(fy) * width + fx;
  I64 last_texel = I64(destination) + (I64(ly) - 1) * width + (I64(lx) - 1);
  check_byte_range(first_texel * 8, (last_texel - first_texel + 1) * 8, pyramid_buffer_bytes);

  for (int64_t xa = fx; xa < lx; xa += chunk_columns) {
    int64_t xb = min_i64(I64(lx), I64(xa) + chunk_columns).v;
    int64_t columns = xb - xa;
    load_chunk_columns(taps, xa, xb, k0, k1, scratch.columns);
    if (e) load_chunk_columns(taps, xa, xb, 0, 0, scratch.blend_columns);
    scratch.rows.clear();
    scratch.blend_rows.clear();
    for (int64_t y = fy; y < ly; y++) {
      RowTap ty[5];
      int64_t rows[10], slot_of[10];
      int64_t n = 0;
      for (int64_t k = k0; k <= k1; k++) {
        ty[k] = row_tap(taps, y, k);
        rows[n++] = ty[k].lo;
        rows[n++] = ty[k].hi;
      }
      scratch.rows.fetch(src, scratch.columns, columns, k0, k1, rows, n, slot_of);
      int64_t lo_slot[5], hi_slot[5];
      for (int64_t k = k0; k <= k1; k++) {
        lo_slot[k] = slot_of[2 * (k - k0)];
        hi_slot[k] = slot_of[2 * (k - k0) + 1];
      }
      RowTap tb{0, 0, 0.0f};
      int64_t blend_slot_of[2] = {0, 0};
      if (e) {
        tb = row_tap(taps, y, 0);
        int64_t blend_rows[2] = {tb.lo, tb.hi};
        scratch.blend_rows.fetch(blend_src, scratch.blend_columns, columns, 0, 0, blend_rows, 2, blend_slot_of);
      }
      RowPair pairs[5], blend_pair = {};
      for (int64_t k = k0; k <= k1; k++) {
        pairs[k].t = ty[k].t;
        for (int64_t kx = k0; kx <= k1; kx++) {
          pairs[k].lo[kx] = scratch.rows.h[lo_slot[k]][kx];
          pairs[k].hi[kx] = scratch.rows.h[hi_slot[k]][kx];
        }
      }
      if (e) {
        blend_pair.lo[0] = scratch.blend_rows.h[blend_slot_of[0]][0];
        blend_pair.hi[0] = scratch.blend_rows.h[blend_slot_of[1]][0];
        blend_pair.t = tb.t;
      }
      uint8_t* row_out = out + 8 * (I64(destination) + I64(y) * width + xa).v;
      if (!up)
        pass_row<false, false>(pairs, blend_pair, level_blend, columns, row_out);
      else if (e)
        pass_row<true, true>(pairs, blend_pair, level_blend, columns, row_out);
      else
        pass_row<true, false>(pairs, blend_pair, level_blend, columns, row_out);
    }
  }
  return 0;
}

int64_t build_backdrop_pyramid_rows(Mem m) { return build_pyramid_with(m, run_pyramid_pass_rows); }
