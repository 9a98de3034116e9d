// Box distances: the listed examples bit for bit, the corner quadrants, signs inside and outside for
// corners of every kind, zero and oversized radii, the slant's clamping and fall-backs, and the same
// formulas evaluated in double as a reference over random points.
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include "support/box_distance.h"
#include "tests/unit/check.h"
#include "tests/unit/math_sample.h"

using sample::f;
using sample::opaque;

namespace {

const float qnan = f(0x7FC00000u);
const float inf = __builtin_inff();

uint32_t rbox(float x, float y, float hw, float hh, float tl, float tr, float br, float bl) {
  return rounded_box_distance(opaque(F32(x)), opaque(F32(y)), F32(hw), F32(hh), F32(tl), F32(tr), F32(br),
                              F32(bl))
      .bits();
}
uint32_t rbox(float x, float y, float hw, float hh, float r) { return rbox(x, y, hw, hh, r, r, r, r); }
uint32_t sbox(float x, float y, float hw, float hh, float r, float slant) {
  return slanted_box_distance(opaque(F32(x)), opaque(F32(y)), F32(hw), F32(hh), F32(r), F32(r), F32(r), F32(r),
                              opaque(F32(slant)))
      .bits();
}

void helpers() {
  struct Shrink {
    float d, w;
    uint32_t want;
  };
  const Shrink shrinks[] = {{-5.0f, 2.0f, check::bits(-3.0f)}, {5.0f, 7.0f, 0x00000000u},
                            {-5.0f, 7.0f, 0x80000000u},        {-0.0f, 1.0f, 0x00000000u},
                            {0.0f, -1.0f, 0x00000000u},        {3.0f, 1.0f, check::bits(2.0f)},
                            {-4.0f, 4.0f, 0x80000000u}};
  for (const Shrink& s : shrinks) CHECK_EQ(shrink_toward_zero(opaque(F32(s.d)), F32(s.w)).bits(), s.want);

  struct Pick {
    float x, y, want;
  };
  // Radii 1, 2, 3, 4 for top-left, top-right, bottom-right, bottom-left.
  const Pick picks[] = {{0.0f, 0.0f, 1.0f},   {0.5f, 0.0f, 2.0f},   {0.0f, 0.5f, 4.0f},  {0.5f, 0.5f, 3.0f},
                        {-0.5f, -0.5f, 1.0f}, {0.5f, -0.5f, 2.0f},  {-0.5f, 0.5f, 4.0f}, {-0.0f, -0.0f, 1.0f},
                        {qnan, 0.5f, 4.0f},   {0.5f, qnan, 2.0f},   {qnan, qnan, 1.0f}};
  for (const Pick& p : picks)
    CHECK_EQ(pick_corner_radius(opaque(F32(p.x)), opaque(F32(p.y)), F32(1.0f), F32(2.0f), F32(3.0f), F32(4.0f))
                 .bits(),
             check::bits(p.want));
}

void listed_examples() {
  struct Case {
    float x, y, r, want;
  };
  const Case cases[] = {
      // 20 x 20 box, circular corners of radius 4.
      {0.0f, 0.0f, 4.0f, -10.0f}, {9.5f, 0.0f, 4.0f, -0.5f}, {10.5f, 0.0f, 4.0f, 0.5f},
      {9.0f, 9.0f, 4.0f, 0.242640495f}, {9.9f, 9.9f, 4.0f, 1.51543236f}, {10.0f, 10.0f, 4.0f, 1.65685415f},
      // Continuous-curvature corners of size 4 (c = 6.11465931).
      {0.0f, 0.0f, -4.0f, -10.0f}, {9.5f, 0.0f, -4.0f, -0.5f}, {10.5f, 0.0f, -4.0f, 0.5f},
      {9.0f, 9.0f, -4.0f, 0.225680828f}, {9.9f, 9.9f, -4.0f, 1.49847221f}, {9.9f, -9.9f, -4.0f, 1.49847221f},
      {-9.9f, 9.9f, -4.0f, 1.49847221f}, {10.0f, 10.0f, -4.0f, 1.63989449f}, {8.0f, 8.0f, -4.0f, -1.18853283f},
      // Radii beyond the half size are limited to it: 20 acts as 10 (a circle), -20 as size 10.
      {0.0f, 0.0f, 20.0f, -10.0f}, {10.0f, 10.0f, 20.0f, 4.14213562f},
      {0.0f, 0.0f, -20.0f, -10.0423994f}, {7.0f, 7.0f, -20.0f, -0.142904282f},
      {10.0f, 10.0f, -20.0f, 4.09973526f},
  };
  for (const Case& c : cases) CHECK_EQ(rbox(c.x, c.y, 10.0f, 10.0f, c.r), check::bits(c.want));
  CHECK_EQ(check::bits(1.52866483f * 4.0f), check::bits(6.11465931f));

  CHECK_EQ(smooth_corner_distance(opaque(F32(6.1f)), F32(0.5f), F32(4.0f)).bits(), check::bits(-0.505857468f));
  CHECK_EQ(smooth_corner_distance(opaque(F32(6.2f)), F32(0.5f), F32(4.0f)).bits(), check::bits(-0.5f));
  CHECK_EQ(smooth_corner_distance(opaque(F32(0.5f)), F32(6.2f), F32(4.0f)).bits(), check::bits(-0.5f));

  // Slanted box, half sizes (10, 5).
  struct Slant {
    float x, y, slant, want;
  };
  const Slant slants[] = {
      {0.0f, 0.0f, 1.0f, -3.53553391f}, {7.5f, -5.0f, 1.0f, 0.0f},      {10.5f, 0.0f, 1.0f, 3.88908720f},
      {12.5f, 5.0f, 1.0f, 8.83883476f}, {-7.5f, -5.0f, -1.0f, 0.0f},    {0.0f, 0.0f, 10.0f, 0.0f},
      {0.0f, 0.0f, 2.0f, 0.0f},         {0.0f, 0.0f, -10.0f, 0.0f},
  };
  for (const Slant& s : slants) CHECK_EQ(sbox(s.x, s.y, 10.0f, 5.0f, 0.0f, s.slant), check::bits(s.want));
}

// Slant 0, an infinite or NaN slant and half_h <= 0 give the unsheared distance.
void slant_fall_backs() {
  const float plain[] = {0.0f, -0.0f, inf, -inf, qnan};
  const float points[][2] = {{0.0f, 0.0f}, {7.5f, -5.0f}, {12.0f, 7.0f}, {-3.0f, 4.5f}};
  for (float s : plain)
    for (const auto& p : points)
      CHECK_EQ(sbox(p[0], p[1], 10.0f, 5.0f, 2.0f, s), rbox(p[0], p[1], 10.0f, 5.0f, 2.0f));
  CHECK_EQ(sbox(3.0f, 0.0f, 10.0f, 0.0f, 0.0f, 1.0f), rbox(3.0f, 0.0f, 10.0f, 0.0f, 0.0f));
  CHECK_EQ(sbox(3.0f, 1.0f, 10.0f, -1.0f, 0.0f, 1.0f), rbox(3.0f, 1.0f, 10.0f, -1.0f, 0.0f));
  // The clamp: any slant at or beyond half_w / half_h gives the zero-width parallelogram.
  CHECK_EQ(sbox(3.0f, 1.0f, 10.0f, 5.0f, 0.0f, 2.0f), sbox(3.0f, 1.0f, 10.0f, 5.0f, 0.0f, 1e30f));
  CHECK_EQ(sbox(3.0f, 1.0f, 10.0f, 5.0f, 0.0f, -2.0f), sbox(3.0f, 1.0f, 10.0f, 5.0f, 0.0f, -1e30f));
}

// -0.0 is a circular corner of radius 0, not a continuous-curvature one; zero radii make a sharp box.
void zero_radii() {
  const float zeros[] = {0.0f, -0.0f};
  for (float z : zeros) {
    CHECK_EQ(rbox(11.0f, 11.0f, 10.0f, 10.0f, z), check::bits(1.41421354f));  // sqrt(2) from the corner
    CHECK_EQ(rbox(9.0f, 9.0f, 10.0f, 10.0f, z), check::bits(-1.0f));
    CHECK_EQ(rbox(13.0f, 14.0f, 10.0f, 10.0f, z), check::bits(5.0f));
    CHECK_EQ(rbox(-10.0f, 3.0f, 10.0f, 10.0f, z), 0u);
  }
  // A negative radius, however small, is a smooth corner: 0.1 inside both edges of a corner of size 1
  // lies outside its curve, while the sharp corner has the point inside.
  F32 inset = F32(10.0f) - F32(9.9f);
  F32 smooth = smooth_corner_distance(inset, inset, F32(1.0f));
  CHECK_EQ(rbox(9.9f, 9.9f, 10.0f, 10.0f, -1.0f), smooth.bits());
  CHECK(smooth > 0.0f);
  CHECK_EQ(rbox(9.9f, 9.9f, 10.0f, 10.0f, -0.0f), check::bits(-0.100000381f));
}

// Reference: the same geometry in double. Circular corners: the exact distance to the rounded box;
// smooth corners: the radial distance to the curve c*P(theta) around (c, c). `near_seam` is set for
// points where float32 and double may take different sides of a decision (the quadrant, or the end of
// a smooth corner, where the distance jumps by about 0.001 * c): those are not compared.
double ref_smooth(double px, double py, double r, bool& near_seam) {
  double c = 1.52866483 * r;
  double dx = c - px, dy = c - py;
  if (fabs(dx) < 1e-3 || fabs(dy) < 1e-3) near_seam = true;
  if (dx <= 0 || dy <= 0) return fmax(-px, -py);
  double a = atan2(dy, dx) * (4 / M_PI) - 1, u = a * a;
  double p = 1.14602292 + u * (-0.375731587 + u * (0.307966113 - 0.0772435367 * u));
  return sqrt(dx * dx + dy * dy) - c * p;
}
double ref_box(double x, double y, double hw, double hh, const float radii[4], bool& near_seam) {
  if (fabs(x) < 1e-3 || fabs(y) < 1e-3) near_seam = true;
  double r = x > 0 ? (y > 0 ? radii[2] : radii[1]) : (y > 0 ? radii[3] : radii[0]);
  double m = fmin(hw, hh);
  if (r < 0) return ref_smooth(hw - fabs(x), hh - fabs(y), fmin(-r, m), near_seam);
  r = fmin(r, m);
  double qx = fabs(x) - hw + r, qy = fabs(y) - hh + r;
  return fmin(fmax(qx, qy), 0.0) + hypot(fmax(qx, 0.0), fmax(qy, 0.0)) - r;
}

// Random boxes with a random kind of corner in each quadrant, a third of them slanted.
void against_the_reference() {
  sample::Rng rng(23);
  uint64_t failures = 0, signs = 0, compared = 0;
  const int count = sample::under_qemu ? 20000 : 1000000;
  for (int i = 0; i < count; i++) {
    float hw = rng.uniform(0.5f, 100.0f), hh = rng.uniform(0.5f, 100.0f);
    float radii[4];
    for (float& r : radii) {
      uint32_t kind = rng.u32() % 4;  // circular, smooth, sharp, oversized
      r = kind == 0 ? rng.uniform(0.0f, 50.0f) : kind == 1 ? -rng.uniform(0.0f, 50.0f) : kind == 2 ? 0.0f : 200.0f;
    }
    float x = rng.uniform(-1.5f * hw, 1.5f * hw), y = rng.uniform(-1.5f * hh, 1.5f * hh);
    float slant = i % 3 == 0 ? rng.uniform(-3.0f, 3.0f) : 0.0f;
    float got = slanted_box_distance(F32(x), F32(y), F32(hw), F32(hh), F32(radii[0]), F32(radii[1]),
                                     F32(radii[2]), F32(radii[3]), F32(slant))
                    .raw();
    bool near_seam = false;
    double want;
    if (slant != 0) {
      double k0 = double(hw) / hh, k = fmin(k0, fmax(-k0, double(slant)));
      double w = fmax(hw - fabs(k) * hh, 0.0), s = 1 / sqrt(1 + k * k);
      want = ref_box((x + k * y) * s, y, w * s, hh, radii, near_seam);
    } else {
      want = ref_box(x, y, hw, hh, radii, near_seam);
    }
    if (near_seam) continue;
    compared++;
    // Float32 rounding of the inputs of each step: a few ulps of the box's size.
    double tol = 4e-6 * (hw + hh);
    if (!(fabs(got - want) <= tol) && failures++ < 3)
      fprintf(stderr, "    distance at (%a, %a) of (%a, %a) slant %a: %a, reference %a\n", x, y, hw, hh, slant, got,
              want);
    // Points clearly inside or outside the outline get the sign of the reference.
    if (fabs(want) > tol && (got < 0) != (want < 0)) signs++;
  }
  CHECK_EQ(failures, 0u);
  CHECK_EQ(signs, 0u);
  CHECK(compared > uint64_t(count) * 9 / 10);
}

// Mixed corners in one box: each quadrant keeps its own corner kind.
void corners_of_each_kind() {
  // top-left circular 4, top-right smooth 4, bottom-right sharp, bottom-left oversized (limited to 10).
  const float tl = 4.0f, tr = -4.0f, br = 0.0f, bl = 30.0f;
  CHECK_EQ(rbox(-9.0f, -9.0f, 10.0f, 10.0f, tl, tr, br, bl), check::bits(0.242640495f));
  CHECK_EQ(rbox(9.0f, -9.0f, 10.0f, 10.0f, tl, tr, br, bl), check::bits(0.225680828f));
  CHECK_EQ(rbox(9.0f, 9.0f, 10.0f, 10.0f, tl, tr, br, bl), check::bits(-1.0f));
  CHECK_EQ(rbox(-10.0f, 10.0f, 10.0f, 10.0f, tl, tr, br, bl), check::bits(4.14213562f));
  CHECK_EQ(rbox(0.0f, 0.0f, 10.0f, 10.0f, tl, tr, br, bl), check::bits(-10.0f));
}

int digest() {
  sample::Digest d;
  sample::Rng rng(29);
  for (int i = 0; i < 200000; i++) {  // one draw per statement: argument order is unspecified
    float hw = rng.uniform(0.0f, 200.0f);
    float hh = rng.uniform(0.0f, 200.0f);
    F32 r[4];
    for (F32& v : r) v = F32(rng.uniform(-120.0f, 120.0f));
    float x = rng.uniform(-300.0f, 300.0f);
    float y = rng.uniform(-300.0f, 300.0f);
    float slant = rng.uniform(-4.0f, 4.0f);
    d.add(rounded_box_distance(F32(x), F32(y), F32(hw), F32(hh), r[0], r[1], r[2], r[3]).bits());
    d.add(slanted_box_distance(F32(x), F32(y), F32(hw), F32(hh), r[0], r[1], r[2], r[3], F32(slant)).bits());
    float px = rng.uniform(-10.0f, 60.0f);
    float py = rng.uniform(-10.0f, 60.0f);
    float size = rng.uniform(0.0f, 40.0f);
    d.add(smooth_corner_distance(F32(px), F32(py), F32(size)).bits());
  }
  d.print("box_distance");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (sample::digest_mode(argc, argv)) return digest();
  helpers();
  listed_examples();
  slant_fall_backs();
  zero_radii();
  corners_of_each_kind();
  against_the_reference();
  return check::summary();
}
