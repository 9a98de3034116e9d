// Stream blocks and record handling whose readers are not built yet: a stream that reaches one of
// them is rejected as invalid, and nothing is drawn.
#include "backdrop/backdrop.h"
#include "compose/layers.h"
#include "stream/stream_blocks.h"

int64_t replay_top_level_layer(Mem, int64_t, int64_t, int64_t) { return 0; }

// Layers and the backdrop filter: a begin-layer record fails, and so does an end-layer record, which
// can then only stand outside any layer.
int64_t begin_layer(Mem, int64_t) { return 1; }
int64_t end_layer(Mem) { return 1; }
int64_t draw_backdrop_filter(Mem, int64_t) { return 1; }
