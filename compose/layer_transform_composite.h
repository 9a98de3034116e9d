// Compositing a transformed layer (rotation, affine or projective): every destination pixel of the
// parent inside the forward box of the layer rect is mapped back into the layer plane and sampled
// there with bilinear filtering; corners outside the plane read as transparent, so the layer's edges
// fade out over one pixel.
#pragma once
#include <stdint.h>
#include "compose/composite.h"
#include "support/mem.h"
#include "support/numeric.h"

// Byte offset in the plane store of frame pixel (x, y) of the plane of depth `plane`, or -1 when the
// pixel lies outside that depth's layer rect.
int64_t plane_pixel_offset_or_none(Mem m, int64_t plane, int64_t x, int64_t y);

// 0 when offset < 0, else the channel at offset + channel_byte (clamped to [0, 1] when clamp != 0).
F32 plane_load_or_zero(Mem m, int64_t offset, int64_t channel_byte, int64_t clamp);

// One channel interpolated between four corners: lerp(lerp(o00, o10, fx), lerp(o01, o11, fx), fy).
F32 plane_sample_bilinear(Mem m, int64_t o00, int64_t o10, int64_t o01, int64_t o11, int64_t channel_byte,
                          int64_t clamp, F32 fx, F32 fy);

// The destination pixel (x, y) with centre (cx, cy) and positive weight of the transformed layer at
// depth n (the transform set up, the layer popped so that the current depth is its parent's). 0 done.
int64_t composite_layer_pixel_transformed(Mem m, int64_t n, int64_t mode, int64_t x, int64_t y, F32 cx, F32 cy,
                                          F32 weight);

// The area a transformed layer at depth n (mode 2, 3 or 5, its begin-layer record current) is walked
// over: sets the transform up and writes into `a` the forward box of the layer rect grown by one pixel,
// clamped to the parent rect and widened to whole pixels. 1 done, 0 the layer is dropped (a singular
// or unrepresentable transform, or no forward box).
int64_t transformed_composite_area(Mem m, int64_t n, int64_t mode, CompositeArea& a);

// Draws the area `a` of the transformed layer at depth n (its transform set up, its clip decoded, the
// area charged) with target, inverse map, source, clip and mask resolved once: the bytes of
// composite_layer_pixel_transformed at every pixel of positive weight. The four corners of a sample
// whose corners all lie in the plane are read without a test per corner.
void composite_transformed_area(Mem m, int64_t n, int64_t mode, const CompositeArea& a);
