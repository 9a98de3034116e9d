// Record validation: the general rules for every kind, then the per-kind rules, in a fixed order.
// The clip block (fields 28..31 and the clip rect's meaning) is checked when the record is executed.
#include "stream/validate_record.h"

#include "compose/begin_layer_validation.h"
#include "shapes/texture_selection.h"
#include "stream/state/stream_state.h"
#include "support/numeric.h"
#include "support/record_field.h"

namespace {



// Bytes 112..127, the packed part of the clip block, are all zero.
bool packed_clip_is_zero(Mem m) {
  for (uint64_t off = 112; off < 128; off += 4)
    if (load_u32le(staging(m), layout::staging_bytes, off) != 0) return false;
  return true;
}

}  // namespace

int64_t color_is_premultiplied(Mem m, int64_t k) {
  I64 first = k;
  F32 a = record_field(m, first + 3);
  if (!is_finite_f32(a) || a < 0.0f || a > 1.0f) return 0;
  for (int64_t i = 0; i < 3; i++) {
    F32 c = record_field(m, first + i);
    if (!is_finite_f32(c) || c < 0.0f || c > a) return 0;
  }
  return 1;
}

int64_t validate_record(Mem m) {
  const StreamState& s = owner<StreamState>(m);

  for (int64_t k = 0; k < 28; k++) {
    F32 v = record_field(m, k);
    if (!is_finite_f32(v) || abs_f32(v) > max_field_magnitude) return 1;
  }

  F32 kind_field = record_field(m, 17);
  if (kind_field < 0.0f || kind_field > 13.0f || !is_integral_f32(kind_field)) return 1;
  int64_t kind = i64_from_f32(kind_field).v;  // -0.0 is kind 0

  // A stream without a mask atlas (legacy) holds triangles only, without a clip block.
  if (s.mask_atlas_width == 0 && (kind != 6 || !packed_clip_is_zero(m))) return 1;

  if (kind == 7 && textured_record_is_valid(m) != 1) return 1;

  if (record_field(m, 2) < 0.0f || record_field(m, 3) < 0.0f || record_field(m, 18) < 0.0f) return 1;
  if (kind != 6 && kind != 8 && kind != 9 && kind != 12 && (record_field(m, 2) == 0.0f || record_field(m, 3) == 0.0f))
    return 1;
  if (kind != 2 && kind != 3 && record_field(m, 16) < 0.0f) return 1;

  if (kind == 8 && record_field(m, 19) == 5.0f) {
    // A projective layer keeps its third matrix row in fields 8..10; only the opacity is a colour value.
    F32 opacity = record_field(m, 11);
    if (opacity < 0.0f || opacity > 1.0f) return 1;
  } else if (!color_is_premultiplied(m, 8)) {
    return 1;
  }
  if (kind != 7 && kind != 8 && kind != 12 && !color_is_premultiplied(m, 12)) return 1;

  switch (kind) {
    case 1:  // box shadow: a cut-out box needs a positive height too
      if (record_field(m, 22) > 0.0f && !(record_field(m, 23) > 0.0f)) return 1;
      break;
    case 2:  // mask image
      if (s.mask_atlas_width == 0) return 1;
      if (!(record_field(m, 19) > 0.0f)) return 1;
      for (int64_t k = 20; k < 24; k++)
        if (record_field(m, k) < 0.0f) return 1;
      break;
    case 4:  // vertical-gradient rectangle: the bottom colour
      if (!color_is_premultiplied(m, 20)) return 1;
      break;
    case 6:  // triangle: antialiasing bits 0..7
      if (record_field(m, 16) > 7.0f || !is_integral_f32(record_field(m, 16))) return 1;
      break;
    case 10:  // border decoration: dash or period and gap or dash length
      if (!(record_field(m, 20) > 0.0f) || !(record_field(m, 21) > 0.0f)) return 1;
      break;
    case 11:  // gradient: a radial gradient needs both radii positive
      if (record_field(m, 22) < 0.0f) return 1;
      if (record_field(m, 22) > 0.0f && !(record_field(m, 23) > 0.0f)) return 1;
      break;
    case 13:  // backdrop filter
      if (!s.feature_level_5) return 1;
      if (record_field(m, 18) != 0.0f && record_field(m, 18) != 1.0f) return 1;
      if (!(record_field(m, 19) > 0.0f)) return 1;
      break;
    case 8:
      return validate_begin_layer_record(m);
    default:
      break;
  }
  return 0;
}
