// Textured rectangles (kind 7) by rows: the texture terms of every visited column (coordinate,
// fraction, wrapped texel columns) formed once per record and those of a row once per row. A row is
// shaded in chunks of pixels, stage by stage: coverage (clip and rounded rect, with a run of interior
// pixels whose shape coverage is 1), the texture sample (each texel decoded once for the neighbouring
// pixels that share it), the colour flags, the blend. Every flag is decided once per record or row.
//
// A record fails at the first pixel (row by row, left to right) that is covered by the clip and the
// shape and whose column or row coordinate is out of range; the pixels before it are blended.
#include "shapes/pixel_runs.h"
#include "shapes/shape_rows.h"
#include "shapes/texture_sampling.h"
#include "shapes/textured_rect_pixel.h"
#include "stream/state/texture_state.h"
#include "support/box_distance.h"
#include "support/srgb.h"

namespace {

namespace tf = textured_rect_flags;

// The largest float32 below 2^31: coordinates beyond it fail the record.
constexpr F32 coordinate_limit = 2147483520.0f;
// Pixels per pass of the stages.
constexpr int64_t chunk_pixels = 64;
// Rows narrower than this are shaded without looking for an interior run.
constexpr int64_t interior_search_min_width = 8;

// The texture terms of one column: the texel indices (source rect base included) of its left and
// right neighbour, the fraction and 1 - fraction. c0 < 0 marks a column whose coordinate fails.
struct TexColumn {
  int32_t c0, c1;
  F32 fx, ifx;
};

// The texture terms of one row: the texel index offsets of the upper and lower neighbour row, the
// fraction and 1 - fraction; bad when its coordinate fails.
struct TexRow {
  bool bad;
  int64_t r0, r1;
  F32 fy, ify;
};

// A premultiplied linear texel or filtered sample.
struct Texel {
  F32 r, g, b, a;
};

// The source coordinate of frame coordinate p along axis 0 or 1, as map_pixel_to_texel forms it.
F32 texel_coordinate(const RecordFields& f, F32 p, int64_t axis, int64_t mode) {
  F32 size = f[22 + axis];
  if (mode < 2) return ((p - f[axis]) * size) / f[2 + axis];
  F32 u = ((p - f[12 + axis]) * size) / f[14 + axis];
  if (mode == 2) return min_f32(size + 1.0f, max_f32(-1.0f, u));
  if (abs_f32(u) > 1048576.0f) {
    F32 period = mode == 3 ? size : size * 2.0f;
    F32 q = u / period;
    return u - period * floor_f32(q);
  }
  return u;
}

bool coordinate_fails(F32 u) { return !is_finite_f32(u) || abs_f32(u) > coordinate_limit; }

// One chunk of a row: the pixels the clip and the shape cover, with their samples.
struct Chunk {
  int64_t n;
  int64_t column[chunk_pixels];
  F32 clip[chunk_pixels], shape[chunk_pixels];
  Texel sample[chunk_pixels];

  void keep(int64_t i, F32 c, F32 s) {
    column[n] = i, clip[n] = c, shape[n] = s;
    n++;
  }
};

// The decoded texels of the last pixel sampled in a row: columns c0 and c1 of the upper (0) and lower
// (1) row. A texel's decoding depends only on its bytes and the record's flags.
struct TexelCache {
  int64_t c0 = -1, c1 = -1;
  Texel l0, l1, r0, r1;
};

struct TexturedRect {
  const RecordFields* f;
  int64_t flags, mode;
  int64_t ix0;
  TexColumn* columns;
  bool any_bad_column;
  bool texel_centres;  // every column's fraction is 0
  const uint8_t* texels;
  const float* color_table;  // sRGB decode, or byte / 255 with `linear`
  F32 half;                  // the half-texel shift
  // The rect: centre and half sizes, radii.
  F32 cx0, cy0, half_w, half_h;

  F32 shape_coverage(F32 cx, F32 y) const {
    const RecordFields& r = *f;
    return clamp_unit(0.5f - rounded_box_distance(cx - cx0, y, half_w, half_h, r[4], r[5], r[6], r[7]));
  }

  template <bool AlphaOnly, bool Premultiplied>
  Texel decode(int64_t index) const {
    const uint8_t* p = texels + 4 * index;
    F32 a = F32(UnitByteTable[p[3]]);
    if (AlphaOnly) return Texel{0.0f, 0.0f, 0.0f, a};
    F32 r = F32(color_table[p[0]]), g = F32(color_table[p[1]]), b = F32(color_table[p[2]]);
    if (!Premultiplied) r = r * a, g = g * a, b = b * a;
    return Texel{r, g, b, a};
  }

  TexColumn column(int64_t i) const { return columns[i - ix0]; }

  // The texel of column c0 of the upper row (nearest, or a sample at texel centres).
  template <bool AlphaOnly, bool Premultiplied>
  void sample_single(const TexRow& row, TexelCache& cache, Chunk& ch) const {
    for (int64_t k = 0; k < ch.n; k++) {
      int64_t c0 = column(ch.column[k]).c0;
      if (c0 != cache.c0) {
        cache.l0 = decode<AlphaOnly, Premultiplied>(row.r0 + c0);
        cache.c0 = c0;
      }
      ch.sample[k] = cache.l0;
    }
  }

  template <bool AlphaOnly, bool Premultiplied>
  void sample_bilinear(const TexRow& row, TexelCache& cache, Chunk& ch) const {
    for (int64_t k = 0; k < ch.n; k++) {
      TexColumn col = column(ch.column[k]);
      if (col.c0 != cache.c0 || col.c1 != cache.c1) {
        if (col.c0 == cache.c1) {
          cache.l0 = cache.r0, cache.l1 = cache.r1;
        } else {
          cache.l0 = decode<AlphaOnly, Premultiplied>(row.r0 + col.c0);
          cache.l1 = decode<AlphaOnly, Premultiplied>(row.r1 + col.c0);
        }
        cache.r0 = decode<AlphaOnly, Premultiplied>(row.r0 + col.c1);
        cache.r1 = decode<AlphaOnly, Premultiplied>(row.r1 + col.c1);
        cache.c0 = col.c0, cache.c1 = col.c1;
      }
      // lerp_f32 three times per channel, with 1 - t formed once per column and row.
      auto mix = [&](F32 l0, F32 r0, F32 l1, F32 r1) {
        F32 top = l0 * col.ifx + r0 * col.fx;
        F32 bottom = l1 * col.ifx + r1 * col.fx;
        return top * row.ify + bottom * row.fy;
      };
      F32 a = mix(cache.l0.a, cache.r0.a, cache.l1.a, cache.r1.a);
      if (AlphaOnly) {
        ch.sample[k] = Texel{0.0f, 0.0f, 0.0f, a};
      } else {
        ch.sample[k] = Texel{mix(cache.l0.r, cache.r0.r, cache.l1.r, cache.r1.r),
                             mix(cache.l0.g, cache.r0.g, cache.l1.g, cache.r1.g),
                             mix(cache.l0.b, cache.r0.b, cache.l1.b, cache.r1.b), a};
      }
    }
  }

  template <bool AlphaOnly, bool Premultiplied>
  void sample(const TexRow& row, bool single, TexelCache& cache, Chunk& ch) const {
    if (single)
      sample_single<AlphaOnly, Premultiplied>(row, cache, ch);
    else
      sample_bilinear<AlphaOnly, Premultiplied>(row, cache, ch);
  }

  // The samples of the chunk's pixels; the pixels whose filtered alpha is not positive are dropped.
  __attribute__((noinline)) void sample_chunk(const TexRow& row, TexelCache& cache, Chunk& ch) const {
    bool single = (flags & tf::nearest) || (texel_centres && row.fy == 0.0f);
    if (flags & tf::tint)
      sample<true, false>(row, single, cache, ch);
    else if (flags & tf::premultiplied)
      sample<false, true>(row, single, cache, ch);
    else
      sample<false, false>(row, single, cache, ch);
    int64_t n = 0;
    for (int64_t k = 0; k < ch.n; k++) {
      if (ch.sample[k].a <= 0.0f) continue;
      ch.column[n] = ch.column[k], ch.clip[n] = ch.clip[k], ch.shape[n] = ch.shape[k];
      ch.sample[n] = ch.sample[k];
      n++;
    }
    ch.n = n;
  }

  // The colour flags on the chunk's samples (not with `tint`).
  __attribute__((noinline)) void convert_chunk(Chunk& ch) const {
    if (flags & tf::tint) return;
    if (flags & tf::rec2020) {
      for (int64_t k = 0; k < ch.n; k++) rec2020_to_srgb(ch.sample[k].r, ch.sample[k].g, ch.sample[k].b);
    } else if (flags & tf::display_p3) {
      for (int64_t k = 0; k < ch.n; k++) display_p3_to_srgb(ch.sample[k].r, ch.sample[k].g, ch.sample[k].b);
    }
    if (flags & tf::invert) {
      for (int64_t k = 0; k < ch.n; k++) {
        Texel& s = ch.sample[k];
        s.r = invert_channel_srgb(s.r, s.a);
        s.g = invert_channel_srgb(s.g, s.a);
        s.b = invert_channel_srgb(s.b, s.a);
      }
    }
  }

  // The chunk's samples times the opacity (or, with `tint`, colour 1 times the alpha), the shape
  // coverage and the clip, blended; element0 is the element of column i0.
  template <class Target>
  void blend_chunk(const Target& target, int64_t element0, int64_t i0, const Chunk& ch) const {
    const RecordFields& r = *f;
    if (flags & tf::tint) {
      for (int64_t k = 0; k < ch.n; k++) {
        F32 kk = ch.sample[k].a * ch.shape[k];
        F32 c = ch.clip[k];
        target.blend(element0 + 4 * (ch.column[k] - i0), (r[8] * kk) * c, (r[9] * kk) * c, (r[10] * kk) * c,
                     (r[11] * kk) * c);
      }
      return;
    }
    for (int64_t k = 0; k < ch.n; k++) {
      const Texel& s = ch.sample[k];
      F32 kk = r[11] * ch.shape[k];
      F32 c = ch.clip[k];
      target.blend(element0 + 4 * (ch.column[k] - i0), (s.r * kk) * c, (s.g * kk) * c, (s.b * kk) * c,
                   (s.a * kk) * c);
    }
  }

  // The pixels of [i0, i1) that the clip and the shape cover; Interior: their shape coverage is 1.
  template <bool Plain, bool Interior>
  void cover(const ClipRow& clip, F32 y, int64_t i0, int64_t i1, Chunk& ch) const {
    for (int64_t i = i0; i < i1; i++) {
      F32 cx = column_centre(i);
      F32 c = clip.at<Plain>(cx);
      if (!(c > 0.0f)) continue;
      F32 s = Interior ? F32(1.0f) : shape_coverage(cx, y);
      if (s == 0.0f) continue;
      ch.keep(i, c, s);
    }
  }

  // Shades the columns [lo, hi) of row j; interior holds the columns whose shape coverage is 1. 1 when
  // the record fails in this row.
  template <bool Plain, class Target>
  int64_t shade_row(const Target& target, const ClipRow& clip, int64_t j, F32 cy, const TexRow& row,
                    RunBounds interior, int64_t lo, int64_t hi) const {
    F32 y = cy - cy0;
    TexelCache cache;
    Chunk ch;
    for (int64_t a = lo; a < hi; a += chunk_pixels) {
      int64_t b = min_i64(a + chunk_pixels, hi).v;
      int64_t in0 = min_i64(max_i64(interior.lo, a), b).v;
      int64_t in1 = max_i64(min_i64(interior.hi, b), in0).v;
      ch.n = 0;
      cover<Plain, false>(clip, y, a, in0, ch);
      cover<Plain, true>(clip, y, in0, in1, ch);
      cover<Plain, false>(clip, y, in1, b, ch);
      bool fails = false;
      if (row.bad && ch.n > 0) {
        ch.n = 0, fails = true;
      } else if (any_bad_column) {
        for (int64_t k = 0; k < ch.n; k++) {
          if (column(ch.column[k]).c0 < 0) {
            ch.n = k, fails = true;
            break;
          }
        }
      }
      sample_chunk(row, cache, ch);
      convert_chunk(ch);
      blend_chunk(target, target.element(a, j), a, ch);
      if (fails) return 1;
    }
    return 0;
  }
};

// Whether column i of a row has shape coverage 1 (negated when negate is set).
struct InteriorTest {
  const TexturedRect* t;
  F32 y;
  bool negate;
  bool operator()(int64_t i) const { return (t->shape_coverage(column_centre(i), y) == 1.0f) != negate; }
  InteriorTest negated() const { return InteriorTest{t, y, !negate}; }
};

}  // namespace

int64_t draw_textured_rect_rows(Mem m, const PixelRange& r, const RecordFields& f) {
  TexturedRect t;
  t.f = &f;
  t.flags = i64_from_f32(f[18]).v;
  t.mode = i64_from_f32(f[19]).v;
  if (t.mode >= 2 && (f[14] <= 0.0f || f[15] <= 0.0f)) return 0;  // an empty tile draws nothing
  t.half = (t.flags & tf::nearest) ? F32(0.0f) : F32(0.5f);
  RectCentre centre = rect_centre(f);
  t.half_w = centre.half_w, t.half_h = centre.half_h, t.cx0 = centre.cx0, t.cy0 = centre.cy0;

  // The source rect in the texture store: every texel index the wrapped columns and rows can form
  // lies between its first and last texel.
  const TextureState& ts = owner<TextureState>(m);
  int64_t sw = i64_from_f32(f[22]).v, sh = i64_from_f32(f[23]).v;
  I64 width = ts.current_texture_width;
  I64 base = (I64(ts.current_texture_offset) + i64_from_f32(f[21]) * width) + i64_from_f32(f[20]);
  I64 last_texel = base + (I64(sh) - 1) * width + (I64(sw) - 1);
  check_byte_range(base * 4, (last_texel - base + 1) * 4, profile::texture_store_bytes);
  t.texels = store(m, layout::texture_store);
  t.color_table = (t.flags & tf::linear) ? UnitByteTable : SrgbDecodeTable;

  // The columns' terms, once per record, on the task stack (16 bytes a column: 64 KiB for the widest
  // frame). A layer's plane can be wider than a frame row (a transformed layer of a whole-frame replay
  // takes its rect from the bounds table): such a range is shaded row by row in strips of at most a
  // frame row, the terms of each strip formed again for every row, which keeps the pixels in the
  // plain path's order (a record that fails stops at the same pixel).
  TexColumn columns[profile::max_image_side];
  t.columns = columns;
  auto load_columns = [&](int64_t i0, int64_t i1) {
    check_byte_range(0, I64(i1) - i0, profile::max_image_side);
    t.ix0 = i0;
    t.any_bad_column = false;
    t.texel_centres = true;
    for (int64_t i = i0; i < i1; i++) {
      F32 u = texel_coordinate(f, column_centre(i), 0, t.mode) - t.half;
      TexColumn& c = columns[i - i0];
      if (coordinate_fails(u)) {
        c = TexColumn{-1, -1, 0.0f, 0.0f};
        t.any_bad_column = true;
        continue;
      }
      I64 iu = i64_from_f32(floor_f32(u));
      F32 fx = u - f32_from_i64(iu);
      c.c0 = int32_t((base + wrap_texel_index(iu.v, sw, t.mode)).v);
      c.c1 = int32_t((base + wrap_texel_index((iu + 1).v, sw, t.mode)).v);
      c.fx = fx;
      c.ifx = 1.0f - fx;
      if (!(fx == 0.0f)) t.texel_centres = false;
    }
  };
  const bool strips = r.ix1 - r.ix0 > profile::max_image_side;
  if (!strips) load_columns(r.ix0, r.ix1);

  int64_t split = first_where(r.ix0, r.ix1, RightOf{t.cx0, 0.0f});
  bool search = r.ix1 - r.ix0 >= interior_search_min_width;
  RunBounds last{split, split};
  const ClipState& cs = owner<ClipState>(m);
  bool plain = cs.clip_plain != 0;
  return with_blend_target(m, [&](const auto& target) -> int64_t {
    for (int64_t j = r.iy0; j < r.iy1; j++) {
      F32 cy = f32_from_i64(I64(j)) + 0.5f;
      ClipRow clip = clip_row(cs, cy);
      if (clip.covers_nothing()) continue;
      TexRow row;
      F32 v = texel_coordinate(f, cy, 1, t.mode) - t.half;
      row.bad = coordinate_fails(v);
      row.r0 = row.r1 = 0;
      row.fy = row.ify = 0.0f;
      if (!row.bad) {
        I64 iv = i64_from_f32(floor_f32(v));
        row.fy = v - f32_from_i64(iv);
        row.ify = 1.0f - row.fy;
        row.r0 = (I64(wrap_texel_index(iv.v, sh, t.mode)) * width).v;
        row.r1 = (I64(wrap_texel_index((iv + 1).v, sh, t.mode)) * width).v;
      }
      // The interior run: on each side whose corner is circular the shape coverage falls off
      // monotonically from the centre (as for rounded rectangles).
      F32 y = cy - t.cy0;
      RunBounds interior{split, split};
      if (search) {
        bool left = !(pick_corner_radius(0.0f, y, f[4], f[5], f[6], f[7]) < 0.0f);
        bool right = !(pick_corner_radius(1.0f, y, f[4], f[5], f[6], f[7]) < 0.0f);
        interior = run_around(r.ix0, r.ix1, split, last, left, right, InteriorTest{&t, y, false});
      }
      for (int64_t a = r.ix0; a < r.ix1; a += profile::max_image_side) {
        int64_t b = strips ? min_i64(I64(a) + profile::max_image_side, I64(r.ix1)).v : r.ix1;
        if (strips) load_columns(a, b);
        int64_t status = plain ? t.shade_row<true>(target, clip, j, cy, row, interior, a, b)
                               : t.shade_row<false>(target, clip, j, cy, row, interior, a, b);
        if (status) return 1;
      }
    }
    return 0;
  });
}
