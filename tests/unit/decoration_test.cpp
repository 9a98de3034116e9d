// Border decorations against values worked out by hand from their formulas: the stretched dash
// pattern (the 100 x 50 example, an exact fit, a short path), positions along the rounded border
// (straight parts, arcs, quadrant and straight-part ties, negative radii), the decoration line's
// styles and their boundaries, solid dashes, thin lines, the box-filtered ends, the wave's distance
// against a brute-force distance in double, the pixel box cutting a wave, and a pattern so fine that
// its stretch breaks down (nothing drawn, on the framebuffer and in a layer).
#include <math.h>
#include <string.h>

#include <vector>

#include "shapes/decoration.h"
#include "shapes/decoration_pixel.h"
#include "shapes/shape_pixel.h"
#include "shapes/shape_record.h"
#include "tests/unit/layer_fixture.h"

namespace {

// A kind-10 record of rect (x, y, w, h), colours 1 and 2 opaque red and blue; the rest 0.
StagedRecord decoration(Mem m, float x, float y, float w, float h) {
  StagedRecord r(m);
  r.set(0, x).set(1, y).set(2, w).set(3, h).set(17, 10.0f);
  r.set(8, 1.0f).set(11, 1.0f).set(14, 1.0f).set(15, 1.0f);
  return r;
}

bool same_bits(F32 got, float want) {
  bool ok = got.bits() == check::bits(want);
  if (!ok) fprintf(stderr, "    got %.9g (0x%08x), want %.9g (0x%08x)\n", got.raw(), got.bits(), want, check::bits(want));
  return ok;
}

float clampf(float v) { return v <= 0.0f ? 0.0f : v >= 1.0f ? 1.0f : v; }

// The stretched pattern step by step in float32, from the stretch factor, period and dash: the
// coverage of arc position s with offset 0.
float pattern_model(float s, float period, float dash) {
  float hd = dash * 0.5f;
  float u = s - hd;
  float r = u - period * floorf(u / period + 0.5f);
  return clampf((hd - fabsf(r)) + 0.5f);
}

void worked_example() {
  // 100 x 50, square corners, stroke 2, dash 6, gap 4: 98 + 48 + 98 + 48 = 292, 29 periods, stretch
  // 292 / 290 = 1.0068965, period 10.068965, dash 6.041379.
  Mem m = hosted::fresh_memory();
  StagedRecord r = decoration(m, 0, 0, 100, 50);
  r.set(16, 2).set(20, 6).set(21, 4);
  volatile float total_in = 292.0f, periods = 290.0f;
  float scale = total_in / periods;
  CHECK_BITS(scale, 1.0068965f);
  CHECK_BITS(10.0f * scale, 10.068965f);
  CHECK_BITS(6.0f * scale, 6.041379f);

  RecordFields f;
  load_record_fields(m, f);
  BorderPath path;
  path.prepare(f);
  CHECK_BITS(path.total.raw(), 292.0f);
  CHECK_BITS(path.e_top.raw(), 98.0f);
  CHECK_BITS(path.e_right.raw(), 146.0f);
  CHECK_BITS(path.e_bottom.raw(), 244.0f);
  DashPattern dash;
  dash.prepare(f, path.total);
  CHECK_BITS(dash.period.raw(), 10.068965f);
  CHECK_BITS(dash.hd.raw(), 6.041379f * 0.5f);

  // Every eighth of a pixel along the path, through both paths.
  int wrong = 0;
  for (int k = -16; k <= 8 * 300; k++) {
    float s = float(k) / 8.0f;
    float want = pattern_model(s, 10.068965f, 6.041379f);
    if (dash_coverage(m, s, 292.0f).bits() != check::bits(want) && wrong++ < 3) fprintf(stderr, "    s = %g\n", s);
    if (dash.coverage(s).bits() != check::bits(want) && wrong++ < 3) fprintf(stderr, "    row s = %g\n", s);
  }
  CHECK_EQ(wrong, 0);
  // The last dash ends short of the path's end, so the 29th gap closes it: 28 * 10.068965 + 6.041379
  // = 287.97 (unstretched the dash would end at 286).
  CHECK(same_bits(dash_coverage(m, 286.5f, 292.0f), 1.0f));
  CHECK(same_bits(dash_coverage(m, 291.0f, 292.0f), 0.0f));
  // Points on the centre line of each edge map to these positions: x - 1 on top, 98 + y - 1 on the
  // right, 146 + 100 - 1 - x on the bottom, 244 + 50 - 1 - y on the left.
  struct {
    float x, y, s;
  } points[] = {{13.25f, 1.0f, 12.25f}, {99.0f, 20.5f, 117.5f}, {60.0f, 49.0f, 185.0f}, {1.0f, 33.0f, 260.0f}};
  for (auto p : points)
    CHECK(same_bits(rounded_border_dash_coverage(m, p.x, p.y, 100.0f, 50.0f, 2.0f), dash_coverage(m, p.s, 292.0f).raw()));
}

void exact_fit_and_short_paths() {
  Mem m = hosted::fresh_memory();
  // 24 x 14, stroke 2: the path is 22 + 12 + 22 + 12 = 68 = 4 * (10 + 7): scale 1, and a dash begins
  // where the top edge begins (s = 0 at x = 1): half coverage there, full half a pixel on, none half a
  // pixel before (the end of the left edge), half at the dash's end s = 10.
  StagedRecord r = decoration(m, 0, 0, 24, 14);
  r.set(16, 2).set(20, 10).set(21, 7);
  CHECK(same_bits(rounded_border_dash_coverage(m, 1.0f, 1.0f, 24.0f, 14.0f, 2.0f), 0.5f));
  CHECK(same_bits(rounded_border_dash_coverage(m, 1.5f, 1.0f, 24.0f, 14.0f, 2.0f), 1.0f));
  CHECK(same_bits(dash_coverage(m, 67.5f, 68.0f), 0.0f));
  CHECK(same_bits(rounded_border_dash_coverage(m, 11.0f, 1.0f, 24.0f, 14.0f, 2.0f), 0.5f));
  CHECK(same_bits(rounded_border_dash_coverage(m, 11.5f, 1.0f, 24.0f, 14.0f, 2.0f), 0.0f));
  CHECK(same_bits(dash_coverage(m, 17.0f + 5.0f, 68.0f), 1.0f));  // the second dash's centre

  // 20 x 12, stroke 2: 56 long, dash and gap 100 each: 56 / 200 < 0.5 gives one period of 56 (scale
  // 0.28), a dash over [0, 28] and a gap over [28, 56].
  StagedRecord s = decoration(m, 0, 0, 20, 12);
  s.set(16, 2).set(20, 100).set(21, 100);
  CHECK(same_bits(dash_coverage(m, 14.0f, 56.0f), 1.0f));
  CHECK(same_bits(dash_coverage(m, 0.0f, 56.0f), 0.5f));
  CHECK(same_bits(dash_coverage(m, 28.0f, 56.0f), 0.5f));
  CHECK(same_bits(dash_coverage(m, 42.0f, 56.0f), 0.0f));
  // A path of length 0 (a stroke as wide as the rect) counts as 0.001 long: dash 1, gap 1, scale
  // 0.0005, period 0.001; s = 0 lies on the start of a dash.
  s.set(20, 1).set(21, 1);
  CHECK(same_bits(dash_coverage(m, 0.0f, 0.0f), 0.5f));
}

// Probes the arc position of a point: with dash + gap equal to the path's length (scale 1, one
// period) and offset -s, a dash begins at s, so the coverage is exactly 0.5 when the point's position
// is s and differs from it when the position is off by an ulp or more.
struct PositionProbe {
  Mem m;
  float w, h, stroke;
  StagedRecord r;
  PositionProbe(Mem mem, float w_, float h_, float stroke_, float tl, float tr, float br, float bl)
      : m(mem), w(w_), h(h_), stroke(stroke_), r(decoration(mem, 0, 0, w_, h_)) {
    r.set(16, stroke).set(4, tl).set(5, tr).set(6, br).set(7, bl);
    RecordFields f;
    load_record_fields(m, f);
    path.prepare(f);
    r.set(20, 0.5f).set(21, path.total.raw() - 0.5f);
  }
  BorderPath path;
  bool at(float x, float y, float s) {
    r.set(22, -s);
    F32 c = rounded_border_dash_coverage(m, x, y, w, h, stroke);
    if (c.bits() != check::bits(0.5f)) fprintf(stderr, "    (%g, %g): coverage %.9g, not at s = %.9g\n", x, y, c.raw(), s);
    return c.bits() == check::bits(0.5f);
  }
};

void positions_on_the_border() {
  Mem m = hosted::fresh_memory();
  // 40 x 30, radii 8, stroke 2: centre-line radii 7, straight parts 24, 14, 24, 14; arc length
  // 7 * 1.57079637; arc centres (8, 8), (32, 8), (32, 22), (8, 22).
  PositionProbe p(m, 40, 30, 2, 8, 8, 8, 8);
  volatile float seven = 7.0f;
  float arc = seven * 1.57079637f;
  float e_tr = 24.0f + arc, e_right = e_tr + 14.0f, e_br = e_right + arc, e_bottom = e_br + 24.0f;
  float e_bl = e_bottom + arc, e_left = e_bl + 14.0f;
  CHECK_BITS(p.path.total.raw(), e_left + arc);
  float a43 = 0.927295208f;  // atan2_nonneg(4, 3)
  CHECK(p.at(20.0f, 1.0f, 12.0f));                          // top edge (x = w / 2 counts as the left half)
  CHECK(p.at(32.0f + 4.0f, 8.0f - 3.0f, 24.0f + a43 * seven));  // top-right arc, from the top edge
  CHECK(p.at(39.0f, 15.0f, (e_tr + 15.0f) - 8.0f));           // right edge (y = h / 2: the top half)
  CHECK(p.at(32.0f + 3.0f, 22.0f + 4.0f, e_right + a43 * seven));
  CHECK(p.at(10.0f, 29.0f, ((e_br + 40.0f) - 8.0f) - 10.0f));  // bottom edge
  CHECK(p.at(8.0f - 4.0f, 22.0f + 3.0f, e_bottom + a43 * seven));
  CHECK(p.at(1.0f, 20.0f, ((e_bl + 30.0f) - 8.0f) - 20.0f));  // left edge
  CHECK(p.at(8.0f - 3.0f, 8.0f - 4.0f, e_left + a43 * seven));
  // A point on an arc's end ray lies on the straight part (dx or dy is 0, the tests are strict).
  CHECK(p.at(32.0f, 3.0f, 32.0f - 8.0f));
  // The row loops' path gives the same positions.
  BorderPathRow row = p.path.row(26.0f);
  CHECK_BITS((p.path.position<true, true>(row, 35.0f).raw()), e_right + a43 * seven);
  row = p.path.row(25.0f);
  CHECK_BITS((p.path.position<false, true>(row, 4.0f).raw()), e_bottom + a43 * seven);

  // Negative radii shape the path by their magnitude: the same positions as above.
  PositionProbe n(m, 40, 30, 2, -8, -8, -8, -8);
  CHECK_BITS(n.path.total.raw(), p.path.total.raw());
  CHECK(n.at(32.0f + 4.0f, 8.0f - 3.0f, 24.0f + a43 * seven));
  CHECK(n.at(8.0f - 4.0f, 22.0f + 3.0f, e_bottom + a43 * seven));

  // A radius above the smaller half size is limited to it: 40 on a 40 x 30 rect acts as 15, so the
  // centre-line radius is 14, the top edge 40 - 2 - 28 = 10 long and the right one 0.
  PositionProbe big(m, 40, 30, 2, 40, 40, 40, 40);
  CHECK(big.at(20.0f, 1.0f, 20.0f - 15.0f));
  volatile float fourteen = 14.0f;
  CHECK_BITS(big.path.e_tr.raw(), 10.0f + fourteen * 1.57079637f);

  // Straight-part ties take the top or bottom edge: square corners, stroke 2, 40 x 30.
  PositionProbe sq(m, 40, 30, 2, 0, 0, 0, 0);
  float s_top5 = 5.0f - 1.0f;
  CHECK(sq.at(5.0f, 5.0f, s_top5));                                  // top-left, x == y
  CHECK(sq.at(5.0f, 5.25f, (((38.0f + 28.0f) + 38.0f + 30.0f) - 1.0f) - 5.25f));  // just below: left edge
  CHECK(sq.at(35.0f, 5.0f, 35.0f - 1.0f));                           // top-right, w - x == y
  CHECK(sq.at(35.0f, 25.0f, ((66.0f + 40.0f) - 1.0f) - 35.0f));      // bottom-right, w - x == h - y
  CHECK(sq.at(5.0f, 25.0f, ((66.0f + 40.0f) - 1.0f) - 5.0f));        // bottom-left, x == h - y
  // The corner square beyond a radius-0 arc centre takes the arc's start (its length is 0).
  CHECK(sq.at(0.5f, 0.5f, 38.0f + 28.0f + 38.0f + 28.0f));

  // Quadrant ties: x == w / 2 is the left half, y == h / 2 the top half, where the nearer straight
  // part differs between the halves: on a 20 x 40 rect (10, 15) takes the left edge, not the right;
  // on a 40 x 20 rect (15, 10) the top edge, not the bottom.
  PositionProbe tall(m, 20, 40, 2, 0, 0, 0, 0);
  float e_bl_tall = (18.0f + 38.0f) + 18.0f;
  CHECK(tall.at(10.0f, 15.0f, ((e_bl_tall + 40.0f) - 1.0f) - 15.0f));
  PositionProbe wide(m, 40, 20, 2, 0, 0, 0, 0);
  CHECK(wide.at(15.0f, 10.0f, 15.0f - 1.0f));
}

void decoration_line_styles() {
  struct {
    float selector;
    DecorationStyle style;
  } styles[] = {{-3.0f, dashed_border}, {0.5f, dashed_border}, {0.50000006f, dotted_line}, {0.6f, dotted_line},
                {1.4999999f, dotted_line}, {1.5f, dashed_line}, {2.4999998f, dashed_line}, {2.5f, wavy_line},
                {1e6f, wavy_line}};
  for (auto c : styles) CHECK_EQ(decoration_style(F32(c.selector)), c.style);

  Mem m = hosted::fresh_memory();
  // A 40 x 10 line, thickness 2 (radius 1), period 8, field 21 = 4 (dash length or amplitude); the
  // axis at y = 5.
  StagedRecord r = decoration(m, 0, 0, 40, 10);
  r.set(16, 2).set(20, 8).set(21, 4);
  struct {
    float style, x, y, want;
  } cases[] = {
      // Dotted (0.5 < field 23 < 1.5): discs of radius 1 centred at x = 4, 12, ...
      {0.50000006f, 4.0f, 5.0f, 1.0f},
      {0.6f, 4.0f, 5.0f, 1.0f},
      {0.6f, 5.25f, 5.0f, 0.25f},  // 1.25 from the centre: 0.5 - (1.25 - 1)
      {0.6f, 6.0f, 5.0f, 0.0f},
      {0.6f, 0.5f, 5.0f, 0.0f},
      {1.4999999f, 12.0f, 5.75f, 0.75f},  // 0.75 from the centre: 0.5 - (0.75 - 1)
      // Dashed (1.5 <= field 23 < 2.5): dashes over [0, 4], [8, 12], ..., box-filtered.
      {1.5f, 2.0f, 5.0f, 1.0f},
      {1.5f, 4.0f, 5.0f, 0.5f},
      {1.5f, 6.0f, 5.0f, 0.0f},
      {2.0f, 8.0f, 5.0f, 0.5f},
      {2.4999998f, 2.0f, 6.0f, 0.5f},  // the band [4, 6] covers half of [5.5, 6.5]
      {2.0f, 2.0f, 7.0f, 0.0f},
      // Wavy (field 23 >= 2.5): y = 4 sin(2 pi x / 8) from the axis; the crest at x = 2 lies on it.
      {2.5f, 2.0f, 9.0f, 1.0f},
      {3.0f, 6.0f, 1.0f, 1.0f},  // the trough
      {2.5f, 2.0f, 5.0f, 0.0f},  // 4 below the crest, 2 from the curve's zero at x = 0
  };
  for (auto c : cases) {
    r.set(23, c.style);
    F32 got = decoration_line_coverage(m, c.x, c.y);
    if (got.bits() != check::bits(c.want))
      fprintf(stderr, "    style %.9g at (%g, %g): %.9g, want %g\n", c.style, c.x, c.y, got.raw(), c.want);
    CHECK_BITS(got.raw(), c.want);
  }

  // A dashed line whose dash is at least the period is solid: cx * cy, also in the gaps.
  r.set(23, 2.0f);
  r.set(21, 8);
  CHECK(same_bits(decoration_line_coverage(m, 6.0f, 5.0f), 1.0f));
  r.set(21, 100);
  CHECK(same_bits(decoration_line_coverage(m, 6.0f, 5.5f), 1.0f));
  // Field 20 below 1: the period is 1 for every style. Dash 0.5 in period 1: the pixel around
  // x = 0.25 holds the dash [0, 0.5] whole (0.5); around x = 0.75 the box filter takes only the nearest
  // dash, [1, 1.5], and covers a quarter.
  r.set(20, 0.25f).set(21, 0.5f);
  CHECK(same_bits(decoration_line_coverage(m, 10.25f, 5.0f), 0.5f));
  CHECK(same_bits(decoration_line_coverage(m, 10.75f, 5.0f), 0.25f));
  r.set(23, 1.0f);  // dotted with period 1: a disc centred at x = 10.5
  CHECK(same_bits(decoration_line_coverage(m, 10.5f, 5.0f), 1.0f));

  // The ends are box-filtered: half coverage at x = 0 and x = field 2, none half a pixel beyond.
  r.set(20, 8).set(21, 100).set(23, 2.0f);
  CHECK(same_bits(decoration_line_coverage(m, 0.0f, 5.0f), 0.5f));
  CHECK(same_bits(decoration_line_coverage(m, 40.0f, 5.0f), 0.5f));
  CHECK(same_bits(decoration_line_coverage(m, 40.5f, 5.0f), 0.0f));
  CHECK(same_bits(decoration_line_coverage(m, -0.5f, 5.0f), 0.0f));
  r.set(23, 1.0f).set(22, 4.0f);  // dotted, shifted by 4: discs at xs = 4, 12, ..., that is at x = 0, 8, ..., 40
  CHECK(same_bits(decoration_line_coverage(m, 40.0f, 5.0f), 0.5f));
  CHECK(same_bits(decoration_line_coverage(m, 0.0f, 5.0f), 0.5f));
  r.set(22, 0.0f);

  // Thickness 0 (or below) draws nothing.
  r.set(16, 0.0f);
  CHECK(same_bits(decoration_line_coverage(m, 4.0f, 5.0f), 0.0f));

  // Lines thinner than a pixel: dotted and wavy with radius 0.5 and opacity 0.4, dashed with the
  // band's exact vertical overlap.
  r.set(16, 0.4f).set(20, 8).set(21, 4);
  r.set(23, 1.0f);
  CHECK(same_bits(decoration_line_coverage(m, 4.0f, 5.0f), 0.4f));
  r.set(23, 3.0f);
  CHECK(same_bits(decoration_line_coverage(m, 2.0f, 9.0f), 0.4f));
  r.set(23, 2.0f);
  CHECK(same_bits(decoration_line_coverage(m, 2.0f, 5.0f), 0.4f));
  CHECK(same_bits(decoration_line_coverage(m, 2.0f, 5.25f), 0.4f));
  CHECK(same_bits(decoration_line_coverage(m, 2.0f, 5.625f), 0.2f - 0.125f));
}

// The distance from (x, y) to y = a sin(2 pi x / p), by dense sampling refined by ternary search, in
// double.
double brute_wave_distance(double x, double y, double p, double a) {
  const double two_pi = 6.283185307179586;
  auto d2 = [&](double t) {
    double dy = a * sin(two_pi * t / p) - y;
    return (t - x) * (t - x) + dy * dy;
  };
  double best_t = x, best = d2(x);
  for (int k = -1000; k <= 1000; k++) {
    double t = x + p * k / 500.0;
    if (d2(t) < best) best = d2(t), best_t = t;
  }
  double lo = best_t - p / 500.0, hi = best_t + p / 500.0;
  for (int i = 0; i < 100; i++) {
    double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
    if (d2(m1) < d2(m2)) hi = m2; else lo = m1;
  }
  return sqrt(d2(0.5 * (lo + hi)));
}

void wave_distance() {
  // Points around the crest (x = P / 4, y = A), the trough (x = 3P / 4, y = -A) and the axis (x = 0
  // and P / 2, y = 0), over several periods. The two Newton steps from the best of four starting points
  // find the nearest point of a gentle wave (slope at most 0.5) to a thousandth of a pixel within a
  // pixel of the curve; for steep waves they may stop short, but the result is always the distance to
  // a point of the curve, never below the true distance.
  struct {
    float p, a;
    bool gentle;
  } waves[] = {{8, 0.5f, true}, {16, 1, true}, {40, 3, true}, {6, 0.25f, true},
               {8, 2, false}, {4, 3, false}, {16, 6, false}};
  int wrong = 0, near = 0;
  for (auto w : waves) {
    for (int period = -2; period <= 2; period++) {
      float x0 = w.p * float(period);
      struct {
        float x, y;
      } at[] = {{w.p / 4, w.a}, {3 * w.p / 4, -w.a}, {0, 0}, {w.p / 2, 0}};
      for (auto c : at) {
        for (float dx : {-0.75f, -0.25f, 0.0f, 0.3f, 0.6f})
          for (float dy : {-1.5f, -0.5f, 0.0f, 0.4f, 1.25f}) {
            float x = x0 + c.x + dx, y = c.y + dy;
            double want = brute_wave_distance(x, y, w.p, w.a);
            double got = sine_wave_distance(F32(x), F32(y), F32(w.p), F32(w.a)).raw();
            bool close = w.gentle && want <= 1.0;
            near += close;
            if ((got < want - 1e-5 || (close && got > want + 1e-3)) && wrong++ < 5)
              fprintf(stderr, "    P %g A %g (%g, %g): %.7g, brute force %.7g\n", w.p, w.a, x, y, got, want);
          }
      }
    }
  }
  CHECK_EQ(wrong, 0);
  CHECK(near > 200);
  // On the curve: the crest, the trough and the zeros, also of steep waves.
  for (auto w : waves) {
    CHECK(same_bits(sine_wave_distance(F32(w.p / 4), F32(w.a), F32(w.p), F32(w.a)), 0.0f));
    CHECK(same_bits(sine_wave_distance(F32(3 * w.p / 4 + w.p), F32(-w.a), F32(w.p), F32(w.a)), 0.0f));
    CHECK(same_bits(sine_wave_distance(F32(w.p / 2), 0.0f, F32(w.p), F32(w.a)), 0.0f));
    CHECK(same_bits(sine_wave_distance(F32(-w.p), 0.0f, F32(w.p), F32(w.a)), 0.0f));
  }
  CHECK(same_bits(sine_wave_distance(3.0f, 0.5f, 8.0f, 0.0f), 0.5f));  // a flat wave: the distance to the axis
}

uint8_t* fb(Mem m) { return m.base + layout::framebuffer; }

// Draws the staged record with both paths over the same framebuffer bytes; they must agree. Leaves
// the row loops' result.
void draw_both(Mem m, int64_t w, int64_t h) {
  CHECK_EQ(decode_record_clip(m), 0);
  std::vector<uint8_t> before(fb(m), fb(m) + 4 * w * h);
  CHECK_EQ(draw_shape_record_per_pixel(m, 10), 0);
  std::vector<uint8_t> plain(fb(m), fb(m) + 4 * w * h);
  memcpy(fb(m), before.data(), before.size());
  CHECK_EQ(draw_shape_record(m, 10), 0);
  CHECK(memcmp(fb(m), plain.data(), plain.size()) == 0);
}

void fill_frame(Mem m, int64_t n, uint32_t v) {
  for (int64_t i = 0; i < n; i++) memcpy(fb(m) + 4 * i, &v, 4);
}

bool frame_is(Mem m, int64_t n, uint32_t v) {
  for (int64_t i = 0; i < n; i++)
    if (memcmp(fb(m) + 4 * i, &v, 4) != 0) return false;
  return true;
}

void border_in_the_frame() {
  // Field 23 = 0.5 draws the border (the top edge's row, not the middle row); 0.50000006 the line
  // (the middle row, not the top one). 30 x 11 at (2, 2), stroke or thickness 2, dash 2 and gap 1
  // (discs 2 apart for the line).
  const uint32_t grey = 0xFF808080u;
  for (float style : {0.5f, 0.50000006f}) {
    Mem m = LayerFixture(34, 15).m;
    fill_frame(m, 34 * 15, grey);
    StagedRecord r = decoration(m, 2, 2, 30, 11);
    r.set(16, 2).set(20, 2).set(21, 1).set(23, style);
    draw_both(m, 34, 15);
    uint32_t top, middle;
    memcpy(&top, fb(m) + 4 * (2 * 34 + 16), 4);
    memcpy(&middle, fb(m) + 4 * (7 * 34 + 16), 4);
    CHECK_EQ(top != grey, style == 0.5f);
    CHECK_EQ(middle != grey, style != 0.5f);
  }
  // Stroke 0: the ring is 0 everywhere and nothing is drawn.
  Mem m = LayerFixture(34, 15).m;
  fill_frame(m, 34 * 15, grey);
  StagedRecord r = decoration(m, 2, 2, 30, 11);
  r.set(16, 0).set(20, 3).set(21, 1).set(4, 4);
  draw_both(m, 34, 15);
  CHECK(frame_is(m, 34 * 15, grey));
}

// Draws the staged record into the open layer by the row loops (path 0) or pixel by pixel (path 1).
int64_t draw_by(Mem m, int path) {
  CHECK_EQ(decode_record_clip(m), 0);
  return path == 0 ? draw_shape_record(m, 10) : draw_shape_record_per_pixel(m, 10);
}

void ring_and_ramp() {
  // In a plane (float samples): 20 x 10 at (0, 0), stroke 2, softness 0 (ramp width 1), dash 100,
  // gap 1 (one dash over nearly the whole path). The pixel centred at (12.5, 0.5): d = -0.5,
  // ring = clamp(1) - clamp(0.5 - 1.5) = 1; dash 1 (s = 8.5 lies in the dash); t = 0.5 / 10 = 0.05:
  // (lerp(1, 0, 0.05), 0, lerp(0, 1, 0.05), 1) = (0.95, 0, 0.05, 1) over the transparent plane. At
  // (12.5, 1.5) d = -1.5: ring = 1 - clamp(0.5 - 0.5) = 1, t = 0.15. At (12.5, 2.5) the ring is 0.
  // Radius -4 at the top-left corner: the ring follows the smooth corner's distance.
  for (int path = 0; path < 2; path++) {
    LayerFixture fx(24, 12);
    fx.layer(0.5f).clip_rect(0, 0, 24, 12);
    CHECK_EQ(fx.open(0), 0);
    decoration(fx.m, 0, 0, 20, 10).set(16, 2).set(20, 100).set(21, 1).set(4, -4.0f);
    CHECK_EQ(draw_by(fx.m, path), 0);
    const float* p = fx.plane_pixel(1, 12, 0);
    volatile float t0 = 0.5f, t1 = 1.5f, h = 10.0f;
    float ta = t0 / h, tb = t1 / h;
    CHECK_BITS(p[0], 1.0f * (1.0f - ta));
    CHECK_BITS(p[2], 1.0f * ta);
    CHECK_BITS(p[3], 1.0f);
    p = fx.plane_pixel(1, 12, 1);
    CHECK_BITS(p[0], 1.0f * (1.0f - tb));
    CHECK_BITS(p[3], 1.0f);
    CHECK_BITS(fx.plane_pixel(1, 12, 2)[3], 0.0f);
    // The corner pixel (1, 1): centre (-8.5, -3.5) from the rect centre, inside the smooth corner of
    // size 4, whose distance differs from a circular corner's there.
    F32 d = rounded_box_distance(-8.5f, -3.5f, 10.0f, 5.0f, -4.0f, 0.0f, 0.0f, 0.0f);
    F32 ring = clamp_unit(0.5f - d) - clamp_unit(0.5f - (d + 2.0f));
    F32 circular = rounded_box_distance(-8.5f, -3.5f, 10.0f, 5.0f, 4.0f, 0.0f, 0.0f, 0.0f);
    CHECK(d.bits() != circular.bits());
    // The dash path takes the corner as a circular arc of radius 4 - 1 = 3 around (4, 4): (1.5, 1.5)
    // lies on it, at e_left + atan2(1, 1) * 3, inside the one long dash.
    F32 dash = rounded_border_dash_coverage(fx.m, 1.5f, 1.5f, 20.0f, 10.0f, 2.0f);
    CHECK(same_bits(dash, 1.0f));
    F32 t = 1.5f / 10.0f;
    CHECK_BITS(fx.plane_pixel(1, 1, 1)[3], ((lerp_f32(1.0f, 1.0f, t) * (ring * dash)) * 1.0f).raw());

    // A rect lower than a pixel divides y by 1: on a 20 x 0.5 rect with stroke 0.25 the pixel centred
    // at (12.5, 0.5) lies on the bottom edge (d = 0, ring 0.5 - 0.25), in the dash, at t = 0.5 (not
    // 1): (0.5, 0, 0.5, 1) * 0.25.
    LayerFixture lo(24, 4);
    lo.layer(0.5f).clip_rect(0, 0, 24, 4);
    CHECK_EQ(lo.open(0), 0);
    decoration(lo.m, 0, 0, 20, 0.5f).set(16, 0.25f).set(20, 100).set(21, 1);
    CHECK_EQ(draw_by(lo.m, path), 0);
    p = lo.plane_pixel(1, 12, 0);
    CHECK_BITS(p[0], 0.125f);
    CHECK_BITS(p[2], 0.125f);
    CHECK_BITS(p[3], 0.25f);
  }
}

void wave_cut_by_the_pixel_box() {
  // A 60 x 4 wave at (2, 10): the pixel box is rows 9..14 (1 pixel around the rect); amplitude 10,
  // period 24, thickness 2. The wave leaves the box on both sides: its crest at x = 2 + 6 lies 10
  // below the axis y = 12, where the line's coverage is 1, but row 22 stays untouched; inside the box
  // the pixels where it crosses are drawn; rows 8 and 15 stay untouched.
  const uint32_t grey = 0xFF808080u;
  Mem m = LayerFixture(64, 30).m;
  fill_frame(m, 64 * 30, grey);
  StagedRecord r = decoration(m, 2, 10, 60, 4);
  r.set(16, 2).set(20, 24).set(21, 10).set(23, 3);
  CHECK(same_bits(decoration_line_coverage(m, 6.0f, 12.0f), 1.0f));  // the crest, outside the box
  draw_both(m, 64, 30);
  auto pixel = [&](int x, int y) {
    uint32_t v;
    memcpy(&v, fb(m) + 4 * (y * 64 + x), 4);
    return v;
  };
  int drawn = 0;
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 64; x++) {
      bool in_box = y >= 9 && y < 15;
      if (!in_box) CHECK_EQ(pixel(x, y), grey);
      if (in_box && pixel(x, y) != grey) drawn++;
    }
  CHECK(drawn > 0);
  // The zero crossing at x = 2 + 12 (axis, row 11.5 .. 12.5) is drawn.
  CHECK(pixel(14, 11) != grey);
}

void tiny_dash_draws_nothing() {
  // Dash and gap 1e-38 on a 20 x 12 rect: total / p overflows, the stretch factor is 0 and the
  // pattern's coverage is not a number; it counts as 0, so no pixel changes: not on an opaque frame,
  // and no NaN in a layer's plane.
  Mem m = LayerFixture(24, 16).m;
  StagedRecord r = decoration(m, 2, 2, 20, 12);
  r.set(16, 2).set(18, 1).set(20, 1e-38f).set(21, 1e-38f).set(4, 3);
  for (float s : {0.0f, 1.0f, 10.5f, 55.0f}) CHECK(same_bits(dash_coverage(m, s, 56.0f), 0.0f));
  const uint32_t teal = 0xFF806020u;
  fill_frame(m, 24 * 16, teal);
  draw_both(m, 24, 16);
  CHECK(frame_is(m, 24 * 16, teal));

  LayerFixture fx(24, 16);
  fx.layer(0.5f).clip_rect(0, 0, 24, 16);
  CHECK_EQ(fx.open(0), 0);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 24; x++) fx.set_plane_pixel(1, x, y, 0.25f, 0.5f, 0.125f, 0.5f);
  StagedRecord l = decoration(fx.m, 2, 2, 20, 12);
  l.set(16, 2).set(18, 1).set(20, 1e-38f).set(21, 1e-38f);
  for (int path = 0; path < 2; path++) {
    CHECK_EQ(draw_by(fx.m, path), 0);
    int changed = 0;
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 24; x++) {
        const float* p = fx.plane_pixel(1, x, y);
        if (p[0] != 0.25f || p[1] != 0.5f || p[2] != 0.125f || p[3] != 0.5f) changed++;
      }
    CHECK_EQ(changed, 0);
  }
}

}  // namespace

int main() {
  worked_example();
  exact_fit_and_short_paths();
  positions_on_the_border();
  decoration_line_styles();
  wave_distance();
  border_in_the_frame();
  ring_and_ramp();
  wave_cut_by_the_pixel_box();
  tiny_dash_draws_nothing();
  return check::summary();
}
