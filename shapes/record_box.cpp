/*
 * Turns a shape record's fields into a half-open range of pixels and charges the work budget for
 * it. charge_record_pixels loads the fields first, since the padded box is built from them. The
 * box edges then become columns and rows through pixel_lower_bound, and an empty range ends the
 * record before any charge.
 */
#include "shapes/record_box.h"

#include "compose/layer_stack.h"
#include "shapes/shape_state.h"
#include "stream/state/work_budget.h"
#include "support/sin_cos.h"

int64_t pixel_lower_bound(F32 coord, int64_t lo, int64_t hi) {
  I64 l = lo, h = hi;
  while (l < h) {
    I64 mid = l + (h - l) / 2;
    // A centre exactly on coord ends the search there, so edges 2.5 and 4.5 give columns 2 and 3,
    // and abutting boxes share no pixel.
    if (f32_from_i64(mid) + 0.5f < coord)
      l = mid + 1;
    else
      h = mid;
  }
  return l.v;
}

RecordBox padded_record_box(const RecordFields& f, int64_t kind) {
  F32 p;
  if (kind == 1)
    p = (f.f[18] * 3.0f) + 1.0f;
  else if (kind == 2)
    p = 0.0f;
  else if (kind == 3 || kind == 5 || kind == 6 || kind == 7)
    p = 1.0f;
  else
    p = 1.0f + (f.f[18] * 2.0f);
  RecordBox b;
  b.x0 = f.f[0] - p;
  b.y0 = f.f[1] - p;
  b.x1 = b.x0 + (f.f[2] + 2.0f * p);
  b.y1 = b.y0 + (f.f[3] + 2.0f * p);
  // A negative field 22 holds the clip box's right edge negated: field 0 = 10 and field 22 = -30
  // put it at 40. A clip box beside the record inverts the box, which yields an empty range.
  if ((kind == 0 || kind == 1) && f.f[22] < 0.0f) {
    b.x0 = max_f32(b.x0, f.f[0] + f.f[20]);
    b.y0 = max_f32(b.y0, f.f[1] + f.f[21]);
    b.x1 = min_f32(b.x1, f.f[0] - f.f[22]);
    b.y1 = min_f32(b.y1, f.f[1] + f.f[23]);
  }
  return b;
}

PixelRange record_pixel_range(Mem m, const RecordFields& f, int64_t kind) {
  RecordBox b = padded_record_box(f, kind);
  const LayerStack& ls = owner<LayerStack>(m);
  int64_t depth = layer_index(ls.layer_depth);
  int64_t lx0 = ls.layer_rect_x0[depth], lx1 = ls.layer_rect_x1[depth];
  int64_t ly0 = ls.layer_rect_y0[depth], ly1 = ls.layer_rect_y1[depth];
  if (kind == 2 && f.f[16] != 0.0f) {
    // A rotated mask image: its rotation for the shader, and the whole layer rect as its box.
    MaskRotation& rot = mask_rotation(m);
    rot.mask_rotation_sin = sin_or_cos_f32(f.f[16], 0);
    rot.mask_rotation_cos = sin_or_cos_f32(f.f[16], 1);
    b = RecordBox{f32_from_i64(lx0), f32_from_i64(ly0), f32_from_i64(lx1), f32_from_i64(ly1)};
  }
  return PixelRange{pixel_lower_bound(b.x0, lx0, lx1), pixel_lower_bound(b.x1, lx0, lx1),
                    pixel_lower_bound(b.y0, ly0, ly1), pixel_lower_bound(b.y1, ly0, ly1)};
}

bool charge_record_pixels(Mem m, int64_t kind, RecordFields& f, PixelRange& r, int64_t& status) {
  status = 0;
  // This return leaves f and r unfilled.
  if (kind == 12) return false;
  load_record_fields(m, f);
  r = record_pixel_range(m, f, kind);
  if (r.ix0 >= r.ix1 || r.iy0 >= r.iy1) return false;
  status = charge_work_budget(m, I64(r.ix1) - I64(r.ix0), I64(r.iy1) - I64(r.iy0));
  return status == 0;
}
