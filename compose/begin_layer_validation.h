// Read-time validation of a begin-layer record (kind 8), applied after the general field checks, so
// every field is finite here.
#pragma once
#include <stdint.h>
#include "support/mem.h"

// 0 valid, 1 invalid.
int64_t validate_begin_layer_record(Mem m);
