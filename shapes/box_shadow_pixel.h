// Box shadows (kind 1) and inset shadows (kind 3), one pixel at a time: the shadow factor and the
// coverage functions behind it, as the per-pixel path evaluates them, reading the current record's
// fields. Points are relative to the centre of the box they are tested against, y downwards, so the
// top corners lie on the negative-y side; radii are given top-left, top-right, bottom-right,
// bottom-left.
#pragma once
#include <stdint.h>
#include "support/mem.h"
#include "support/numeric.h"

// The coefficients of the erf approximation and the shadow constants, bit for bit.
namespace shadow_constants {
constexpr F32 A1 = F32::from_bits(0x3E8E8987u);  // 0.278393
constexpr F32 A2 = F32::from_bits(0x3E6BEB18u);  // 0.230388999
constexpr F32 A4 = F32::from_bits(0x3D9FF716u);  // 0.0781079978
constexpr F32 PI = F32::from_bits(0x40490FDBu);  // 3.14159274
constexpr F32 MIN_SIGMA = F32::from_bits(0x3C23D70Au);      // 0.01 rounded: the least blur of a box shadow
constexpr F32 SHARP_INSET = F32::from_bits(0x3E99999Au);    // 0.3 rounded: below it an inset shadow is sharp
}  // namespace shadow_constants

// 1 - 1/p^4 with p = 1 + A1 a + A2 a^2 + A4 a^4, a = |v|, signed as v: an approximation of erf(v)
// (deliberately without an a^3 term). Zero of either sign gives +0.
F32 erf_approx(F32 v);

// The horizontal half extent at height y (from the centre) of a box whose corners on that side have
// radius r: half_w - r + r along the straight sides, less across the corner band.
F32 rounded_box_half_width_at_row(F32 half_w, F32 half_h, F32 y, F32 r);

// The box centred at the origin blurred by a Gaussian of standard deviation sigma, at (x, y): exact
// across (through erf), a four-point midpoint sum over +-3 sigma down. Radii in [0, min(half sizes)].
F32 blurred_rounded_box_coverage(F32 x, F32 y, F32 half_w, F32 half_h, F32 sigma, F32 r_tl, F32 r_tr, F32 r_br,
                                 F32 r_bl);

// Coverage of the unit pixel square centred at (x, y) by the box: the exact area in a quadrant whose
// corner is square (radius 0), the half-pixel distance ramp otherwise. Radii as stored (negative: a
// continuous-curvature corner).
F32 sharp_rounded_box_coverage(F32 x, F32 y, F32 half_w, F32 half_h, F32 r_tl, F32 r_tr, F32 r_br, F32 r_bl);

// sharp_rounded_box_coverage of the record's own box with its radii (fields 4..7) as stored.
F32 record_box_coverage(Mem m, F32 x, F32 y, F32 half_w, F32 half_h);

// |field k| (k = 4..7) less spread, limited to [0, max_r].
F32 clamped_shadow_radius(Mem m, int64_t k, F32 spread, F32 max_r);

// Coverage of an inset shadow's inner shape (the box shrunk by the spread, field 16, moved by fields
// 20 and 21; sharp below sigma 0.3, else blurred) at (x, y) relative to the record's box centre.
F32 inset_shadow_shape_coverage(Mem m, F32 x, F32 y, F32 half_w, F32 half_h);

// The shadow factor of a pixel: for kind 3, 1 - the inner shape's coverage; for any other kind (only
// 1), the blurred box times the cut-out's complement. (px, py) is the absolute pixel centre, (x, y)
// the same point relative to the box centre.
F32 box_shadow_intensity(Mem m, int64_t kind, F32 px, F32 py, F32 x, F32 y, F32 half_w, F32 half_h);
