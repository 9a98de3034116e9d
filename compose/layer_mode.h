// The layer mode of the current begin-layer record.
#pragma once
#include <stdint.h>
#include "support/mem.h"

// 0 plain, 1 own rect, 2 rotation, 3 affine, 5 projective. From feature level 2 on, field 19 = 0 with
// a non-zero field 13 is the rotation shorthand (mode 2); otherwise the mode is field 19, which record
// validation has limited to 0, 1, 3 or 5 (a non-integral field traps).
int64_t layer_mode(Mem m);
