// Opening a layer: helpers of begin_layer (declared with end_layer in compose/layers.h).
#pragma once
#include <stdint.h>
#include "support/mem.h"

// 1 when the clip of the begin-layer record in the staging buffer is the no-clip default, or a
// rectangle with unfeathered edges each within 0.001 of a whole pixel; else 0. Read from the raw
// record fields, not from the decoded clip.
int64_t clip_is_pixel_aligned(Mem m);
