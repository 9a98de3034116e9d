// The stream reader's steps after the header, each returning 0 (done) or 1 (invalid input).
#pragma once
#include <stdint.h>
#include "support/mem.h"

int64_t read_atlas_and_clear(Mem m, int64_t pixel_count);
int64_t read_texture_block(Mem m);
int64_t read_record(Mem m, int64_t payload_slot);
// Returns the number of records consumed, 0 on failure.
int64_t replay_top_level_layer(Mem m, int64_t width, int64_t height, int64_t records_remaining);
int64_t execute_record(Mem m, int64_t replay_offset);
