// Opening and closing layers (begin-layer and end-layer records).
#pragma once
#include <stdint.h>
#include "support/mem.h"

int64_t begin_layer(Mem m, int64_t replay_offset);
int64_t end_layer(Mem m);
