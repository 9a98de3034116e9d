// The Gaussian layer blur: a separable blur done in place on a closing layer's plane, with the
// pixels after the plane in the plane store as scratch (the store's top does not move). For sigma
// above 3 the plane is reduced by exact area averaging (by up to 8 per axis), blurred at the reduced
// size with a corrected sigma and enlarged back bilinearly. Neighbouring taps are merged into pairs
// read with linear interpolation; samples outside the image are transparent.
//
// All offsets are byte offsets into the plane store, all sizes in pixels (16 bytes each, channels
// R, G, B, A). Statuses: 0 done, 1 failed (the record fails). Every stage charges the work budget
// before its work.
#pragma once
#include <stdint.h>
#include "support/mem.h"
#include "support/numeric.h"

// The taps of the last build_gaussian_taps: entry 0 the centre (offset 0), entries 1..n-1 merged
// pairs applied at +offset and -offset.
struct BlurTaps {
  static constexpr uint64_t slot = layout::blur_taps;
  static constexpr uint64_t slot_bytes = layout::blur_taps_bytes;
  static constexpr int64_t capacity = 128;

  F32 blur_tap_offsets[capacity];
  F32 blur_tap_weights[capacity];
};

// Most entries a pass may use: the centre and 96 pairs (sigma 64).
constexpr int64_t max_blur_taps = 97;

// exp(-(i / sigma)^2 / 2), the exponent formed in float32 and the exponential evaluated in double by
// its own series, rounded once to float32.
F32 gaussian_weight(int64_t i, F32 sigma);

// Fills BlurTaps for sigma and returns the number of entries used, or 0 (tables unchanged) when sigma
// is not finite, below 1/1000 or above 64.
int64_t build_gaussian_taps(Mem m, F32 sigma);

F32 plane_sample_1d_or_zero(Mem m, int64_t base, int64_t index, int64_t count, int64_t stride, int64_t clamp);
F32 plane_sample_1d_linear(Mem m, int64_t base, F32 pos, int64_t count, int64_t stride, int64_t clamp);
F32 plane_sample_row_linear(Mem m, int64_t base, int64_t w, int64_t h, F32 x, int64_t row);

// The stages below read and write one sample at a time through the plane-store loads and stores, in
// the order of their steps; blur_plane runs the direct stages after them, which give the same bytes
// and charges.

// One separable pass over the w x h image at src into dst (horizontal when vertical is 0), with the
// taps of sigma corrected for a reduction by `scale`.
int64_t blur_pass_1d(Mem m, int64_t src, int64_t dst, int64_t w, int64_t h, int64_t vertical, int64_t clamp,
                     F32 sigma, F32 scale);

// Each destination pixel the exact area average of its footprint (fx by fy source pixels) in src.
int64_t downsample_area_average(Mem m, int64_t src, int64_t dst, int64_t src_w, int64_t src_h, int64_t dst_w,
                                int64_t dst_h, int64_t clamp, F32 fx, F32 fy);

// The src_w x src_h image at src enlarged bilinearly to dst_w x dst_h at dst (sx, sy: source pixels
// per destination pixel).
int64_t upsample_bilinear(Mem m, int64_t src, int64_t dst, int64_t dst_w, int64_t dst_h, int64_t src_w,
                          int64_t src_h, F32 sx, F32 sy);

// The same three stages over the store's bytes, each region checked once. The pass finds the tap
// positions of an output position once for a block of rows (horizontal) or a row of column chunks
// (vertical, the sums kept in a local chunk) and reads without range tests where every tap lies inside
// the line; the reduction takes the four channels of a source pixel together; the enlargement finds
// its two source rows once per destination row. src and dst must not overlap.
int64_t blur_pass_1d_blocked(Mem m, int64_t src, int64_t dst, int64_t w, int64_t h, int64_t vertical,
                             int64_t clamp, F32 sigma, F32 scale);
int64_t downsample_area_average_direct(Mem m, int64_t src, int64_t dst, int64_t src_w, int64_t src_h,
                                       int64_t dst_w, int64_t dst_h, int64_t clamp, F32 fx, F32 fy);
int64_t upsample_bilinear_direct(Mem m, int64_t src, int64_t dst, int64_t dst_w, int64_t dst_h, int64_t src_w,
                                 int64_t src_h, F32 sx, F32 sy);

// Blurs the w x h plane at pixel `base` of the plane store in place with the direct stages; clamp (the
// plane is additive) clamps its values to [0, 1] where they are first read. 1 for an empty plane, a
// negative base, a plane and scratch area that do not fit the store together, or a refused charge.
int64_t blur_plane(Mem m, int64_t base, int64_t w, int64_t h, int64_t clamp, F32 sigma);

// blur_plane with the per-sample stages: the same steps, bytes and charges, slower.
int64_t blur_plane_by_samples(Mem m, int64_t base, int64_t w, int64_t h, int64_t clamp, F32 sigma);
