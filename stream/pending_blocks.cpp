// Stream blocks and record handling whose readers are not built yet: a stream that reaches one of
// them is rejected as invalid, and nothing is drawn.
#include "stream/stream_blocks.h"

int64_t read_atlas_and_clear(Mem, int64_t) { return 1; }
int64_t read_texture_block(Mem) { return 1; }
int64_t read_record(Mem, int64_t) { return 1; }
int64_t replay_top_level_layer(Mem, int64_t, int64_t, int64_t) { return 0; }
int64_t execute_record(Mem, int64_t) { return 1; }
