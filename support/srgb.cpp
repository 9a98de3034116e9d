// The analytic sRGB curves. Their constants are the float32 quotients of the integers named, written
// as such (folded at compile time, checked against the patterns).
#include "support/srgb.h"

#include "support/pow_nonneg.h"

namespace {

constexpr F32 DECODE_KNEE = F32(4045.0f) / 100000.0f;      // 0.04045
constexpr F32 ENCODE_KNEE = F32(31308.0f) / 10000000.0f;   // 0.0031308
constexpr F32 LINEAR_SLOPE = F32(1292.0f) / 100.0f;        // 12.92
constexpr F32 OFFSET = F32(55.0f) / 1000.0f;               // 0.055
constexpr F32 SCALE = F32(1055.0f) / 1000.0f;              // 1.055
constexpr F32 DECODE_EXPONENT = F32(12.0f) / 5.0f;         // 2.4
constexpr F32 ENCODE_EXPONENT = F32(5.0f) / 12.0f;         // 5/12
static_assert(DECODE_KNEE.bits() == 0x3D25AEE6u && ENCODE_KNEE.bits() == 0x3B4D2E1Cu &&
              LINEAR_SLOPE.bits() == 0x414EB852u && OFFSET.bits() == 0x3D6147AEu && SCALE.bits() == 0x3F870A3Du &&
              DECODE_EXPONENT.bits() == 0x4019999Au && ENCODE_EXPONENT.bits() == 0x3ED55555u,
              "sRGB curve constants");

}  // namespace

F32 srgb_to_linear(F32 x) {
  if (x <= DECODE_KNEE) return x / LINEAR_SLOPE;
  return pow_nonneg((x + OFFSET) / SCALE, DECODE_EXPONENT);
}

F32 linear_to_srgb_signed(F32 x) {
  F32 m = abs_f32(x);
  if (m <= ENCODE_KNEE) return x * LINEAR_SLOPE;
  F32 v = (SCALE * pow_nonneg(m, ENCODE_EXPONENT)) - OFFSET;
  return x < 0.0f ? -v : v;
}
