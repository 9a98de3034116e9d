// The row loops of gradients and lines against the per-pixel path, over random records: linear
// gradients with and without x rate or slant, radial ones (tiny radii too), extending and marked stops,
// equal and reversed ones, radii of both signs and every softness; lines of every half width and both
// caps, degenerate, axis-aligned, and far-reaching ones; with clips of both families, in the framebuffer
// and in ordinary and additive planes.
#include "tests/unit/shape_compare.h"

namespace {

// A stop: extending, marked (2 more), or one of the edge values.
float stop(ShapeRandom& rnd) {
  switch (rnd.below(8)) {
    case 0: return 0.0f;
    case 1: return 1.0f;
    case 2: return 1.5f;
    case 3: return 2.0f + rnd.range(-0.5f, 1.5f);  // marked
    case 4: return rnd.coord(0.0f, 1.0f);           // on a quarter now and then
    default: return rnd.range(-0.5f, 1.4f);
  }
}

bool gradient(ShapeRandom& rnd, Mem m, int64_t w, int64_t h) {
  StagedRecord r = rnd.rect_record(m, 11, w, h);
  float rw = ShapeRandom::get(r, 2), rh = ShapeRandom::get(r, 3);
  float half = (rw < rh ? rw : rh) * 0.5f;
  for (int c = 4; c < 8; c++) r.set(c, rnd.radius(half * 1.2f));
  rnd.color(r, 8);
  rnd.color(r, 12);
  float s0 = stop(rnd), s1 = stop(rnd);
  switch (rnd.below(6)) {
    case 0: s1 = s0; break;                       // a hard step
    case 1: s1 = s0 + 1e-6f * rnd.unit(); break;  // within the tolerance
    default: break;
  }
  r.set(16, s0).set(19, s1);
  float soft[] = {0.0f, 0.25f, 0.5f, rnd.range(0.0f, 4.0f)};
  r.set(18, soft[rnd.below(4)]);
  if (rnd.below(4) == 0) {
    // On a grid: a rect on whole pixels, rates of 1/32 or 1/64 and stops on 1/128, so that t meets the
    // stops exactly at some pixel centres.
    r.set(0, float(int(ShapeRandom::get(r, 0)))).set(1, float(int(ShapeRandom::get(r, 1))));
    r.set(2, float(int(rw) + 1)).set(3, float(int(rh) + 1));
    const float rates[] = {0.0f, 1.0f / 32, -1.0f / 32, 1.0f / 64, -1.0f / 64};
    r.set(20, rates[rnd.below(5)]).set(21, rates[rnd.below(5)]).set(22, 0.0f).set(23, 0.0f);
    r.set(16, float(rnd.below(2) * 2) + float(rnd.below(129)) / 128.0f);
    r.set(19, float(rnd.below(2) * 2) + float(rnd.below(129)) / 128.0f);
    return rnd.finish(r);
  }
  if (rnd.below(2)) {  // linear
    float ax = rnd.below(4) == 0 ? 0.0f : rnd.range(-2.0f, 2.0f) / rw;
    float ay = rnd.below(4) == 0 ? 0.0f : rnd.range(-2.0f, 2.0f) / rh;
    if (rnd.below(8) == 0) ax = -0.0f;
    r.set(20, ax).set(21, ay).set(22, 0.0f);
    r.set(23, rnd.below(2) ? 0.0f : rnd.range(-1.5f, 1.5f));
  } else {  // radial
    r.set(20, rnd.coord(-rw * 0.2f, rw * 1.2f)).set(21, rnd.coord(-rh * 0.2f, rh * 1.2f));
    r.set(22, rnd.range(0.5f, rw)).set(23, rnd.range(0.5f, rh));
    if (rnd.below(16) == 0) r.set(22, 1e-30f);  // t reaches infinity
  }
  return rnd.finish(r);
}

bool line(ShapeRandom& rnd, Mem m, int64_t w, int64_t h) {
  StagedRecord r = rnd.rect_record(m, 5, w, h);
  float x = ShapeRandom::get(r, 0), y = ShapeRandom::get(r, 1);
  float rw = ShapeRandom::get(r, 2), rh = ShapeRandom::get(r, 3);
  // Endpoints about the part of the rect inside the frame, mostly on opposite sides of its middle,
  // where the clip (around the rect) most often lets pixels through.
  float x0 = x - 10.0f > 0.0f ? x - 10.0f : 0.0f, x1 = x + rw + 10.0f < float(w) ? x + rw + 10.0f : float(w);
  float y0 = y - 10.0f > 0.0f ? y - 10.0f : 0.0f, y1 = y + rh + 10.0f < float(h) ? y + rh + 10.0f : float(h);
  float ax = rnd.coord(x0, x1), ay = rnd.coord(y0, y1);
  float bx = rnd.coord(x0, x1), by = rnd.coord(y0, y1);
  if (rnd.below(4)) {
    bx = (x0 + x1) - ax + rnd.range(-4.0f, 4.0f);
    by = (y0 + y1) - ay + rnd.range(-4.0f, 4.0f);
  }
  switch (rnd.below(16)) {
    case 0: bx = ax, by = ay; break;                              // zero length
    case 1: bx = ax + rnd.range(0.0f, 1.2e-4f), by = ay; break;  // about the shortest length
    case 2: case 3: by = ay; break;                               // horizontal
    case 4: case 5: bx = ax; break;                               // vertical
    case 6: {                                                     // reaching far beyond the frame
      float k = rnd.below(2) ? 100.0f : 2000.0f;
      bx = ax + (bx - ax) * k, by = ay + (by - ay) * k;
      ax = ax - (bx - ax) * rnd.unit(), ay = ay - (by - ay) * rnd.unit();
      break;
    }
    default: break;
  }
  r.set(4, ax).set(5, ay).set(6, bx).set(7, by);
  rnd.color(r, 8);
  float widths[] = {rnd.below(2) ? 0.0f : -0.0f, 0.25f, 0.5f, rnd.range(0.0f, 1.0f), rnd.range(0.0f, 8.0f),
                    rnd.range(0.0f, 3.0f), rnd.range(0.0f, 3.0f), rnd.range(0.0f, 8.0f)};
  float hw = widths[rnd.below(8)];
  r.set(16, hw);
  if (rnd.below(4)) {
    // The rect bounds the drawing (the segment grown by its half width and a little), as a stream
    // would give it; otherwise it is the random rect, which cuts the segment.
    float pad = hw + rnd.range(-1.0f, 2.0f);
    float lx = ax < bx ? ax : bx, ly = ay < by ? ay : by;
    float gx = ax < bx ? bx : ax, gy = ay < by ? by : ay;
    r.set(0, lx - pad).set(1, ly - pad);
    r.set(2, (gx - lx) + 2.0f * pad).set(3, (gy - ly) + 2.0f * pad);
  }
  float caps[] = {0.0f, 0.5f, 0.50000006f, 1.0f};
  r.set(18, caps[rnd.below(4)]);
  return rnd.finish(r);
}

}  // namespace

int main() {
  CHECK_EQ(shape_compare::compare_paths(11, 800, 0x5EED0011u, gradient), 0);
  CHECK_EQ(shape_compare::compare_paths(5, 800, 0x5EED0005u, line), 0);
  return check::summary();
}
