// The shape of a backdrop filter's blur pyramid and the resample taps through which every pass and the
// final upsampling read their sources.
//
// Level L (0..N) has n0x >> L columns and n0y >> L rows; column i of level L covers frame x from
// origin + i * 2^(L+1) on, so level 0 has half the frame resolution. A tap entry describes one linear
// interpolation along one axis: the lower and upper source index, each already multiplied by the axis
// stride (1 along x, the source's row length along y), and the weight of the upper one.
#pragma once
#include <stdint.h>
#include "support/mem.h"
#include "support/numeric.h"

struct PyramidSetup {
  int64_t pyramid_depth;           // N, 1..6
  F32 pyramid_level_blend;         // weight of the upsampled level N against the downsampled N - 1
  int64_t pyramid_frame_size[2];   // W, H: the depth-0 layer rect's x1 and y1
  int64_t pyramid_level0_size[2];  // n0x, n0y: multiples of 64
  F32 pyramid_origin[2];           // frame x and y of level 0's left and top edge
  F32 pyramid_source_start[2];     // the source region, frame pixels
  F32 pyramid_source_end[2];
  int64_t pass_dest_first[2];      // the destination columns and rows of the current pass
  int64_t pass_dest_end[2];
};

// One pixel's filtered values between the steps of its write-back.
struct BackdropPixel {
  F32 backdrop_filtered[4];         // premultiplied linear, then the colour-matrix result
  F32 backdrop_unpremultiplied[4];  // the colour-matrix inputs
};

struct BackdropState {
  static constexpr uint64_t slot = layout::backdrop_state;
  static constexpr uint64_t slot_bytes = layout::backdrop_state_bytes;

  PyramidSetup pyramid;
  BackdropPixel pixel;
};

// Entries: pass x entries 5 * i + k for destination column i, pass y entries 5 * (2048 + j) + k for
// destination row j (k = 0..4); the final entries x for frame column x and 4096 + y for frame row y
// overwrite them once the pyramid is built. The indices fit 32 bits (at most 4095 * 4096).
struct ResampleTaps {
  static constexpr uint64_t slot = layout::resample_taps;
  static constexpr uint64_t slot_bytes = layout::resample_taps_bytes;
  static constexpr int64_t entries = 20480;

  int32_t resample_lower[entries];
  int32_t resample_upper[entries];
  F32 resample_fraction[entries];
};

constexpr int64_t pass_y_entries = 5 * 2048;  // the first pass y entry
constexpr int64_t final_y_entries = 4096;     // the first final y entry
constexpr int64_t max_level0_size = profile::max_pyramid_side;

inline PyramidSetup& pyramid_setup(Mem m) { return owner<BackdropState>(m).pyramid; }
inline ResampleTaps& resample_taps(Mem m) { return owner<ResampleTaps>(m); }

// The blur radius that depth d stands for: 1.58, 4.53, 9.62, 19.51, 39.15, 78.36 for d = 0..5 and
// 156.2 for any other d.
F32 backdrop_level_sigma(int64_t level);

// The pyramid's shape for the current record (fields 0..3, 16) in the depth-0 layer rect: 1 done, 0
// when the source region is empty along an axis or level 0 would lie outside 64..max_level0_size.
int64_t setup_backdrop_blur(Mem m);

// Entry `entry` for the normalised position t in a source of n texels with the axis stride; 0.
// An entry outside the table traps.
int64_t set_resample_tap(Mem m, int64_t entry, int64_t n, int64_t stride, F32 t);

// The destination range of axis a (0 x, 1 y) of the pass that writes level L and the axis's pass
// entries (k = 0..4 down, 1..3 up, and with a blend source k = 0 its tap); 0.
int64_t build_pyramid_pass_taps(Mem m, int64_t level, int64_t axis, int64_t up, int64_t blend);
