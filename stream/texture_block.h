// The texture block of feature levels 4 and 5: one texture, or a texture array, read straight into
// the texture store with its size and position recorded in the texture state.
#pragma once
#include <stdint.h>
#include "support/mem.h"

// The single texture (header and texels); becomes the current texture at once. 0 done, 1 invalid.
int64_t read_single_texture(Mem m);

// The side limit of every texture: 2048 texels (small profile 512).
int64_t max_texture_dimension();
