// The pixels a shape record visits: its padded record box (cut by the clip box of kinds 0 and 1, the
// whole layer rect for a rotated mask image), clamped to the current layer rect as a range of pixel
// centres.
#pragma once
#include <stdint.h>
#include "shapes/pixel_runs.h"
#include "shapes/record_fields.h"
#include "support/mem.h"

// The smallest i in [lo, hi) whose pixel centre i + 0.5 is >= coord; hi when there is none.
int64_t pixel_lower_bound(F32 coord, int64_t lo, int64_t hi);

// The padded record box x0, y0, x1, y1 of a record of the kind.
struct RecordBox {
  F32 x0, y0, x1, y1;
};
RecordBox padded_record_box(const RecordFields& f, int64_t kind);

// The visited pixels of the current record in the current layer rect (read at the current depth). For
// a rotated mask image (kind 2, field 16 != 0) the box is the whole layer rect, and the record's
// MaskRotation is written first.
PixelRange record_pixel_range(Mem m, const RecordFields& f, int64_t kind);

// The start of drawing the current record of a shape kind: its fields loaded into f, its visited
// pixels into r and charged (one unit a pixel). False when there is nothing to draw, with status the
// record's result: 0 for kind 12 or an empty range (nothing charged), 1 when the budget refused.
bool charge_record_pixels(Mem m, int64_t kind, RecordFields& f, PixelRange& r, int64_t& status);
