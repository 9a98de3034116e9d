// Line coverage (kind 5) against values worked out by hand: a horizontal line's cross-section for
// several half widths, round against butt caps at both ends, the zero-length segment, the cap switch at
// field 18 = 0.5; a diagonal line against a double-precision distance model; and whole records, by both
// paths, visiting only the record rect grown by 1.
#include <math.h>

#include "shapes/line_pixel.h"
#include "shapes/shape_pixel.h"
#include "shapes/shape_record.h"
#include "tests/unit/layer_fixture.h"

namespace {

// A line record from (ax, ay) to (bx, by) of half width h; round caps when `round`.
StagedRecord line(Mem m, float ax, float ay, float bx, float by, float h, bool round) {
  StagedRecord r(m);
  r.set(2, 64).set(3, 64).set(4, ax).set(5, ay).set(6, bx).set(7, by).set(16, h).set(18, round ? 1.0f : 0.0f);
  r.set(8, 1).set(11, 1).set(17, 5);
  return r;
}

float cov(Mem m, float px, float py) { return line_segment_coverage(m, px, py).raw(); }

void cross_sections() {
  // A horizontal line at y = 10.25 from x = 10 to 20: at column 15 the centres of rows 10, 9, 11 and 8
  // lie 0.25, 0.75, 1.25 and 1.75 from it, and the coverage is clamp(0.5 - (distance - w)) * fade with
  // w = max(h, 0.5) and fade = min(2h, 1), whatever the caps.
  Mem m = hosted::fresh_memory();
  struct {
    float h;
    float want[4];
  } cases[] = {
      {0.0f, {0.0f, 0.0f, 0.0f, 0.0f}},        // fade 0: nothing
      {0.25f, {0.375f, 0.125f, 0.0f, 0.0f}},   // drawn 1 pixel wide at half alpha
      {0.5f, {0.75f, 0.25f, 0.0f, 0.0f}},
      {0.75f, {1.0f, 0.5f, 0.0f, 0.0f}},
      {1.0f, {1.0f, 0.75f, 0.25f, 0.0f}},
      {1.75f, {1.0f, 1.0f, 1.0f, 0.5f}},
  };
  const float rows[4] = {10.5f, 9.5f, 11.5f, 8.5f};
  for (bool round : {false, true})
    for (auto& c : cases) {
      line(m, 10, 10.25f, 20, 10.25f, c.h, round);
      for (int k = 0; k < 4; k++) CHECK_BITS(cov(m, 15.5f, rows[k]), c.want[k]);
    }
}

void caps() {
  // The segment (10, 10.5) to (20, 10.5), half width 1.
  Mem m = hosted::fresh_memory();
  struct {
    float px;
    float butt, round;
  } cases[] = {
      {15.5f, 1, 1},     {19.5f, 1, 1},      // inside
      {20.0f, 0.5f, 1},  {20.5f, 0, 1},      // butt ends at B; a round cap of radius 1 goes on
      {21.0f, 0, 0.5f},  {21.5f, 0, 0},      // the round cap's edge and beyond
      {10.5f, 1, 1},     {10.0f, 0.5f, 1},   // the same at A
      {9.5f, 0, 1},      {9.0f, 0, 0.5f},    {8.5f, 0, 0},
  };
  for (auto& c : cases) {
    line(m, 10, 10.5f, 20, 10.5f, 1.0f, false);
    CHECK_BITS(cov(m, c.px, 10.5f), c.butt);
    line(m, 10, 10.5f, 20, 10.5f, 1.0f, true);
    CHECK_BITS(cov(m, c.px, 10.5f), c.round);
  }
  // The centre on the stroke's edge gets 0.5 with either cap.
  for (bool round : {false, true}) {
    line(m, 10, 10.5f, 20, 10.5f, 1.0f, round);
    CHECK_BITS(cov(m, 15.5f, 11.5f), 0.5f);
  }
  // Field 18 exactly 0.5 means butt caps; the next float above it round caps.
  line(m, 10, 10.5f, 20, 10.5f, 1.0f, false).set(18, 0.5f);
  CHECK_BITS(cov(m, 20.5f, 10.5f), 0.0f);
  line(m, 10, 10.5f, 20, 10.5f, 1.0f, false).set(18, 0.50000006f);
  CHECK_BITS(cov(m, 20.5f, 10.5f), 1.0f);
  // A butt line past the round cap's corner: its rectangle's corner (20, 11.5) is 0.5 * sqrt(2) from
  // (20.5, 12): coverage 0.5 - 0.70710677 is below 0.
  line(m, 10, 10.5f, 20, 10.5f, 1.0f, false);
  CHECK_BITS(cov(m, 20.5f, 12.0f), 0.0f);
}

void degenerate_segments() {
  Mem m = hosted::fresh_memory();
  // A = B = (5.5, 5.5), half width 1: a round dot of radius 1; butt caps draw nothing.
  struct {
    float px, py, want;
  } dot[] = {{5.5f, 5.5f, 1}, {6.5f, 5.5f, 0.5f}, {5.5f, 4.0f, 0.0f}, {7.5f, 5.5f, 0}, {5.5f, 6.0f, 1}};
  for (auto& c : dot) {
    line(m, 5.5f, 5.5f, 5.5f, 5.5f, 1.0f, true);
    CHECK_BITS(cov(m, c.px, c.py), c.want);
    line(m, 5.5f, 5.5f, 5.5f, 5.5f, 1.0f, false);
    CHECK_BITS(cov(m, c.px, c.py), 0.0f);
  }
  // Shorter than 9.99999975e-05: a dot around A, not the segment. With B 9.99999902e-05 to the right
  // of A (the float below the threshold) the point 1 right of A is 1 from the dot's centre: coverage
  // 0.5 exactly, where the segment would give more; a butt line draws nothing.
  const float below = 9.99999902e-05f, at = 9.99999975e-05f;
  CHECK_EQ(check::bits(at), 0x38D1B717u);
  CHECK_EQ(check::bits(below), 0x38D1B716u);
  line(m, 0, 5, below, 5, 1.0f, true);
  CHECK_BITS(cov(m, 1.0f, 5.0f), 0.5f);
  line(m, 0, 5, below, 5, 1.0f, false);
  CHECK_BITS(cov(m, 0.0f, 5.0f), 0.0f);
  // At the threshold it is a segment: the round line reaches a little further, and the butt line's
  // rectangle has A on its end (distance 0, coverage 0.5).
  line(m, 0, 5, at, 5, 1.0f, true);
  CHECK(cov(m, 1.0f, 5.0f) > 0.5f);
  line(m, 0, 5, at, 5, 1.0f, false);
  CHECK_BITS(cov(m, 0.0f, 5.0f), 0.5f);
}

// The distance model of the test: the pixel centre's distance to the segment (round caps) or the signed
// distance to the rectangle of half width w along it (butt caps), in double.
double model_coverage(double px, double py, double ax, double ay, double bx, double by, double h, bool round) {
  double w = h > 0.5 ? h : 0.5, fade = 2 * h < 1 ? 2 * h : 1;
  double dx = bx - ax, dy = by - ay, len = sqrt(dx * dx + dy * dy);
  double ux = dx / len, uy = dy / len, qx = px - ax, qy = py - ay;
  double t = qx * ux + qy * uy;
  double d;
  if (round) {
    double s = t < 0 ? 0 : t > len ? len : t;
    d = hypot(qx - ux * s, qy - uy * s) - w;
  } else {
    double along = fabs(t - len / 2) - len / 2, across = fabs(ux * qy - uy * qx) - w;
    double inside = along > across ? along : across;
    d = (inside < 0 ? inside : 0) + hypot(along > 0 ? along : 0, across > 0 ? across : 0);
  }
  double c = 0.5 - d;
  return (c < 0 ? 0 : c > 1 ? 1 : c) * fade;
}

void diagonal_against_the_model() {
  Mem m = hosted::fresh_memory();
  const float ax = 3.3f, ay = 4.1f, bx = 50.7f, by = 37.9f;
  double worst = 0;
  int partial = 0;
  for (float h : {0.3f, 1.5f, 4.25f})
    for (bool round : {false, true}) {
      line(m, ax, ay, bx, by, h, round);
      for (int j = -2; j < 46; j++)
        for (int i = -2; i < 60; i++) {
          float px = i + 0.5f, py = j + 0.5f;
          double want = model_coverage(px, py, ax, ay, bx, by, h, round);
          double got = cov(m, px, py);
          double e = fabs(got - want);
          if (e > worst) worst = e;
          if (got > 0 && got < (h < 0.5f ? 2 * h : 1.0f)) partial++;
        }
    }
  CHECK(worst < 5e-5);
  CHECK(partial > 300);  // the edges' pixels, not only full and empty ones
  if (worst >= 5e-5) fprintf(stderr, "    largest difference %g\n", worst);
}

void visited_pixels() {
  // A long horizontal line at y = 1 through a 20 x 3 frame whose record rect is (5, 0, 4, 2): only
  // columns 4 to 9 (the rect grown by 1) are visited, 18 pixels, by either path.
  for (bool fast : {false, true}) {
    LayerFixture f(20, 3);
    StagedRecord r = line(f.m, -100, 1.0f, 100, 1.0f, 1.0f, true);
    r.set(0, 5).set(1, 0).set(2, 4).set(3, 2);
    CHECK_EQ(decode_record_clip(f.m), 0);
    CHECK_EQ(fast ? draw_shape_record(f.m, 5) : draw_shape_record_per_pixel(f.m, 5), 0);
    CHECK_EQ(f.used(), 6 * 3);
    const uint8_t* fb = f.m.base + layout::framebuffer;
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 20; x++) {
        // Rows 0 and 1 lie 0.5 from the line: coverage 1. Row 2 is 1.5 away: 0.
        bool inside = x >= 4 && x < 10 && y < 2;
        CHECK_EQ(fb[4 * (20 * y + x) + 3], inside ? 255 : 0);
      }
  }
}

}  // namespace

int main() {
  cross_sections();
  caps();
  degenerate_segments();
  diagonal_against_the_model();
  visited_pixels();
  return check::summary();
}
