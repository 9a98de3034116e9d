// The shape-record renderer: the padded record box, cut by the clip box of kinds 0 and 1 and clamped
// to the current layer rect, charged once, then every pixel centre with a positive clip coverage is
// shaded by the record's kind and blended into the current target.
#include "shapes/shape_record.h"

#include "compose/blend.h"
#include "compose/clip.h"
#include "compose/layer_stack.h"
#include "shapes/record_fields.h"
#include "shapes/rounded_rect.h"
#include "shapes/triangle.h"
#include "stream/work_budget.h"

int64_t pixel_lower_bound(F32 coord, int64_t lo, int64_t hi) {
  I64 l = lo, h = hi;
  while (l < h) {
    I64 mid = l + (h - l) / 2;
    if (f32_from_i64(mid) + 0.5f < coord)
      l = mid + 1;
    else
      h = mid;
  }
  return l.v;
}

namespace {

struct PixelRange {
  int64_t ix0, ix1, iy0, iy1;
};

// The padded record box of the record, then clamped to the layer rect as a range of pixel centres.
PixelRange record_pixel_range(const RecordFields& f, int64_t kind, const LayerStack& ls, int64_t depth) {
  F32 p;
  if (kind == 1)
    p = (f.f[18] * 3.0f) + 1.0f;
  else if (kind == 2)
    p = 0.0f;
  else if (kind == 3 || kind == 5 || kind == 6 || kind == 7)
    p = 1.0f;
  else
    p = 1.0f + (f.f[18] * 2.0f);
  F32 x0 = f.f[0] - p;
  F32 y0 = f.f[1] - p;
  F32 x1 = x0 + (f.f[2] + 2.0f * p);
  F32 y1 = y0 + (f.f[3] + 2.0f * p);
  if ((kind == 0 || kind == 1) && f.f[22] < 0.0f) {
    x0 = max_f32(x0, f.f[0] + f.f[20]);
    y0 = max_f32(y0, f.f[1] + f.f[21]);
    x1 = min_f32(x1, f.f[0] - f.f[22]);
    y1 = min_f32(y1, f.f[1] + f.f[23]);
  }
  int64_t lx0 = ls.layer_rect_x0[depth], lx1 = ls.layer_rect_x1[depth];
  int64_t ly0 = ls.layer_rect_y0[depth], ly1 = ls.layer_rect_y1[depth];
  return PixelRange{pixel_lower_bound(x0, lx0, lx1), pixel_lower_bound(x1, lx0, lx1),
                    pixel_lower_bound(y0, ly0, ly1), pixel_lower_bound(y1, ly0, ly1)};
}

// Visits the pixel centres of the range whose clip coverage is positive; shade(cx, cy, clip) gives the
// sample that is blended there. The target is resolved once for the record.
template <class Shade>
void shade_pixels(Mem m, const PixelRange& r, Shade shade) {
  const ClipState& clip = owner<ClipState>(m);
  with_blend_target(m, [&](const auto& target) {
    for (int64_t j = r.iy0; j < r.iy1; j++) {
      F32 cy = f32_from_i64(I64(j)) + 0.5f;
      int64_t element = target.element(r.ix0, j);
      for (int64_t i = r.ix0; i < r.ix1; i++, element += 4) {
        F32 cx = f32_from_i64(I64(i)) + 0.5f;
        F32 c = clip_coverage_at(clip, cx, cy);
        if (c > 0.0f) {
          Rgba s = shade(cx, cy, c);
          target.blend(element, s.r, s.g, s.b, s.a);
        }
      }
    }
    return int64_t(0);
  });
}

// Colour 1 scaled by three factors, each product taken left to right.
inline Rgba record_color(const RecordFields& f, F32 f1, F32 f2, F32 cov) {
  return Rgba{((f.f[8] * f1) * f2) * cov, ((f.f[9] * f1) * f2) * cov, ((f.f[10] * f1) * f2) * cov,
              ((f.f[11] * f1) * f2) * cov};
}

}  // namespace

int64_t draw_shape_record(Mem m, int64_t kind) {
  if (kind == 12) return 0;
  // Kinds whose shaders are not built yet are refused as invalid records.
  if (kind != 0 && kind != 4 && kind != 6) return 1;
  RoundedRectShader rr;
  RecordFields& f = rr.f;
  load_record_fields(m, f);

  const LayerStack& ls = owner<LayerStack>(m);
  int64_t depth = layer_index(ls.layer_depth);
  PixelRange r = record_pixel_range(f, kind, ls, depth);
  if (r.ix0 >= r.ix1 || r.iy0 >= r.iy1) return 0;
  if (charge_work_budget(m, I64(r.ix1) - I64(r.ix0), I64(r.iy1) - I64(r.iy0))) return 1;

  const F32 half = 1.0f / 2.0f;
  F32 half_w = f.f[2] * half;
  F32 half_h = f.f[3] * half;
  F32 cx0 = f.f[0] + half_w;  // the rect's centre, formed as the shaders expect
  F32 cy0 = f.f[1] + half_h;

  if (kind == 0 || kind == 4) {
    rr.prepare(kind);
    shade_pixels(m, r, [&](F32 px, F32 py, F32 c) {
      return rr.shade(py, px - cx0, py - cy0, half_w, half_h, c);
    });
  } else {  // kind 6
    int64_t aa = i64_from_f32(f.f[16]).v;
    shade_pixels(m, r, [&](F32 px, F32 py, F32 c) {
      F32 cov = triangle_coverage(px, py, f.f[4], f.f[5], f.f[6], f.f[7], f.f[20], f.f[21], aa);
      return record_color(f, cov, 1.0f, c);
    });
  }
  return 0;
}
