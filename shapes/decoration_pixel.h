// Border decorations (kind 10), one pixel at a time, as the per-pixel path evaluates them: a dashed
// stroke along the inside of the record's rounded rect (field 23 <= 0.5), or a dotted, dashed or wavy
// line through the rect's vertical middle (field 23 > 0.5). The functions read the current record
// through record_field.
#pragma once
#include <stdint.h>
#include "support/mem.h"
#include "support/numeric.h"

// The figure a border-decoration record draws, by field 23: up to 0.5 the dashed border, then the
// dotted line below 1.5 (3 * 0.5), the dashed line below 2.5 (5 * 0.5), the wavy line from there on.
enum DecorationStyle : int64_t { dashed_border, dotted_line, dashed_line, wavy_line };

inline DecorationStyle decoration_style(F32 selector) {
  const F32 half = 1.0f / 2.0f;
  if (selector <= half) return dashed_border;
  if (selector < 3.0f * half) return dotted_line;
  if (selector < 5.0f * half) return dashed_line;
  return wavy_line;
}

// Coverage of arc position s by the dash pattern (dash field 20, gap field 21, offset field 22)
// stretched so that a whole number of periods fits a closed path of length total. A pattern so fine
// that the stretch breaks down (the coverage would not be a number) gives 0.
F32 dash_coverage(Mem m, F32 s, F32 total);

// Dash coverage at the point (x, y), relative to the rect's top-left corner, of the stroke's centre
// line: the rect w x h inset by half the stroke, with circular corners of the radii fields 4..7 taken
// by magnitude, run clockwise from the left end of the top edge.
F32 rounded_border_dash_coverage(Mem m, F32 x, F32 y, F32 w, F32 h, F32 stroke);

// Distance from (x, y) to the curve y = amplitude * sin(2 pi x / period), period >= 1, amplitude >= 0:
// folded into a quarter period, the best of four starting points, two clamped Newton steps.
F32 sine_wave_distance(F32 x, F32 y, F32 period, F32 amplitude);

// Coverage of the decoration line (dotted, dashed or wavy by field 23) at (x, y), relative to the
// rect's top-left corner.
F32 decoration_line_coverage(Mem m, F32 x, F32 y);

// Shades and blends one pixel of a dashed-border record: the ring band of width field 16 inside the
// rounded rect times the dash coverage, in the colour ramp from the top to the bottom of the rect.
// (px, py) is the pixel centre, (x, y) the same point relative to the rect's centre. Returns 0.
int64_t dashed_border_fill(Mem m, int64_t element, F32 px, F32 py, F32 x, F32 y, F32 half_w, F32 half_h, F32 clip);
