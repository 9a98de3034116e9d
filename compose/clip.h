// The clip region of the current record: a rectangle with four individually feathered edges, a
// fractional offset per edge and rounded corners, decoded once per record and sampled per pixel.
#pragma once
#include <stdint.h>
#include "support/box_distance.h"
#include "support/mem.h"
#include "support/numeric.h"

struct ClipState {
  static constexpr uint64_t slot = layout::clip_state;
  static constexpr uint64_t slot_bytes = layout::clip_state_bytes;

  F32 clip_rect[4];           // x0, y0, x1, y1
  F32 clip_feather[4];        // left, top, right, bottom
  F32 clip_edge_offset[4];    // same order
  F32 clip_corner_radius[4];  // top-left, top-right, bottom-right, bottom-left
  uint32_t clip_radii_word;   // non-zero: the corner term applies
  int64_t clip_plain;         // four hard edges, no corners
  int64_t clip_empty;         // I family only: an inverted rect covers nothing
};

// Decodes the clip block of the record in the staging buffer; 1 when the block is invalid.
int64_t decode_record_clip(Mem m);

// One corner's radius (0 top-left .. 3 bottom-left) from a corner radii word.
F32 decode_corner_radius(uint32_t word, int64_t corner);

// The ramp of one edge at signed distance t inside it, for feather width w.
inline F32 edge_feather_profile(F32 t, F32 w) {
  if (w == 0.0f) return clamp_unit(t + 0.5f);
  F32 s = clamp_unit(t / abs_f32(w));
  if (w < 0.0f) return s;
  return (s * s) * (3.0f - 2.0f * s);
}

// Coverage of edge i at signed distance t inside it.
inline F32 clip_edge_coverage(const ClipState& c, F32 t, int64_t i) {
  F32 a = c.clip_edge_offset[i];
  F32 w = c.clip_feather[i];
  if (a == 0.0f) return edge_feather_profile(t, w);
  F32 h = edge_feather_profile(t, 0.0f);
  if (a >= 1.0f) return h;
  F32 shift = a * abs_f32(w);
  return min_f32(h, edge_feather_profile(t + shift, w));
}

// Clip coverage in [0, 1] at a point (a pixel centre in frame coordinates).
inline F32 clip_coverage_at(const ClipState& c, F32 x, F32 y) {
  if (c.clip_empty) return 0.0f;
  F32 dl = x - c.clip_rect[0];
  F32 dt = y - c.clip_rect[1];
  F32 dr = c.clip_rect[2] - x;
  F32 db = c.clip_rect[3] - y;
  if (c.clip_plain)
    return ((clamp_unit(dl + 0.5f) * clamp_unit(dt + 0.5f)) * clamp_unit(dr + 0.5f)) * clamp_unit(db + 0.5f);
  F32 p = ((clip_edge_coverage(c, dl, 0) * clip_edge_coverage(c, dt, 1)) * clip_edge_coverage(c, dr, 2)) *
          clip_edge_coverage(c, db, 3);
  if (c.clip_radii_word == 0 || p == 0.0f) return p;
  F32 hw = (c.clip_rect[2] - c.clip_rect[0]) / 2.0f;
  F32 hh = (c.clip_rect[3] - c.clip_rect[1]) / 2.0f;
  F32 d = rounded_box_distance(dl - hw, dt - hh, hw, hh, c.clip_corner_radius[0], c.clip_corner_radius[1],
                               c.clip_corner_radius[2], c.clip_corner_radius[3]);
  return p * clamp_unit(0.5f - d);
}

inline F32 clip_coverage_at(Mem m, F32 x, F32 y) { return clip_coverage_at(owner<ClipState>(m), x, y); }
