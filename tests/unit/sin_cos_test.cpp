// Sine and cosine: the listed check values bit for bit (also those that are not correctly rounded),
// the trap bound, the phases, and the host library's double sin / cos (rounded to float32) as an
// oracle within 1 ulp for |angle| up to 2^28 * pi/2.
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include "support/sin_cos.h"
#include "tests/hosted/hosted.h"
#include "tests/unit/check.h"
#include "tests/unit/math_sample.h"

using sample::f;
using sample::opaque;

namespace {

uint32_t sn(float a) { return sin_or_cos_f32(opaque(F32(a)), 0).bits(); }
uint32_t cs(float a) { return sin_or_cos_f32(opaque(F32(a)), 1).bits(); }

void check_values() {
  CHECK_EQ(sn(0.0f), 0x00000000u);
  CHECK_EQ(sn(-0.0f), 0x80000000u);
  CHECK_EQ(cs(0.0f), check::bits(1.0f));
  CHECK_EQ(cs(-0.0f), check::bits(1.0f));
  // Small angles: the sine is the angle, the cosine 1, up to 2^-12.
  const uint32_t small[] = {0x00000001u, 0x80000001u, 0x007FFFFFu, 0x00800000u, 0x2F000000u,
                            0x39800000u, 0xB9800000u, 0x397FFFFFu};
  for (uint32_t b : small) {
    CHECK_EQ(sn(f(b)), b);
    CHECK_EQ(cs(f(b)), check::bits(1.0f));
  }
  CHECK_EQ(cs(f(0x39800001u)), check::bits(0.99999994f));  // 0.000244140654, just above 2^-12
  struct Case {
    float angle, sine, cosine;
  };
  const Case cases[] = {
      {1.0f, 0.841470957f, 0.540302277f},
      {1.57079637f, 1.0f, -4.37113883e-08f},  // the float nearest pi/2
      {3.14159274f, -8.74227766e-08f, -1.0f},  // the float nearest pi
      {1e6f, -0.349993497f, 0.936752141f},
      {-1e6f, 0.349993497f, 0.936752141f},
  };
  for (const Case& c : cases) {
    CHECK_EQ(sn(c.angle), check::bits(c.sine));
    CHECK_EQ(cs(c.angle), check::bits(c.cosine));
  }
  // Results one ulp away from the correctly rounded value (the library's double rounded shows it).
  struct Off {
    uint32_t angle, want;
    bool cosine;
  };
  const Off off[] = {{0xBEC755D8u, 0x3F6CD799u, true}, {0x4104EF9Du, 0x3F660251u, false},
                     {0xC9498784u, 0x3F7A16DCu, false}};
  for (const Off& o : off) {
    double a = double(f(o.angle));
    CHECK_EQ(o.cosine ? cs(f(o.angle)) : sn(f(o.angle)), o.want);
    CHECK_EQ(sample::ulps(o.want, sample::rounded(o.cosine ? cos(a) : sin(a))), 1);
  }
  // Phases 2 and 3 are the negated sine and cosine.
  const float angles[] = {0.3f, -2.0f, 10.0f, 1e5f};
  for (float a : angles) {
    CHECK_EQ(sin_or_cos_f32(opaque(F32(a)), 2).bits(), sn(a) ^ 0x80000000u);
    CHECK_EQ(sin_or_cos_f32(opaque(F32(a)), 3).bits(), cs(a) ^ 0x80000000u);
  }
}

void traps() {
  const uint32_t bad[] = {0x7FC00000u, 0xFFC00000u, 0x7F800000u, 0xFF800000u, 0x5F490FDBu, 0xDF490FDBu,
                          0x7F7FFFFFu};
  for (uint32_t b : bad) {
    CHECK_TRAPS(sin_or_cos_f32(opaque(F32(f(b))), 0));
    CHECK_TRAPS(sin_or_cos_f32(opaque(F32(f(b))), 1));
  }
  // The largest magnitude that passes (1.44880382e19); no accuracy is claimed there.
  CHECK_NO_TRAP(sin_or_cos_f32(opaque(F32(f(0x5F490FDAu))), 0));
  CHECK_NO_TRAP(sin_or_cos_f32(opaque(F32(f(0xDF490FDAu))), 1));
  // No finite angle below that traps: in particular negative angles whose x * 2/pi lies between -2^52
  // and -2^51 (about -7.07e15 to -3.54e15), where the rounding constant leaves half integers, and the
  // one listed here (x * 2/pi = -2809439440422303.5).
  CHECK_NO_TRAP(sin_or_cos_f32(opaque(F32(f(0xD97ADA6Fu))), 0));
  CHECK_NO_TRAP(sin_or_cos_f32(opaque(F32(f(0xD97ADA6Fu))), 1));
  const uint64_t step = sample::stride(3);
  CHECK_NO_TRAP([step] {
    for (uint64_t b = 0x58000000u; b <= 0x5F490FDAu; b += step)
      for (uint32_t sign : {0u, 0x80000000u})
        for (int phase = 0; phase < 2; phase++) sin_or_cos_f32(F32(f(uint32_t(b) | sign)), phase);
  }());
}

// Every `stride`-th float of magnitude below 4.19e8 (0x4DC80000, under 2^28 * pi/2), both signs.
void against_the_library() {
  const bool cosines[] = {false, true};
  for (bool cosine : cosines) {
    uint64_t failures = sample::failures_over_range(
        0, 2 * uint64_t(0x4DC80000u), sample::stride(5), [cosine](uint64_t first, uint64_t last, uint64_t step) {
          uint64_t n = 0;
          for (uint64_t i = first; i <= last; i += step) {
            uint32_t b = i < 0x4DC80000u ? uint32_t(i) : 0x80000000u + uint32_t(i - 0x4DC80000u);
            float a = f(b);
            uint32_t got = sin_or_cos_f32(F32(a), cosine ? 1 : 0).bits();
            uint32_t want = sample::rounded(cosine ? cos(double(a)) : sin(double(a)));
            if (sample::ulps(got, want) > 1 && n++ < 3)
              fprintf(stderr, "    %s(%a) = %a, library %a\n", cosine ? "cos" : "sin", a, f(got), f(want));
          }
          return n;
        });
    CHECK_EQ(failures, 0u);
  }
}

// sin_and_cos_f32 gives both phases of sin_or_cos_f32 bit for bit: every `stride`-th pattern below the
// trap bound, both signs (zeros and subnormals included), and it traps where they do.
void pair_matches_both_phases() {
  uint64_t failures = sample::failures_over_range(
      0, 2 * uint64_t(0x5F490FDBu) - 1, sample::stride(7), [](uint64_t first, uint64_t last, uint64_t step) {
        uint64_t n = 0;
        for (uint64_t i = first; i <= last; i += step) {
          uint32_t b = i < 0x5F490FDBu ? uint32_t(i) : 0x80000000u + uint32_t(i - 0x5F490FDBu);
          F32 a = opaque(F32(f(b)));
          SinCos p = sin_and_cos_f32(a);
          if ((p.sin.bits() != sin_or_cos_f32(a, 0).bits() || p.cos.bits() != sin_or_cos_f32(a, 1).bits()) && n++ < 3)
            fprintf(stderr, "    sin_and_cos_f32(%a) differs\n", f(b));
        }
        return n;
      });
  CHECK_EQ(failures, 0u);
  CHECK_BITS(sin_and_cos_f32(opaque(F32(-0.0f))).sin.raw(), -0.0f);
  CHECK_BITS(sin_and_cos_f32(opaque(F32(-0.0f))).cos.raw(), 1.0f);
  for (uint32_t b : {0x7FC00000u, 0x7F800000u, 0xFF800000u, 0x5F490FDBu, 0xDF490FDBu})
    CHECK_TRAPS(sin_and_cos_f32(opaque(F32(f(b)))));
}

int digest() {
  sample::Digest d;
  sample::Rng rng(13);
  for (int i = 0; i < 100000; i++) {
    float a = rng.uniform(-1e6f, 1e6f);
    float small = rng.uniform(-8.0f, 8.0f);
    uint32_t magnitude = rng.u32() % 0x5F490FDBu;  // up to the trap bound
    uint32_t sign = rng.u32() & 0x80000000u;
    float wide = f(magnitude | sign);
    for (int phase = 0; phase < 2; phase++) {
      d.add(sin_or_cos_f32(F32(a), phase).bits());
      d.add(sin_or_cos_f32(F32(small), phase).bits());
      d.add(sin_or_cos_f32(F32(wide), phase).bits());
    }
  }
  d.print("sin_or_cos");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (sample::digest_mode(argc, argv)) return digest();
  check_values();
  traps();
  against_the_library();
  pair_matches_both_phases();
  return check::summary();
}
