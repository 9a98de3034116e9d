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

// The clip coverage along one row y: the terms of the top and bottom edges and of the corner box
// that depend only on y are formed once, each the same operations as at every point. A row whose top
// or bottom term is 0 is covered nowhere (every term is finite and non-negative), nor is any row of an
// empty clip.
struct ClipRow {
  const ClipState* c;
  F32 x0, x1;          // the clip rect's left and right edges
  F32 dt;              // y - y0
  F32 top, bottom;     // the top and bottom edge terms (0 for an empty clip)
  F32 half_w, half_h;  // the corner box's half sizes (radii word non-zero only)
  F32 corner_y;        // dt - half_h

  bool covers_nothing() const { return !(top > 0.0f) || !(bottom > 0.0f); }

  // Clip coverage in [0, 1] at (x, y): the edge terms multiplied left, top, right, bottom, then the
  // corner term when the radii word is non-zero. Plain must be the clip's plain flag: pixel loops
  // choose the variant once per record.
  template <bool Plain>
  F32 at(F32 x) const {
    F32 dl = x - x0;
    F32 dr = x1 - x;
    if (Plain) return ((clamp_unit(dl + 0.5f) * top) * clamp_unit(dr + 0.5f)) * bottom;
    F32 p = ((clip_edge_coverage(*c, dl, 0) * top) * clip_edge_coverage(*c, dr, 2)) * bottom;
    if (c->clip_radii_word == 0 || p == 0.0f) return p;
    F32 d = rounded_box_distance(dl - half_w, corner_y, half_w, half_h, c->clip_corner_radius[0],
                                 c->clip_corner_radius[1], c->clip_corner_radius[2], c->clip_corner_radius[3]);
    return p * clamp_unit(0.5f - d);
  }

  F32 at(F32 x) const { return c->clip_plain ? at<true>(x) : at<false>(x); }

  // A plain clip's coverage where its left and right terms are both 1: the same product with those
  // terms.
  F32 plain_full() const { return ((F32(1.0f) * top) * F32(1.0f)) * bottom; }
};

// Whether a plain clip's left term at x is 1 (false up to some x, true from there on), and its right
// term (true up to some x, false from there on): both are 1 on one range of x.
inline bool plain_clip_left_is_full(const ClipState& c, F32 x) {
  return clamp_unit((x - c.clip_rect[0]) + 0.5f) == 1.0f;
}
inline bool plain_clip_right_is_full(const ClipState& c, F32 x) {
  return clamp_unit((c.clip_rect[2] - x) + 0.5f) == 1.0f;
}

inline ClipRow clip_row(const ClipState& c, F32 y) {
  ClipRow r;
  r.c = &c;
  r.x0 = c.clip_rect[0];
  r.x1 = c.clip_rect[2];
  r.dt = y - c.clip_rect[1];
  F32 db = c.clip_rect[3] - y;
  if (c.clip_empty) {
    r.top = r.bottom = 0.0f;
  } else if (c.clip_plain) {
    r.top = clamp_unit(r.dt + 0.5f);
    r.bottom = clamp_unit(db + 0.5f);
  } else {
    r.top = clip_edge_coverage(c, r.dt, 1);
    r.bottom = clip_edge_coverage(c, db, 3);
  }
  r.half_w = r.half_h = r.corner_y = 0.0f;
  if (c.clip_radii_word != 0) {
    r.half_w = (c.clip_rect[2] - c.clip_rect[0]) / 2.0f;
    r.half_h = (c.clip_rect[3] - c.clip_rect[1]) / 2.0f;
    r.corner_y = r.dt - r.half_h;
  }
  return r;
}

// Clip coverage in [0, 1] at a point (a pixel centre in frame coordinates). An empty clip gives 0:
// its zero edge terms make every product 0.
inline F32 clip_coverage_at(const ClipState& c, F32 x, F32 y) { return clip_row(c, y).at(x); }

inline F32 clip_coverage_at(Mem m, F32 x, F32 y) { return clip_coverage_at(owner<ClipState>(m), x, y); }
