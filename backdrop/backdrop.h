// The backdrop-filter record (kind 13): what is already drawn in the current target under a rounded
// rectangle is blurred through the pyramid, optionally colour-transformed by the record's colour
// matrix, and mixed back by each pixel's coverage (rounded-rect edge, clip, opacity) as
// old * (1 - coverage) + filtered * coverage per channel, alpha included: no source-over blend.
//
// draw_backdrop_filter works by rows (pyramid_rows.h, decoded strips, per-row taps);
// draw_backdrop_filter_per_pixel is the plain reference with the same bytes and charges.
#pragma once
#include <stdint.h>
#include "support/mem.h"
#include "support/numeric.h"

// Statuses: 0 done (also when nothing is drawn), 1 failed (budget refused, pyramid set-up failed).
int64_t draw_backdrop_filter(Mem m, int64_t payload_slot);
int64_t draw_backdrop_filter_per_pixel(Mem m, int64_t payload_slot);

// Frame pixel (x, y) filtered from the level-0 result in pyramid slot `slot` and mixed into the
// current target by `coverage`; 0.
int64_t write_backdrop_pixel(Mem m, int64_t x, int64_t y, int64_t slot, int64_t payload_slot, F32 coverage);

// The payload's colour matrix applied to the filtered pixel in place; 0.
int64_t apply_effect_color_matrix(Mem m, int64_t payload_slot);

// The pixels the record works on: [x0, x1) x [y0, y1), the record rect cut by the clip rect, the
// current layer rect and the frame.
struct BackdropRegion {
  int64_t x0, y0, x1, y1;
};

// The record's region; false when there is nothing to do (an empty region, an empty clip, opacity
// <= 0), which is charged nothing.
bool backdrop_region(Mem m, BackdropRegion& r);

// Float i (0..19) of a colour-matrix payload slot: M[r][k] is float 5r + k. A slot beyond the store
// traps.
F32 color_matrix_entry(Mem m, int64_t payload_slot, int64_t index);
