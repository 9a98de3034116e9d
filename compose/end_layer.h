// Closing a layer and compositing its plane into the parent's target (end_layer itself is declared
// with begin_layer in compose/layers.h).
#pragma once
#include <stdint.h>
#include "support/mem.h"
#include "support/numeric.h"

// Composites the plane of the layer at depth n (already popped: the current depth is its parent's)
// into the parent's target, with the layer's blur, opacity, clip and radial mask, over the layer rect
// cut by the parent rect (a transformed layer over the forward box of its rect, clamped to the parent
// rect); the area is charged to the work budget once. 0 done (also when nothing was drawn, and for a
// singular transform), 1 failed (budget refused, or the blur failed).
int64_t composite_layer(Mem m, int64_t n);

// composite_layer with its area drawn pixel by pixel through composite_layer_pixel instead of the
// loops that resolve target, source, clip row, mask and map once: the same bytes, charges and status.
int64_t composite_layer_by_pixel(Mem m, int64_t n);

// One destination pixel (x, y) of composite_layer, with the layer's begin-layer record current and
// its clip decoded (for a transformed mode, its transform set up): its weight from the clip coverage,
// radial_mask_weight and the opacity, the plane read through the plane-store loads (or mapped and
// read bilinearly) and blend_into_target. Returns 0.
int64_t composite_layer_pixel(Mem m, int64_t n, int64_t mode, int64_t x, int64_t y);

// The radial mask of the current begin-layer record at a point: 0 inside the inner radius (field 6),
// rising linearly across a ramp of at least one pixel centred on the mean radius to 1 at the outer
// radius (field 7); 1 everywhere when there is no mask (field 7 <= 0) or the layer is in own-rect mode.
F32 radial_mask_weight(Mem m, F32 px, F32 py);
