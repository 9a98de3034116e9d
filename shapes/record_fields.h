// The float fields 0..27 of the current record, read once per record so that the pixel loops do not
// re-read and re-check the staging buffer for every pixel. The values are those record_field gives.
#pragma once
#include "support/numeric.h"
#include "support/record_field.h"

struct RecordFields {
  F32 f[28];
  F32 operator[](int64_t k) const { return f[checked_index(I64(k), I64(28))]; }
};

inline void load_record_fields(Mem m, RecordFields& r) {
  for (int64_t k = 0; k < 28; k++) r.f[k] = record_field(m, I64(k));
}

// The record rect's half sizes and centre, formed as the shaders form them.
struct RectCentre {
  F32 half_w, half_h, cx0, cy0;
};

inline RectCentre rect_centre(const RecordFields& f) {
  const F32 half = 1.0f / 2.0f;
  F32 half_w = f.f[2] * half;
  F32 half_h = f.f[3] * half;
  return RectCentre{half_w, half_h, f.f[0] + half_w, f.f[1] + half_h};
}

// A premultiplied linear sample.
struct Rgba {
  F32 r, g, b, a;
};

// Colour 1 scaled by three factors, each product taken left to right.
inline Rgba record_color(const RecordFields& f, F32 f1, F32 f2, F32 cov) {
  return Rgba{((f.f[8] * f1) * f2) * cov, ((f.f[9] * f1) * f2) * cov, ((f.f[10] * f1) * f2) * cov,
              ((f.f[11] * f1) * f2) * cov};
}
