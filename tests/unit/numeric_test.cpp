// Numeric conventions and scalar helpers: NaN canonicalisation, no fusing, exact conversions, checked
// integers, bounds checks, record field access and the helpers' comparison senses.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "support/numeric.h"
#include "support/record_field.h"
#include "tests/hosted/hosted.h"
#include "tests/unit/check.h"
#include "tests/unit/whole_domain.h"

// Compares an F32 or F64 result with a float or double by bit pattern (NaN canonical, signed zeros).
#define CHECK_FLOAT(x, want) CHECK_EQ((x).bits(), ::check::bits(want))

namespace {

// Hides a value from the optimiser so that operations on it run on the target at run time.
template <class T>
T opaque(T v) {
  asm volatile("" : "+m"(v));
  return v;
}

constexpr uint32_t qnan32 = 0x7FC00000u;
constexpr uint64_t qnan64 = 0x7FF8000000000000u;

float f(uint32_t bits) { return __builtin_bit_cast(float, bits); }
double d(uint64_t bits) { return __builtin_bit_cast(double, bits); }

void nan_results_are_canonical() {
  const float inf = __builtin_inff();
  F32 zero = opaque(F32(0.0f)), one = opaque(F32(1.0f)), pinf = opaque(F32(inf)), minf = opaque(F32(-inf));
  F32 nan = opaque(F32::from_bits(qnan32));
  // Invalid operations (x86-64 gives 0xFFC00000 for them, Arm 0x7FC00000), negated NaNs, NaN operands.
  const F32 results[] = {zero * pinf, pinf * zero, pinf - pinf, pinf + minf, zero / zero, pinf / minf,
                         sqrt_f32(opaque(F32(-1.0f))), -nan, nan + one, one - nan, -(zero * pinf),
                         nan * minf, nan / zero};
  for (F32 r : results) CHECK_EQ(r.bits(), qnan32);
  // Every NaN pattern entering through a bit pattern or a float becomes canonical.
  const uint32_t patterns[] = {0xFFC00000u, 0x7F800001u, 0xFF800001u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x7FA00000u};
  for (uint32_t p : patterns) {
    CHECK_EQ(F32::from_bits(opaque(p)).bits(), qnan32);
    CHECK_EQ(F32(f(opaque(p))).bits(), qnan32);
  }
#if defined(__x86_64__)
  // The hardware itself gives the negative default NaN here: the checks above are not vacuous.
  CHECK_EQ(check::bits(opaque(0.0f) * opaque(inf)), 0xFFC00000u);
#endif

  const double dinf = __builtin_inf();
  F64 dzero = opaque(F64(0.0)), dpinf = opaque(F64(dinf)), dnan = opaque(F64::from_bits(qnan64));
  const F64 dresults[] = {dzero * dpinf, dpinf - dpinf, dzero / dzero, sqrt_f64(opaque(F64(-1.0))), -dnan,
                          dnan + opaque(F64(1.0)), -(dzero * dpinf)};
  for (F64 r : dresults) CHECK_EQ(r.bits(), qnan64);
  const uint64_t dpatterns[] = {0xFFF8000000000000u, 0x7FF0000000000001u, 0xFFFFFFFFFFFFFFFFu};
  for (uint64_t p : dpatterns) CHECK_EQ(F64::from_bits(opaque(p)).bits(), qnan64);

  // Conversions keep the canonical patterns in both directions.
  CHECK_EQ(f32_from_f64(dzero * dpinf).bits(), qnan32);
  CHECK_EQ(f64_from_f32(zero * pinf).bits(), qnan64);
  CHECK_EQ(f32_from_f64(opaque(F64(d(0xFFF0000000000001u)))).bits(), qnan32);

  // Stores into the linear memory write the canonical patterns, little-endian; loads give values back.
  uint8_t bytes[16] = {};
  store_f32(bytes, zero * pinf);
  store_f32(bytes + 4, -nan);
  store_f64(bytes + 8, dzero * dpinf);
  const uint8_t want[16] = {0x00, 0x00, 0xC0, 0x7F, 0x00, 0x00, 0xC0, 0x7F, 0, 0, 0, 0, 0, 0, 0xF8, 0x7F};
  CHECK(memcmp(bytes, want, 16) == 0);
  store_f32(bytes, opaque(F32(-2.5f)));
  CHECK(bytes[0] == 0x00 && bytes[1] == 0x00 && bytes[2] == 0x20 && bytes[3] == 0xC0);
  CHECK_FLOAT(load_f32(bytes), -2.5f);
  store_f64(bytes + 8, opaque(F64(0.1)));
  CHECK_FLOAT(load_f64(bytes + 8), 0.1);
}

// With a*b rounded before the addition these give exactly 0; a fused multiply-add keeps the low bits
// of the product and gives 2^-24 (float) or 2^-54 (double).
void products_are_rounded_before_the_addition() {
  // Each product gets its own operands, so that a compiler that fuses cannot share one rounded product.
  const float one_plus = f(0x39800000u) + 1.0f;  // 1 + 2^-12
  const float minus = -1.00048828125f;           // -(1 + 2^-11)
  CHECK_FLOAT(opaque(F32(one_plus)) * opaque(F32(one_plus)) + opaque(F32(minus)), 0.0f);
  CHECK_FLOAT(opaque(F32(minus)) + opaque(F32(one_plus)) * opaque(F32(one_plus)), 0.0f);
  F32 acc = opaque(F32(minus));
  acc += opaque(F32(one_plus)) * opaque(F32(one_plus));
  CHECK_FLOAT(acc, 0.0f);
  F32 a = opaque(F32(one_plus));

  F64 da = opaque(F64(1.0 + 0x1p-27));
  F64 dc = opaque(F64(-(1.0 + 0x1p-26)));
  CHECK_FLOAT(da * da + dc, 0.0);
  CHECK_FLOAT(opaque(dc) + opaque(da) * opaque(da), 0.0);

  // lerp_f32(1 + 2^-12, 4098, -2^-12): u = 1 + 2^-12, p = a*u = 1 + 2^-11 after rounding,
  // q = b*t = -(1 + 2^-11) exactly, result 0. Fusing either product would give 2^-24.
  CHECK_FLOAT(lerp_f32(a, opaque(F32(4098.0f)), opaque(F32(-0x1p-12f))), 0.0f);
  // Mirror: lerp(4098, 1 + 2^-12, 1 + 2^-12): u = -2^-12, p = -(1 + 2^-11) exactly, q = b*t rounds
  // 1 + 2^-11 + 2^-24 to 1 + 2^-11 (tie to even), result 0; fusing b*t into the sum gives 2^-24.
  CHECK_FLOAT(lerp_f32(opaque(F32(4098.0f)), a, a), 0.0f);
}

void comparisons_are_ordered() {
  F32 nan = opaque(F32::from_bits(qnan32)), one = opaque(F32(1.0f));
  CHECK(!(nan < one) && !(nan <= one) && !(nan > one) && !(nan >= one) && !(nan == one) && nan != one);
  CHECK(!(nan == nan) && nan != nan);
  CHECK(F32(-0.0f) == F32(0.0f));
  F64 dnan = opaque(F64::from_bits(qnan64)), done = opaque(F64(1.0));
  CHECK(!(dnan < done) && !(dnan >= done) && !(dnan == dnan) && dnan != done);
}

void float_to_integer_is_exact_or_traps() {
  struct Ok {
    float x;
    int64_t want;
  };
  const Ok ok32[] = {{0.0f, 0},
                     {-0.0f, 0},
                     {1.0f, 1},
                     {-1.0f, -1},
                     {16777216.0f, 16777216},
                     {0x1p62f, int64_t(1) << 62},
                     {-0x1p63f, INT64_MIN},
                     {f(0x5EFFFFFFu), int64_t(0x7FFFFF8000000000)}};  // largest float below 2^63
  for (const Ok& c : ok32) CHECK_EQ(i64_from_f32(opaque(F32(c.x))).v, c.want);
  const float bad32[] = {0.5f, -0.5f, 1.5f, -2.75f, 8388607.5f, f(1), 0x1p63f, -0x1p64f, 1e30f,
                         __builtin_inff(), -__builtin_inff(), f(qnan32)};
  for (float x : bad32) CHECK_TRAPS(i64_from_f32(opaque(F32(x))));

  struct Ok64 {
    double x;
    int64_t want;
  };
  const Ok64 ok64[] = {{-0.0, 0},
                       {4503599627370497.0, 4503599627370497},
                       {-0x1p63, INT64_MIN},
                       {d(0x43DFFFFFFFFFFFFFu), int64_t(0x7FFFFFFFFFFFFC00)}};
  for (const Ok64& c : ok64) CHECK_EQ(i64_from_f64(opaque(F64(c.x))).v, c.want);
  const double bad64[] = {0.1, -0.5, 4503599627370495.5, 0x1p63, -0x1p63 * 1.0000000000000002, __builtin_inf(),
                          d(qnan64)};
  for (double x : bad64) CHECK_TRAPS(i64_from_f64(opaque(F64(x))));
}

void integer_to_float_rounds_to_nearest_even() {
  CHECK_FLOAT(f32_from_i64(opaque(I64(16777217))), 16777216.0f);  // tie, to even
  CHECK_FLOAT(f32_from_i64(opaque(I64(16777219))), 16777220.0f);  // tie, to even (upward)
  CHECK_FLOAT(f32_from_i64(opaque(I64(-16777219))), -16777220.0f);
  CHECK_FLOAT(f32_from_i64(opaque(I64(INT64_MAX))), 0x1p63f);
  CHECK_FLOAT(f64_from_i64(opaque(I64(9007199254740993))), 9007199254740992.0);
  CHECK_FLOAT(f32_from_f64(opaque(F64(1.0 + 0x1p-24))), 1.0f);              // tie, to even
  CHECK_FLOAT(f32_from_f64(opaque(F64(1.0 + 0x1p-24 + 0x1p-50))), 1.0f + 0x1p-23f);
}

void integer_arithmetic_traps_on_overflow() {
  const I64 max = opaque(I64(INT64_MAX)), min = opaque(I64(INT64_MIN));
  CHECK_EQ((max - 1 + 1).v, INT64_MAX);
  CHECK_EQ((min + 1 - 1).v, INT64_MIN);
  CHECK_EQ((opaque(I64(3037000499)) * 3037000499).v, int64_t(9223372030926249001));
  CHECK_EQ((opaque(I64(-4611686018427387904)) * 2).v, INT64_MIN);
  CHECK_TRAPS(max + 1);
  CHECK_TRAPS(min - 1);
  CHECK_TRAPS(min + opaque(I64(-1)));
  CHECK_TRAPS(opaque(I64(3037000500)) * 3037000500);
  CHECK_TRAPS(opaque(I64(4611686018427387904)) * 2);
  CHECK_TRAPS(min * -1);
  CHECK_TRAPS(-min);
  CHECK_EQ((-max).v, -INT64_MAX);

  struct Div {
    int64_t a, b, quotient, remainder;
  };
  const Div divs[] = {{7, 2, 3, 1}, {-7, 2, -3, -1}, {7, -2, -3, 1}, {-7, -2, 3, -1},
                      {INT64_MIN, 1, INT64_MIN, 0}, {INT64_MIN, 2, INT64_MIN / 2, 0}, {0, -5, 0, 0}};
  for (const Div& c : divs) {
    CHECK_EQ((opaque(I64(c.a)) / c.b).v, c.quotient);
    CHECK_EQ((opaque(I64(c.a)) % c.b).v, c.remainder);
  }
  CHECK_TRAPS(opaque(I64(5)) / 0);
  CHECK_TRAPS(opaque(I64(5)) % 0);
  CHECK_TRAPS(min / -1);
  CHECK_TRAPS(min % -1);

  I64 acc = opaque(I64(INT64_MAX - 2));
  acc += 2;
  CHECK_EQ(acc.v, INT64_MAX);
  CHECK_TRAPS(acc += 1);
  I64 prod = opaque(I64(1) << 31);
  CHECK_TRAPS(prod *= prod * 2);

  CHECK_EQ((opaque(I64(1)) << 62).v, int64_t(1) << 62);
  CHECK_EQ((opaque(I64(-1)) << 63).v, INT64_MIN);
  CHECK_EQ((opaque(I64(-8)) >> 1).v, -4);
  CHECK_EQ((opaque(I64(-1)) >> 63).v, -1);
  CHECK_TRAPS(opaque(I64(1)) << 63);
  CHECK_TRAPS(opaque(I64(3)) << 62);
  CHECK_TRAPS(opaque(I64(1)) << 64);
  CHECK_TRAPS(opaque(I64(1)) >> -1);

  CHECK_EQ(i64_from_u64(opaque(uint64_t(INT64_MAX))).v, INT64_MAX);
  CHECK_TRAPS(i64_from_u64(opaque(uint64_t(1) << 63)));
}

void bounds_checks_trap() {
  CHECK_EQ(checked_index(opaque(I64(0)), 1), 0u);
  CHECK_EQ(checked_index(opaque(I64(4095)), 4096), 4095u);
  CHECK_TRAPS(checked_index(opaque(I64(1)), 1));
  CHECK_TRAPS(checked_index(opaque(I64(-1)), 5));
  CHECK_TRAPS(checked_index(opaque(I64(0)), 0));

  CHECK_NO_TRAP(check_byte_range(opaque(I64(0)), 0, 0));
  CHECK_NO_TRAP(check_byte_range(opaque(I64(4)), 4, 8));
  CHECK_NO_TRAP(check_byte_range(opaque(I64(8)), 0, 8));
  CHECK_TRAPS(check_byte_range(opaque(I64(5)), 4, 8));
  CHECK_TRAPS(check_byte_range(opaque(I64(9)), 0, 8));
  CHECK_TRAPS(check_byte_range(opaque(I64(-1)), 1, 8));
  CHECK_TRAPS(check_byte_range(opaque(I64(0)), -1, 8));
  CHECK_TRAPS(check_byte_range(opaque(I64(INT64_MAX)), INT64_MAX, INT64_MAX));
  CHECK_TRAPS(check_byte_range(opaque(I64(1)), INT64_MAX, INT64_MAX));
}

void f32_from_bits_checks_its_pattern() {
  CHECK_FLOAT(f32_from_bits(opaque(I64(0x3F800000))), 1.0f);
  CHECK_FLOAT(f32_from_bits(opaque(I64(0x80000000))), -0.0f);
  CHECK_FLOAT(f32_from_bits(opaque(I64(1))), f(1));  // subnormals are kept
  CHECK_FLOAT(f32_from_bits(opaque(I64(0xFF800000))), -__builtin_inff());
  const int64_t nans[] = {0x7F800001, 0x7FC00001, 0xFFC00000, 0xFFFFFFFF, 0xFF800001};
  for (int64_t p : nans) CHECK_EQ(f32_from_bits(opaque(I64(p))).bits(), qnan32);
  CHECK_TRAPS(f32_from_bits(opaque(I64(int64_t(1) << 32))));
  CHECK_TRAPS(f32_from_bits(opaque(I64(-1))));
  CHECK_TRAPS(f32_from_bits(opaque(I64(INT64_MIN))));
}

void record_field_reads_the_staging_buffer() {
  Mem m = hosted::fresh_memory();
  uint8_t* staging = m.base + layout::staging_buffer;
  for (int k = 0; k < 32; k++) {
    uint32_t word = 0x3F800000u + uint32_t(k);  // 1.0 plus k units in the last place
    for (int b = 0; b < 4; b++) staging[4 * k + b] = uint8_t(word >> (8 * b));
  }
  CHECK_FLOAT(record_field(m, opaque(I64(0))), 1.0f);
  CHECK_EQ(record_field(m, opaque(I64(17))).bits(), 0x3F800011u);
  CHECK_EQ(record_field(m, opaque(I64(31))).bits(), 0x3F80001Fu);  // bytes 124..127
  // Little-endian, and a NaN field comes out canonical.
  staging[20] = 0x01, staging[21] = 0x00, staging[22] = 0x80, staging[23] = 0xFF;
  CHECK_EQ(record_field(m, opaque(I64(5))).bits(), qnan32);
  staging[24] = 0x78, staging[25] = 0x56, staging[26] = 0x34, staging[27] = 0x12;
  CHECK_EQ(record_field(m, opaque(I64(6))).bits(), 0x12345678u);
  CHECK_TRAPS(record_field(m, opaque(I64(32))));
  CHECK_TRAPS(record_field(m, opaque(I64(-1))));
  CHECK_TRAPS(record_field(m, opaque(I64(int64_t(1) << 62))));   // 4k overflows
  CHECK_TRAPS(record_field(m, opaque(I64(-(int64_t(1) << 61)))));  // 4k = INT64_MIN, huge as unsigned
}

void clamp_min_max_abs() {
  const float nan = f(qnan32), inf = __builtin_inff();
  struct Case {
    float x, want;
  };
  const Case clamps[] = {{-0.0f, 0.0f}, {0.0f, 0.0f},  {-1.0f, 0.0f}, {-inf, 0.0f}, {0.5f, 0.5f}, {f(1), f(1)},
                         {1.0f, 1.0f},  {2.0f, 1.0f},  {inf, 1.0f},   {nan, nan},   {f(0x3F7FFFFFu), f(0x3F7FFFFFu)}};
  for (const Case& c : clamps) CHECK_FLOAT(clamp_unit(opaque(F32(c.x))), c.want);

  struct Pair {
    float a, b, min, max;
  };
  const Pair pairs[] = {{1.0f, 2.0f, 1.0f, 2.0f},   {2.0f, 1.0f, 1.0f, 2.0f},     {nan, 3.0f, 3.0f, 3.0f},
                        {3.0f, nan, nan, nan},      {-0.0f, 0.0f, 0.0f, 0.0f},    {0.0f, -0.0f, -0.0f, -0.0f},
                        {-inf, inf, -inf, inf},     {5.0f, 5.0f, 5.0f, 5.0f},     {nan, nan, nan, nan}};
  for (const Pair& c : pairs) {
    CHECK_FLOAT(min_f32(opaque(F32(c.a)), opaque(F32(c.b))), c.min);
    CHECK_FLOAT(max_f32(opaque(F32(c.a)), opaque(F32(c.b))), c.max);
  }

  const Case abses[] = {{-0.0f, 0.0f}, {-3.5f, 3.5f}, {3.5f, 3.5f}, {-inf, inf}, {nan, nan}, {-f(1), f(1)}};
  for (const Case& c : abses) CHECK_FLOAT(abs_f32(opaque(F32(c.x))), c.want);

  CHECK_EQ(min_i64(opaque(I64(-3)), 2).v, -3);
  CHECK_EQ(min_i64(opaque(I64(INT64_MAX)), INT64_MIN).v, INT64_MIN);
  CHECK_EQ(max_i64(opaque(I64(-3)), 2).v, 2);
  CHECK_EQ(max_i64(opaque(I64(INT64_MIN)), INT64_MAX).v, INT64_MAX);
}

void lerp_values() {
  const float inf = __builtin_inff();
  struct Case {
    float a, b, t;
    uint32_t want;
  };
  const Case cases[] = {
      {2.0f, 4.0f, 0.5f, check::bits(3.0f)},
      {1.0f, 3.0f, 2.0f, check::bits(5.0f)},     // 1*(-1) + 3*2: t is not clamped
      {5.0f, inf, 0.0f, qnan32},                  // b*0 with b infinite
      {inf, 1.0f, 1.0f, qnan32},                  // a*0 with a infinite
      {-0.0f, -0.0f, 0.5f, check::bits(-0.0f)},  // -0 + -0
      {1.0f, 2.0f, 0.1f, check::bits(1.10000002f)},
  };
  for (const Case& c : cases) CHECK_EQ(lerp_f32(opaque(F32(c.a)), opaque(F32(c.b)), opaque(F32(c.t))).bits(), c.want);
  // lerp(3.3, 1.6, 0.8): u = 0x3E4CCCCC, p = 0x3F28F5C2, q = 0x3FA3D70B, sum 0x3FF851EC; the
  // form a + (b - a)*t would give 0x3FF851EB.
  CHECK_EQ(lerp_f32(opaque(F32(3.3f)), opaque(F32(1.6f)), opaque(F32(0.8f))).bits(), 0x3FF851ECu);
}

void floor_values() {
  const float inf = __builtin_inff(), nan = f(qnan32);
  struct Case {
    float x, want;
  };
  const Case cases[] = {{-0.3f, -1.0f},         {-0.0f, 0.0f},       {0.0f, 0.0f},     {2.5f, 2.0f},
                        {-2.5f, -3.0f},         {3.5f, 3.0f},        {-1.0f, -1.0f},   {0.5f, 0.0f},
                        {-0.5f, -1.0f},         {f(1), 0.0f},        {-f(1), -1.0f},   {0.99999994f, 0.0f},
                        {8388607.5f, 8388607.0f}, {-8388607.5f, -8388608.0f}, {-8388608.0f, -8388608.0f},
                        {8388608.0f, 8388608.0f}, {1e30f, 1e30f},    {-inf, -inf},     {inf, inf},
                        {nan, nan}};
  for (const Case& c : cases) CHECK_FLOAT(floor_f32(opaque(F32(c.x))), c.want);
}

// floor_f32 against the C library over every float32: they agree but at -0.0, which floor_f32 maps
// to +0.0.
void floor_whole_domain() {
  uint64_t failures = failures_over_all_u32([](uint64_t first, uint64_t last, uint64_t stride) {
    uint64_t n = 0;
    for (uint64_t i = first; i <= last; i += stride) {
      uint32_t u = uint32_t(i);
      float want = floorf(f(u));
      uint32_t want_bits = want != want ? qnan32 : u == 0x80000000u ? 0u : check::bits(want);
      if (floor_f32(F32(f(u))).bits() != want_bits && n++ < 3) fprintf(stderr, "    floor_f32(0x%08x)\n", u);
    }
    return n;
  });
  CHECK_EQ(failures, 0u);
}

}  // namespace

int main() {
  nan_results_are_canonical();
  products_are_rounded_before_the_addition();
  comparisons_are_ordered();
  float_to_integer_is_exact_or_traps();
  integer_to_float_rounds_to_nearest_even();
  integer_arithmetic_traps_on_overflow();
  bounds_checks_trap();
  f32_from_bits_checks_its_pattern();
  record_field_reads_the_staging_buffer();
  clamp_min_max_abs();
  lerp_values();
  floor_values();
  floor_whole_domain();
  return check::summary();
}
