// Arctangent: the listed check values bit for bit, the range boundaries and shortcuts, and the host
// library's double atan / atan2 (rounded to float32) as an oracle: atan_nonneg within 1 ulp over the
// non-negative floats, atan2_nonneg within 1 ulp over random pairs.
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include "support/atan2.h"
#include "tests/unit/check.h"
#include "tests/unit/math_sample.h"

using sample::f;
using sample::opaque;

namespace {

constexpr uint32_t pio2_hi = 0x3FC90FDAu;   // 1.57079625
constexpr uint32_t pio2_near = 0x3FC90FDBu;  // 1.57079637

uint32_t at(float x) { return atan_nonneg(opaque(F32(x))).bits(); }
uint32_t at2(float y, float x) { return atan2_nonneg(opaque(F32(y)), opaque(F32(x))).bits(); }

void atan_check_values() {
  struct Case {
    float x, want;
  };
  const Case cases[] = {
      {1.0f, 0.785398185f},  {0.5f, 0.463647604f},    {1.5f, 0.982793748f},   {3.0f, 1.24904573f},
      {100.0f, 1.56079662f}, {0x1p-12f, 0x1p-12f},     // the polynomial, exact here
      {0.4375f, 0.412410438f}, {f(0x3EDFFFFFu), 0.412410408f},  // 7/16 and the float below it
      {0.6875f, 0.602287352f}, {1.1875f, 0.870903432f}, {2.4375f, 1.18147957f},
      {0.0f, 0.0f},
  };
  for (const Case& c : cases) CHECK_EQ(at(c.x), check::bits(c.want));
  // Below 2^-12 the argument is returned unchanged, subnormals included.
  const uint32_t small[] = {0x397FFFFFu, 0x00000001u, 0x00800000u, 0x38000000u};
  for (uint32_t b : small) CHECK_EQ(at(f(b)), b);
  // At the top: the float below 2^26 gives pi/2 rounded to nearest, 2^26 and above its high part.
  CHECK_EQ(at(f(0x4C7FFFFFu)), pio2_near);
  CHECK_EQ(at(0x1p26f), pio2_hi);
  CHECK_EQ(at(1e30f), pio2_hi);
  CHECK_EQ(at(__builtin_inff()), pio2_hi);
  CHECK_EQ(at(f(0x7FC00000u)), 0x7FC00000u);
  CHECK_EQ(at(f(0xFFC00000u)), 0x7FC00000u);
}

void atan2_check_values() {
  struct Case {
    float y, x;
    uint32_t want;
  };
  const Case cases[] = {
      {1.0f, 1.0f, check::bits(0.785398185f)},
      {3.0f, 4.0f, check::bits(0.643501103f)},
      {4.0f, 3.0f, check::bits(0.927295208f)},
      {5.0f, 1.0f, check::bits(1.37340081f)},
      {0.0f, 3.0f, 0x00000000u},
      {0.0f, 0.0f, 0x00000000u},
      {-0.0f, 3.0f, 0x80000000u},
      {2.0f, 0.0f, pio2_near},
      {1e-30f, -0.0f, pio2_near},
      {1.0f, 1e-9f, pio2_near},  // by the ratio test
      {0x1p26f, 1.0f, pio2_hi},  // x == 1 skips the ratio test
      {0x1p27f, 1.0f, pio2_hi},
      {1e8f, 1.0000001f, pio2_near},
      {1.0f, 0x1p-26f, pio2_hi},  // bits(x) + 0x0D000000 == bits(y): the quotient 2^26
  };
  for (const Case& c : cases) CHECK_EQ(at2(c.y, c.x), c.want);
  CHECK_EQ(check::bits(1.0000001f), 0x3F800001u);
  CHECK_EQ(check::bits(0x1p-26f) + 0x0D000000u, check::bits(1.0f));
  // Just past the ratio bound the shortcut applies (the test is strict: y == that bound takes the quotient).
  CHECK_EQ(at2(f(0x3F800001u), 0x1p-26f), pio2_near);
}

// Every third non-negative float: within 1 ulp of the library's atan.
void atan_against_the_library() {
  uint64_t failures =
      sample::failures_over_range(0, 0x7F800000u, sample::stride(3), [](uint64_t first, uint64_t last, uint64_t step) {
        uint64_t n = 0;
        for (uint64_t i = first; i <= last; i += step) {
          float x = f(uint32_t(i));
          uint32_t got = atan_nonneg(F32(x)).bits();
          uint32_t want = sample::rounded(atan(double(x)));
          if (sample::ulps(got, want) > 1 && n++ < 3)
            fprintf(stderr, "    atan_nonneg(%a) = %a, library %a\n", x, f(got), f(want));
        }
        return n;
      });
  CHECK_EQ(failures, 0u);
}

// Random pairs of positive floats over the whole range, and pairs of similar magnitude (the callers'
// use: points around a corner centre): within 1 ulp of the library's atan2 on this sample (the bound
// is 2 ulp, as y / x is rounded first; no sample of many millions reaches it).
void atan2_against_the_library() {
  sample::Rng rng(3);
  uint64_t failures = 0;
  const int count = sample::under_qemu ? 100000 : 20000000;
  for (int i = 0; i < count; i++) {
    float y, x;
    if (i % 2) {
      y = f(1 + rng.u32() % 0x7F7FFFFFu);
      x = f(1 + rng.u32() % 0x7F7FFFFFu);
    } else {
      y = rng.uniform(0.0f, 64.0f);
      x = rng.uniform(0.0f, 64.0f);
    }
    uint32_t got = atan2_nonneg(F32(y), F32(x)).bits();
    uint32_t want = sample::rounded(atan2(double(y), double(x)));
    if (sample::ulps(got, want) > 1 && failures++ < 3)
      fprintf(stderr, "    atan2_nonneg(%a, %a) = %a, library %a\n", y, x, f(got), f(want));
  }
  CHECK_EQ(failures, 0u);
}

int digest() {
  sample::Digest d;
  sample::Rng rng(5);
  for (int i = 0; i < 200000; i++) {  // one draw per statement: argument order is unspecified
    float x = f(rng.u32() % 0x7F800001u);
    d.add(atan_nonneg(F32(x)).bits());
    float y0 = rng.uniform(0.0f, 50.0f);
    float x0 = rng.uniform(0.0f, 50.0f);
    d.add(atan2_nonneg(F32(y0), F32(x0)).bits());
    float y1 = f(rng.u32() % 0x7F800001u);
    float x1 = f(rng.u32() % 0x7F800001u);
    d.add(atan2_nonneg(F32(y1), F32(x1)).bits());
  }
  d.print("atan");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (sample::digest_mode(argc, argv)) return digest();
  atan_check_values();
  atan2_check_values();
  atan_against_the_library();
  atan2_against_the_library();
  return check::summary();
}
