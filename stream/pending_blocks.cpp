// Stream blocks and record handling whose readers are not built yet: a stream that reaches one of
// them is rejected as invalid, and nothing is drawn.
#include "backdrop/backdrop.h"
#include "compose/layers.h"
#include "stream/stream_blocks.h"

// The backdrop filter: its record fails.
int64_t draw_backdrop_filter(Mem, int64_t) { return 1; }
