// Sampling the current texture for textured rectangles (kind 7), one texel channel at a time: a pixel
// centre mapped into the source rect, texel indices wrapped by the record's wrap mode, a texel channel
// decoded to premultiplied linear, and the nearest or bilinear filter over four neighbours.
#pragma once
#include <stdint.h>
#include "support/mem.h"
#include "support/numeric.h"

// Bits of field 18 of a textured rectangle.
namespace textured_rect_flags {
constexpr int64_t premultiplied = 1;  // colour channels already carry the texel alpha
constexpr int64_t tint = 2;           // the texture alpha scales colour 1; other flags but nearest ignored
constexpr int64_t nearest = 4;        // the texel holding the mapped point, no half-texel shift
constexpr int64_t display_p3 = 8;     // Display P3 primaries converted to sRGB's
constexpr int64_t linear = 16;        // colour bytes are byte / 255, not sRGB-encoded
constexpr int64_t rec2020 = 32;       // Rec. 2020 primaries converted to sRGB's (wins over display_p3)
constexpr int64_t invert = 64;        // colours inverted in unpremultiplied sRGB-encoded space
}  // namespace textured_rect_flags

// Field 19: how the source rect is placed and addressed beyond its edges.
namespace texture_wrap_mode {
constexpr int64_t stretch = 0;    // 0 and 1: over the destination rect, edge texels clamped
constexpr int64_t clamp_tile = 2;  // over one tile (fields 12..15), edge texels clamped
constexpr int64_t repeat = 3;     // tiles repeated with the source size as period
constexpr int64_t mirror = 4;     // tiles mirrored with twice the source size as period
}  // namespace texture_wrap_mode

// The source coordinate in texels, relative to the source rect, of frame coordinate p along axis 0 (x)
// or 1 (y). Mode 2 limits it to [-1, size + 1]; modes 3 and 4 reduce it by the period beyond 2^20 in
// magnitude.
F32 map_pixel_to_texel(Mem m, F32 p, int64_t axis, int64_t mode);

// Texel index i of a source side of n texels wrapped into 0..n-1: clamped (modes 0..2), repeated
// (mode 3) or mirrored (mode 4).
int64_t wrap_texel_index(int64_t i, int64_t n, int64_t mode);

// Channel ch (0..3: R, G, B, A) of the texel at byte offset o of the texture store as a premultiplied
// linear value; alpha is byte / 255 whatever the flags. An offset beyond the store traps.
F32 fetch_texel_channel(Mem m, int64_t o, int64_t ch, int64_t flags);

// Channel ch filtered from the texels at o00, o10, o01, o11 (column, row) with fractions fx, fy:
// bilinear, or o00 alone with `nearest`.
F32 sample_texel_channel(Mem m, int64_t ch, int64_t flags, int64_t o00, int64_t o10, int64_t o01, int64_t o11, F32 fx,
                         F32 fy);
