// The shape-record renderer: draws the current record of a shape kind into the current target.
#pragma once
#include <stdint.h>
#include "support/mem.h"
#include "support/numeric.h"

// 0 when done (also when nothing was drawn), 1 when the budget refused the charge or a shader failed.
int64_t draw_shape_record(Mem m, int64_t kind);

// The smallest i in [lo, hi) whose pixel centre i + 0.5 is >= coord; hi when there is none.
int64_t pixel_lower_bound(F32 coord, int64_t lo, int64_t hi);
