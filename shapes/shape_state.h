// The shape renderer's state between records: the rotation of the last rotated mask image.
#pragma once
#include "support/mem.h"
#include "support/numeric.h"

// Sine and cosine of field 16 of the last mask-image record with field 16 != 0 (initially 0); read by
// the mask-image shader only for such a record.
struct MaskRotation {
  F32 mask_rotation_sin;
  F32 mask_rotation_cos;
};

struct ShapeState {
  static constexpr uint64_t slot = layout::shape_state;
  static constexpr uint64_t slot_bytes = layout::shape_state_bytes;

  MaskRotation rotation;
};

inline MaskRotation& mask_rotation(Mem m) { return owner<ShapeState>(m).rotation; }
