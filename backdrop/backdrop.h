// The backdrop-filter record.
#pragma once
#include <stdint.h>
#include "support/mem.h"

int64_t draw_backdrop_filter(Mem m, int64_t payload_slot);
