// Power function: the listed check values bit for bit, the shortcuts, and the host library's double
// pow (rounded to float32) as an oracle within 1 ulp over the callers' domains.
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include "support/pow_nonneg.h"
#include "tests/unit/check.h"
#include "tests/unit/math_sample.h"

using sample::f;
using sample::opaque;

namespace {

constexpr float five_twelfths = 5.0f / 12.0f;  // 0x3ED55555
constexpr float twelve_fifths = 12.0f / 5.0f;  // 0x4019999A

F32 pw(float x, float y) { return pow_nonneg(opaque(F32(x)), opaque(F32(y))); }

void check_values() {
  CHECK_EQ(check::bits(five_twelfths), 0x3ED55555u);
  CHECK_EQ(check::bits(twelve_fifths), 0x4019999Au);
  struct Case {
    float x, y, want;
  };
  const Case cases[] = {
      {0.5f, 149.0f, 0x1p-149f},        // the smallest subnormal
      {0.5f, 150.0f, 0.0f},             // the exact tie z == -150 with lo == z - hi
      {0.5f, twelve_fifths, 0.189464554f},
      {0.25f, five_twelfths, 0.561231017f},
      {0.7f, 3.0f, 0.342999995f},
      {0x1p-149f, 3.0f, 0.0f},          // subnormal x: the 2^24 pre-scaling, then underflow
      {0x1p-149f, 0.5f, 3.74339207e-23f},  // the square-root shortcut
      {0.5f, 148.0f, 0x1p-148f},        // log2(0.5) is exactly -1, so these powers are exact
      {0.5f, 126.0f, 0x1p-126f},        // the last plain scaling
      {0.5f, 127.0f, 0x1p-127f},        // the two-step scaling
      {0x1p-140f, 0.5f, 0x1p-70f},
      {4.0f, 0.5f, 2.0f},
  };
  for (const Case& c : cases) CHECK_EQ(pw(c.x, c.y).bits(), check::bits(c.want));
}

void shortcuts() {
  const float xs[] = {0.3f, 0.7f, 1.5f, 100.0f, 0x1p-130f, 3e30f, f(0x3F7FFFFFu), f(0x3F800001u)};
  const float ys[] = {-3.0f, -0.5f, 0.0f, 0.25f, 0.5f, 1.0f, 2.0f, 7.5f, 1e30f};
  for (float y : ys) {
    CHECK_EQ(pw(0.0f, y).bits(), 0u);                     // 0^y is 0 for every y, y <= 0 included
    CHECK_EQ(pw(-0.0f, y).bits(), 0x80000000u);           // and keeps the sign of -0.0
    CHECK_EQ(pw(1.0f, y).bits(), check::bits(1.0f));
  }
  for (float x : xs) {
    CHECK_EQ(pw(x, 1.0f).bits(), check::bits(x));
    CHECK_EQ(pw(x, 2.0f).bits(), check::bits(opaque(x) * opaque(x)));
    CHECK_EQ(pw(x, 0.5f).bits(), check::bits(sqrtf(x)));
    CHECK_EQ(pw(x, 0.0f).bits(), check::bits(1.0f));     // the general path gives exactly 1
    CHECK_EQ(pw(x, -0.0f).bits(), check::bits(1.0f));
  }
  // Outside the callers' domain: a negative or NaN x gives the NaN; overflow gives +infinity.
  CHECK_EQ(pw(-0.5f, 3.0f).bits(), 0x7FC00000u);
  CHECK_EQ(pw(f(0x7FC00000u), 3.0f).bits(), 0x7FC00000u);
  CHECK_EQ(pw(2.0f, 200.0f).bits(), 0x7F800000u);
  CHECK_EQ(pw(2.0f, 127.0f).bits(), check::bits(0x1p127f));
  CHECK(sample::ulps(pw(2.0f, 127.75f).bits(), sample::rounded(pow(2.0, 127.75))) <= 1);  // n = 128, finite
  CHECK_EQ(pw(0.5f, -1e30f).bits(), 0x7F800000u);
  CHECK_EQ(pw(0.5f, 1e30f).bits(), 0u);
  CHECK_EQ(float_bits_clear_low12(opaque(F32(f(0x3F8FFFFFu)))).bits(), 0x3F8FF000u);
  CHECK_EQ(float_bits_clear_low12(opaque(F32(f(0xBF801234u)))).bits(), 0xBF801000u);
}

void exp2_tail() {
  // hi + lo on the half-integer ties (n rounds away from zero) and elsewhere: 2^(hi + lo) within 1 ulp.
  struct Case {
    float hi, lo;
  };
  const Case cases[] = {{0.5f, 0.0f},     {1.5f, 0.0f},  {-1.5f, 0.0f}, {-0.5f, 0.0f}, {0.25f, 1e-6f},
                        {2.5f, -1e-7f},   {-20.5f, 0.0f}, {-126.5f, 0.0f}, {-149.5f, 0.0f}, {126.5f, 0.0f},
                        {-140.0f, 1e-6f}, {10.0f, 0.0f}};
  for (const Case& c : cases) {
    F32 got = pow_exp2_tail(opaque(F32(c.hi)), opaque(F32(c.lo)));
    uint32_t want = sample::rounded(exp2(double(c.hi) + double(c.lo)));
    CHECK(sample::ulps(got.bits(), want) <= 1);
  }
  CHECK_EQ(pow_exp2_tail(opaque(F32(-150.0f)), opaque(F32(0.0f))).bits(), 0u);
  CHECK_EQ(pow_exp2_tail(opaque(F32(-151.0f)), opaque(F32(0.5f))).bits(), 0u);
  CHECK_EQ(pow_exp2_tail(opaque(F32(-200.0f)), opaque(F32(0.0f))).bits(), 0u);
  CHECK_EQ(pow_exp2_tail(opaque(F32(0.0f)), opaque(F32(0.0f))).bits(), check::bits(1.0f));
}

// |pow_nonneg(x, y) - pow(x, y)| <= 1 ulp for x over a range of patterns and a fixed y.
uint64_t oracle_failures(uint32_t lo, uint32_t hi, uint64_t stride, float y) {
  return sample::failures_over_range(lo, hi, stride, [y](uint64_t first, uint64_t last, uint64_t step) {
    uint64_t n = 0;
    for (uint64_t i = first; i <= last; i += step) {
      float x = f(uint32_t(i));
      uint32_t got = pow_nonneg(F32(x), F32(y)).bits();
      uint32_t want = sample::rounded(pow(double(x), double(y)));
      if (sample::ulps(got, want) > 1 && n++ < 3)
        fprintf(stderr, "    pow_nonneg(%a, %a) = %a, library %a\n", x, y, f(got), f(want));
    }
    return n;
  });
}

void against_the_library() {
  // The sRGB exponents: 12/5 over [0, 1], 5/12 over the positive floats (every 5th and 11th pattern;
  // the sRGB test takes 5/12 through every float in (0, 1) via the curve).
  CHECK_EQ(oracle_failures(0, 0x3F800000u, sample::stride(5), twelve_fifths), 0u);
  CHECK_EQ(oracle_failures(1, 0x7F7FFFFFu, sample::stride(11), five_twelfths), 0u);
  // Random x in (0, 1] with y > 0 (the mask exponent), down into the subnormal results.
  sample::Rng rng(7);
  uint64_t failures = 0;
  const int count = sample::under_qemu ? 20000 : 2000000;
  for (int i = 0; i < count; i++) {
    float x = f(rng.u32() % 0x3F800001u);
    float y = i % 2 ? rng.uniform(0.0f, 4.0f) : f(0x30000000u + rng.u32() % 0x13000000u);  // up to 2^7
    if (x == 0.0f || y == 0.0f) continue;
    uint32_t got = pow_nonneg(F32(x), F32(y)).bits();
    uint32_t want = sample::rounded(pow(double(x), double(y)));
    if (sample::ulps(got, want) > 1 && failures++ < 3)
      fprintf(stderr, "    pow_nonneg(%a, %a) = %a, library %a\n", x, y, f(got), f(want));
  }
  CHECK_EQ(failures, 0u);
}

int digest() {
  sample::Digest d;
  sample::Rng rng(11);
  for (int i = 0; i < 100000; i++) {
    float x = f(rng.u32() % 0x3F800001u);
    d.add(pow_nonneg(F32(x), F32(rng.uniform(0.0f, 8.0f))).bits());
    d.add(pow_nonneg(F32(x), F32(twelve_fifths)).bits());
    d.add(pow_nonneg(F32(f(rng.u32() % 0x7F800000u)), F32(five_twelfths)).bits());
  }
  d.print("pow_nonneg");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (sample::digest_mode(argc, argv)) return digest();
  check_values();
  shortcuts();
  exp2_tail();
  against_the_library();
  return check::summary();
}
