// Half-float codec: the listed edge cases, every binary16 pattern decoded against values built from the
// format's definition, and the encoder against the hardware conversion over every float32.
#include <fenv.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "support/half_float.h"
#include "tests/unit/check.h"
#include "tests/unit/whole_domain.h"

namespace {

constexpr uint32_t qnan32 = 0x7FC00000u;

float f(uint32_t bits) { return __builtin_bit_cast(float, bits); }

template <class T>
T opaque(T v) {
  asm volatile("" : "+m"(v));
  return v;
}

void decode_edge_cases() {
  struct Case {
    uint32_t h;
    float want;
  };
  const float inf = __builtin_inff();
  const Case cases[] = {{0x3C00, 1.0f},     {0x0001, 0x1p-24f}, {0x8000, -0.0f},   {0x0000, 0.0f},
                        {0x7BFF, 65504.0f}, {0x7C00, inf},      {0xFC00, -inf},    {0x7E00, f(qnan32)},
                        {0xFE01, f(qnan32)}, {0x7C01, f(qnan32)}, {0x03FF, 0x3FFp-24f}, {0x0400, 0x1p-14f},
                        {0xC000, -2.0f},    {0x3555, 0x1.554p-2f}};
  for (const Case& c : cases) CHECK_EQ(decode_f16(opaque(c.h)).bits(), check::bits(c.want));
  CHECK_EQ(decode_f16_finite(opaque(0x7C00u)).bits(), check::bits(65536.0f));
  CHECK_EQ(decode_f16_finite(opaque(0xFC00u)).bits(), check::bits(-65536.0f));
  CHECK_EQ(decode_f16_finite(opaque(0x7FFFu)).bits(), check::bits(131008.0f));  // (1024 + 1023) * 2^6
  CHECK_EQ(decode_f16_finite(opaque(0x8001u)).bits(), check::bits(-0x1p-24f));
}

// Every pattern against sign * 2^(e - 25) * (1024 + fraction), or fraction * 2^-24 for e = 0, built in
// double with ldexp; exponent 31 is infinity or the canonical NaN for decode_f16 and an ordinary
// exponent for decode_f16_finite.
void decode_every_pattern() {
  uint32_t failures = 0;
  for (uint32_t h = 0; h < 65536; h++) {
    uint32_t e = (h >> 10) & 31, fraction = h & 1023;
    double magnitude = e == 0 ? ldexp(double(fraction), -24) : ldexp(double(1024 + fraction), int(e) - 25);
    double finite = (h & 0x8000) ? -magnitude : magnitude;
    float want = float(finite);
    if (e == 31) want = fraction != 0 ? f(qnan32) : (h & 0x8000) ? -__builtin_inff() : __builtin_inff();
    if (decode_f16(h).bits() != check::bits(want) && failures++ < 3) fprintf(stderr, "    decode_f16(0x%04x)\n", h);
    if (decode_f16_finite(h).bits() != check::bits(float(finite)) && failures++ < 3)
      fprintf(stderr, "    decode_f16_finite(0x%04x)\n", h);
  }
  CHECK_EQ(failures, 0u);
}

void encode_edge_cases() {
  const float inf = __builtin_inff();
  struct Case {
    float x;
    uint32_t truncated, rounded;
  };
  const Case cases[] = {
      {1.0f, 0x3C00, 0x3C00},
      {65519.0f, 0x7BFF, 0x7BFF},  // below the rounding midpoint 65520
      {65520.0f, 0x7BFF, 0x7C00},
      {65504.0f, 0x7BFF, 0x7BFF},
      {65536.0f, 0x7BFF, 0x7C00},
      {1e9f, 0x7BFF, 0x7C00},
      {-1e9f, 0xFBFF, 0xFC00},
      {inf, 0x7C00, 0x7C00},
      {-inf, 0xFC00, 0xFC00},
      {-0.0f, 0x8000, 0x8000},
      {0.0f, 0x0000, 0x0000},
      {1e-8f, 0x0000, 0x0000},
      {3e-5f, 0x01F7, 0x01F7},             // 503.3 * 2^-24
      {f(0x3F801FFFu), 0x3C00, 0x3C01},    // nearest float to 1.0009765, just below 1 + 2^-10
      {f(0x3F801000u), 0x3C00, 0x3C00},    // 1 + 2^-11: a tie, to even
      {f(0x3F803000u), 0x3C01, 0x3C02},    // 1 + 3 * 2^-11: a tie, to even (up)
      {0x1p-14f, 0x0400, 0x0400},          // smallest normal half
      {0x1p-24f, 0x0001, 0x0001},          // smallest subnormal half
      {0x1p-25f, 0x0000, 0x0000},          // a tie between 0 and 2^-24, to even
      {f(0x33000001u), 0x0000, 0x0001},    // just above 2^-25
      {f(0x32FFFFFFu), 0x0000, 0x0000},    // just below 2^-25
      {0x1.ffcp-15f, 0x03FF, 0x0400},      // 1023.5 * 2^-24 rounds up into the normals
      {-0x1.8p-24f, 0x8001, 0x8002},       // -1.5 * 2^-24
      {-2.0f, 0xC000, 0xC000},
  };
  for (const Case& c : cases) {
    CHECK_EQ(encode_f16_trunc(opaque(F32(c.x))), c.truncated);
    CHECK_EQ(encode_f16(opaque(F32(c.x)), 0), c.truncated);
    CHECK_EQ(encode_f16(opaque(F32(c.x)), 1), c.rounded);
  }
  const uint32_t nans[] = {0x7FC00000u, 0xFFC00000u, 0x7F800001u, 0xFFFFFFFFu};
  for (uint32_t n : nans) {
    CHECK_EQ(encode_f16_trunc(F32::from_bits(opaque(n))), 0x7E00u);
    CHECK_EQ(encode_f16(F32::from_bits(opaque(n)), 1), 0x7E00u);
  }
  // NaN made at run time (0xFFC00000 in an x86-64 register) still encodes without a sign.
  CHECK_EQ(encode_f16_trunc(opaque(F32(0.0f)) * opaque(F32(inf))), 0x7E00u);
}

// The hardware float-to-half conversion with an explicit rounding mode, the oracle for the encoder.
#if defined(__x86_64__)
__attribute__((target("f16c"))) uint32_t hardware_f16(float x, bool nearest) {
  return nearest ? _cvtss_sh(x, _MM_FROUND_TO_NEAREST_INT) : _cvtss_sh(x, _MM_FROUND_TO_ZERO);
}
bool hardware_f16_available() {
  unsigned a, b, c, d;
  return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_F16C) != 0;
}
void set_thread_rounding(bool) {}
#elif defined(__aarch64__)
// FCVT rounds by FPCR.RMode, which fesetround sets (per thread).
uint32_t hardware_f16(float x, bool) {
  __fp16 h;
  asm volatile("fcvt %h0, %s1" : "=w"(h) : "w"(x));
  uint16_t bits;
  __builtin_memcpy(&bits, &h, 2);
  return bits;
}
bool hardware_f16_available() { return true; }
void set_thread_rounding(bool nearest) { fesetround(nearest ? FE_TONEAREST : FE_TOWARDZERO); }
#endif

// Over every non-NaN float32: the truncating encoder equals the conversion rounding toward zero, the
// rounding encoder the conversion rounding to nearest even, and decoding a truncated value never gives
// a larger magnitude.
void encode_against_hardware() {
  if (!hardware_f16_available()) {
    fprintf(stderr, "    no hardware half conversion: encoder whole-domain check skipped\n");
    return;
  }
  const bool modes[] = {false, true};
  for (bool nearest : modes) {
    uint64_t failures = failures_over_all_u32([nearest](uint64_t first, uint64_t last, uint64_t stride) {
      set_thread_rounding(nearest);
      uint64_t n = 0;
      for (uint64_t i = first; i <= last; i += stride) {
        uint32_t u = uint32_t(i);
        if ((u & 0x7FFFFFFFu) > 0x7F800000u) continue;
        F32 x = F32::from_bits(u);
        uint32_t h = encode_f16(x, nearest ? 1 : 0);
        bool bad = h != hardware_f16(f(u), nearest);
        if (!nearest) bad = bad || fabsf(decode_f16(h).raw()) > fabsf(f(u));
        if (bad && n++ < 3) fprintf(stderr, "    encode_f16(0x%08x, %d) = 0x%04x\n", u, int(nearest), h);
      }
      set_thread_rounding(true);
      return n;
    });
    CHECK_EQ(failures, 0u);
  }
}

}  // namespace

int main() {
  decode_edge_cases();
  decode_every_pattern();
  encode_edge_cases();
  encode_against_hardware();
  return check::summary();
}
