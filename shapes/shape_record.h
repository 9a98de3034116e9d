// The shape-record renderer: draws the current record of a shape kind into the current target.
#pragma once
#include <stdint.h>
#include "shapes/record_box.h"
#include "support/mem.h"
#include "support/numeric.h"

// 0 when done (also when nothing was drawn), 1 when the budget refused the charge or a shader failed.
int64_t draw_shape_record(Mem m, int64_t kind);
