/*
 * Sizes layers by passing clips down a stack as layers open and content boxes up it as they close.
 * precompute_layer_bounds copies each 128-byte record into the staging buffer, and the helpers
 * read their fields from there, so a record must be staged before they run. A drawing record has
 * its clip decoded, then its box computed and merged into the entry at the current depth. Closing
 * a layer stages its opening record again, writes its table entry and widens the parent, so inner
 * layers are finished before outer ones.
 */
#include "compose/bounds_prepass.h"

#include "compose/clip.h"
#include "compose/layer_mode.h"
#include "compose/layer_stack.h"
#include "compose/layer_transform.h"
#include "stream/state/replay_state.h"
#include "stream/state/stream_state.h"
#include "support/record_field.h"
#include "support/sin_cos.h"

namespace {

BoundsStackEntry& bounds_entry(Mem m, int64_t level) {
  return owner<BoundsState>(m).stack.entry[layer_index(level)];
}

// Negating the test makes a box with a NaN edge count as empty too.
bool box_is_empty(F32 x0, F32 y0, F32 x1, F32 y1) { return !(x1 > x0 && y1 > y0); }

void set_clip(BoundsStackEntry& e, F32 x0, F32 y0, F32 x1, F32 y1) {
  e.clip_x0 = x0;
  e.clip_y0 = y0;
  e.clip_x1 = x1;
  e.clip_y1 = y1;
}

// The content bounds become the layer's own rect (f0, f1, f0 + f2, f1 + f3).
void set_content_to_own_rect(Mem m, BoundsStackEntry& e) {
  F32 x = record_field(m, 0), y = record_field(m, 1);
  e.content_x0 = x;
  e.content_y0 = y;
  e.content_x1 = x + record_field(m, 2);
  e.content_y1 = y + record_field(m, 3);
}

constexpr float bound_limit = 8388608.0f;  // 2^23

}  // namespace

// Negating the floor of a negated value rounds up: field 18 = 2.5 gives -7.5, floor -8, pad 8. The
// cap of 64 limits the pad to 192.
F32 layer_blur_pad(Mem m) { return -floor_f32((-3.0f) * min_f32(64.0f, record_field(m, 18))); }

int64_t bounds_union_at_depth(Mem m, int64_t level, F32 x0, F32 y0, F32 x1, F32 y1) {
  if (level < 1 || box_is_empty(x0, y0, x1, y1)) return 0;
  BoundsStackEntry& e = bounds_entry(m, level);
  e.content_x0 = min_f32(e.content_x0, x0);
  e.content_y0 = min_f32(e.content_y0, y0);
  e.content_x1 = max_f32(e.content_x1, x1);
  e.content_y1 = max_f32(e.content_y1, y1);
  return 0;
}

int64_t bounds_push_layer(Mem m, int64_t level, int64_t replay_offset) {
  // Kept because the members overwrite the staging buffer before the layer closes;
  // bounds_pop_layer finds the opening record through this offset.
  owner<LayerStack>(m).layer_open_offset[layer_index(level)] = replay_offset;
  BoundsStackEntry& e = bounds_entry(m, level);
  set_content_to_own_rect(m, e);
  int64_t mode = layer_mode(m);
  int64_t base = layer_index(level - 1);
  // Inherited, so a plain layer inside a transformed one still counts as transformed and layers
  // nested in it keep using their parent's clip.
  e.transformed = bounds_entry(m, base).transformed;
  if (mode >= 2) {
    if (bounds_entry(m, base).transformed == 0) base = 0;  // a first transformed layer starts from the frame
    e.transformed = 1;
  }
  const BoundsStackEntry& b = bounds_entry(m, base);
  F32 c0 = max_f32(b.clip_x0, record_field(m, 24));
  F32 c1 = max_f32(b.clip_y0, record_field(m, 25));
  F32 c2 = min_f32(b.clip_x1, record_field(m, 26));
  F32 c3 = min_f32(b.clip_y1, record_field(m, 27));
  if (mode >= 2 && !box_is_empty(c0, c1, c2, c3)) {
    // The clip, in the parent's space, brought into the layer's space through the inverse transform.
    if (!setup_layer_transform(m, mode) || !transformed_rect_bbox(m, mode, 1, c0, c1, c2, c3)) {
      // A zero clip makes the clamped box in bounds_pop_layer empty whatever the members add.
      set_clip(e, 0.0f, 0.0f, 0.0f, 0.0f);
    } else {
      const ScratchBox& s = scratch_box(m);
      set_clip(e, s.scratch_box_x0, s.scratch_box_y0, s.scratch_box_x1, s.scratch_box_y1);
    }
  } else {
    set_clip(e, c0, c1, c2, c3);
  }
  // Padding an empty clip could make it non-empty: edges 10 and 8 with pad 3 would become 7 and
  // 11.
  if (!box_is_empty(e.clip_x0, e.clip_y0, e.clip_x1, e.clip_y1)) {
    F32 pad = layer_blur_pad(m);
    set_clip(e, e.clip_x0 - pad, e.clip_y0 - pad, e.clip_x1 + pad, e.clip_y1 + pad);
  }
  return 0;
}

int64_t bounds_pop_layer(Mem m, int64_t level) {
  I64 offset = owner<LayerStack>(m).layer_open_offset[layer_index(level)];
  __builtin_memcpy(staging(m), replay_record(m, offset), 128);
  int64_t mode = layer_mode(m);
  BoundsStackEntry& e = bounds_entry(m, level);
  if (mode == 1) set_content_to_own_rect(m, e);  // what the members drew does not count
  F32 pad = layer_blur_pad(m);
  // Content 10.2 to 20.5 with pad 3 and a wide clip becomes 7 to 24.
  F32 x0 = floor_f32(max_f32(e.content_x0 - pad, e.clip_x0));
  F32 y0 = floor_f32(max_f32(e.content_y0 - pad, e.clip_y0));
  F32 x1 = ceil_f32(min_f32(e.content_x1 + pad, e.clip_x1));
  F32 y1 = ceil_f32(min_f32(e.content_y1 + pad, e.clip_y1));
  uint8_t* table = layer_bounds_entry(m, offset);
  // Cleared first, so each early return below leaves an empty entry.
  __builtin_memset(table, 0, 16);
  if (x1 <= x0 || y1 <= y0) return 0;
  if (mode == 1) {
    F32 a0 = floor_f32(e.content_x0), b0 = floor_f32(e.content_y0);
    F32 a1 = ceil_f32(e.content_x1), b1 = ceil_f32(e.content_y1);
    // A visible mode 1 layer of at most 4096 by 4096 gets its whole rounded rect, without clip or
    // pad, and the parent receives that same rect.
    if ((a1 - a0) <= 4096.0f && (b1 - b0) <= 4096.0f) {
      x0 = a0;
      y0 = b0;
      x1 = a1;
      y1 = b1;
    }
  }
  if (mode >= 2) {
    if (!setup_layer_transform(m, mode)) return 0;  // singular: the entry stays empty
    if (transformed_rect_bbox(m, mode, 0, x0, y0, x1, y1)) {
      const ScratchBox& s = scratch_box(m);
      // Only the parent gets the mapped box; the table entry stays in the layer's own space.
      bounds_union_at_depth(m, level - 1, s.scratch_box_x0, s.scratch_box_y0, s.scratch_box_x1, s.scratch_box_y1);
    }
  } else {
    bounds_union_at_depth(m, level - 1, x0, y0, x1, y1);
  }
  if (x0 < -bound_limit || y0 < -bound_limit || x1 > bound_limit || y1 > bound_limit) return 1;
  store_f32(table, x0);
  store_f32(table + 4, y0);
  store_f32(table + 8, x1);
  store_f32(table + 12, y1);
  return 0;
}

int64_t record_bounds(Mem m, int64_t kind) {
  F32 f0 = record_field(m, 0), f1 = record_field(m, 1), f2 = record_field(m, 2), f3 = record_field(m, 3);
  F32 x0, y0, x1, y1;
  if (kind == 2) {
    x0 = f0;
    y0 = f1;
    x1 = f0 + f2;
    y1 = f1 + f3;
    F32 angle = record_field(m, 16);
    if (angle != 0.0f) {
      // The axis-aligned box of the rect rotated about its centre.
      F32 s = abs_f32(sin_or_cos_f32(angle, 0));
      F32 c = abs_f32(sin_or_cos_f32(angle, 1));
      // A 4 by 2 rect turned a quarter turn gets w = 2 and h = 4, so x0 moves right by 1 and y0 up
      // by 1.
      F32 w = (c * f2) + (s * f3);
      F32 h = (s * f2) + (c * f3);
      x0 = f0 + (f2 - w) / 2.0f;
      y0 = f1 + (f3 - h) / 2.0f;
      x1 = x0 + w;
      y1 = y0 + h;
    }
  } else {
    F32 f18 = record_field(m, 18);
    F32 p = 1.0f;
    if (kind == 0 || kind == 4 || kind == 10 || kind == 11)
      p = p + (f18 * 2.0f);
    else if (kind == 1)
      p = p + (f18 * 3.0f);
    else if (kind == 12)
      p = p + f18;
    x0 = f0 - p;
    y0 = f1 - p;
    x1 = (f0 + f2) + p;
    y1 = (f1 + f3) + p;
    // A negative field 22 switches to an inner box whose right edge is f0 minus that field: f0 =
    // 100, field 20 = 10 and field 22 = -50 limit x to 110..150. The outer max_f32 calls collapse
    // an inverted box to zero size.
    if ((kind == 0 || kind == 1) && record_field(m, 22) < 0.0f) {
      x0 = max_f32(x0, f0 + record_field(m, 20));
      y0 = max_f32(y0, f1 + record_field(m, 21));
      x1 = max_f32(min_f32(x1, f0 - record_field(m, 22)), x0);
      y1 = max_f32(min_f32(y1, f1 + record_field(m, 23)), y0);
    }
  }
  const ClipState& clip = owner<ClipState>(m);
  RecordBounds& r = owner<BoundsState>(m).record;
  // The intersection may come out inverted; bounds_union_at_depth drops such a box.
  r.x0 = max_f32(x0, clip.clip_rect[0]);
  r.y0 = max_f32(y0, clip.clip_rect[1]);
  r.x1 = min_f32(x1, clip.clip_rect[2]);
  r.y1 = min_f32(y1, clip.clip_rect[3]);
  return 0;
}

int64_t precompute_layer_bounds(Mem m, int64_t count) {
  const LayerStack& ls = owner<LayerStack>(m);
  BoundsStackEntry& root = bounds_entry(m, 0);
  root.transformed = 0;
  // The root needs no content bounds, since unions at level 0 are ignored.
  set_clip(root, 0.0f, 0.0f, f32_from_i64(I64(ls.layer_rect_x1[0])), f32_from_i64(I64(ls.layer_rect_y1[0])));
  int64_t depth = 0;
  for (I64 k = 0; k < count; k += 1) {
    __builtin_memcpy(staging(m), replay_record(m, k * 128), 128);
    int64_t kind = i64_from_f32(record_field(m, 17)).v;
    if (kind == 8) {
      depth = (I64(depth) + 1).v;
      bounds_push_layer(m, depth, (k * 128).v);
    } else if (kind == 9) {
      if (bounds_pop_layer(m, depth)) return 1;
      depth = (I64(depth) - 1).v;
    } else {
      // Must precede record_bounds, which reads the decoded clip_rect. Layer records skip this, as
      // bounds_push_layer takes fields 24..27 directly.
      if (decode_record_clip(m)) return 1;
      record_bounds(m, kind);
      const RecordBounds& r = owner<BoundsState>(m).record;
      bounds_union_at_depth(m, depth, r.x0, r.y0, r.x1, r.y1);
    }
  }
  return depth;
}
