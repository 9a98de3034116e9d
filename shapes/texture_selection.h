// Texture selection and validation of textured-rectangle records (kind 7).
#pragma once
#include <stdint.h>
#include "support/mem.h"

// In a texture-array stream, makes the texture that field 16 names current: 0 selected (or nothing to
// select outside array mode, where field 16 is not read), 1 when field 16 is not a whole number in
// [0, texture count). Called when the record is validated and again before each time it is drawn.
int64_t select_record_texture(Mem m);

// 1 when the kind-7 record in the staging buffer is valid against its texture, else 0. Selects the
// record's texture first. Expects the general field checks to have passed (all fields finite).
int64_t textured_record_is_valid(Mem m);
