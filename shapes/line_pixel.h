// Line (kind 5), one pixel at a time: the coverage of a segment with round or butt caps as it reads
// the current record's fields, for the per-pixel path.
#pragma once
#include "support/mem.h"
#include "support/numeric.h"

// Coverage in [0, 1] of the pixel centred at (px, py) by the segment from (field 4, field 5) to
// (field 6, field 7) of half width field 16 (at least 0.5, a thinner stroke fainter instead), round
// caps when field 18 > 0.5, else butt caps. A segment shorter than 1/10000 is a dot around its first
// endpoint with round caps and draws nothing with butt caps.
F32 line_segment_coverage(Mem m, F32 px, F32 py);
