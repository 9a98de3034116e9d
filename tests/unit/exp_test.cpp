// Exponential of non-positive arguments: the listed check values and cut-offs bit for bit, and the
// host library's double exp (rounded to float32) as an oracle within 1 ulp over every float from
// -103.972084 to 0 (a strided sample of them under qemu and in the small-profile build).
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include "support/exp_nonpositive.h"
#include "tests/unit/check.h"
#include "tests/unit/math_sample.h"

using sample::f;
using sample::opaque;

namespace {

uint32_t ex(float x) { return exp_nonpositive(opaque(F32(x))).bits(); }

void check_values() {
  struct Case {
    float x, want;
  };
  const Case cases[] = {
      {0.0f, 1.0f},
      {-0.0f, 1.0f},
      {-0x1p-13f, 0.9998779296875f},  // the short path: 1 + x
      {-1.0f, 0.36787945f},
      {-10.0f, 4.5399931e-05f},
      {-87.0f, 1.64581145e-38f},      // k = 126, the last plain scaling
      {-88.0f, 4320708 * 0x1p-149f},  // k = 127, the two-step scaling, subnormal
      {-100.0f, 27 * 0x1p-149f},
      {-103.972084f, 0.0f},
      {-1000.0f, 0.0f},
      {-__builtin_inff(), 0.0f},
      {f(0xC2CFF1B4u), 0x1p-149f},  // -103.972076, the float above the cut-off
      {1.0f, 2.0f},                 // positive x: 1 + x
      {0.25f, 1.25f},
  };
  for (const Case& c : cases) CHECK_EQ(ex(c.x), check::bits(c.want));
  CHECK_EQ(check::bits(-103.972084f), 0xC2CFF1B5u);
  CHECK_EQ(ex(f(0x7FC00000u)), 0x7FC00000u);
  CHECK_EQ(ex(f(0xFFC00000u)), 0x7FC00000u);
}

// The branch bounds and the floats beside them: within 1 ulp of the library on both sides.
void branch_bounds() {
  const uint32_t xs[] = {0xB9000000u, 0xB9000001u,  // -2^-13 and the float below: k = 0 path
                         0xBEB17218u, 0xBEB17219u,  // -0.346573591: k = 0, below it k = 1
                         0xBF851592u, 0xBF851593u,  // -1.03972077: k = 1, below it k = 2
                         0xC2AE0000u, 0xC2B00000u, 0xC2B80000u};
  for (uint32_t b : xs) CHECK(sample::ulps(ex(f(b)), sample::rounded(exp(double(f(b))))) <= 1);
}

void against_the_library() {
  uint64_t failures = sample::failures_over_range(
      0x80000000u, 0xC2CFF1B5u, sample::stride(1), [](uint64_t first, uint64_t last, uint64_t step) {
        uint64_t n = 0;
        for (uint64_t i = first; i <= last; i += step) {
          float x = f(uint32_t(i));
          uint32_t got = exp_nonpositive(F32(x)).bits();
          uint32_t want = sample::rounded(exp(double(x)));
          if (sample::ulps(got, want) > 1 && n++ < 3)
            fprintf(stderr, "    exp_nonpositive(%a) = %a, library %a\n", x, f(got), f(want));
        }
        return n;
      });
  CHECK_EQ(failures, 0u);
}

int digest() {
  sample::Digest d;
  sample::Rng rng(17);
  for (int i = 0; i < 300000; i++) {
    d.add(exp_nonpositive(F32(rng.uniform(-110.0f, 0.0f))).bits());
    d.add(exp_nonpositive(F32(rng.uniform(-2.0f, 0.0f))).bits());
    d.add(exp_nonpositive(F32(f(0x80000000u + rng.u32() % 0x42D00000u))).bits());
  }
  d.print("exp_nonpositive");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (sample::digest_mode(argc, argv)) return digest();
  check_values();
  branch_bounds();
  against_the_library();
  return check::summary();
}
