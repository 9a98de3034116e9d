// The row loops of rounded rectangles, vertical-gradient rectangles and triangles (interior runs,
// uniform runs, narrowed triangle columns, the column searches and the resolved targets) against the
// per-pixel path, over random records with fractional positions, radii of both signs, slants, per-side
// borders and clips of both families, in the framebuffer and in ordinary and additive planes.
#include "tests/unit/shape_compare.h"

namespace {

bool rect_or_triangle(ShapeRandom& rnd, Mem m, int64_t kind, int64_t w, int64_t h) {
  StagedRecord r = rnd.rect_record(m, kind, w, h);
  float x = ShapeRandom::get(r, 0), y = ShapeRandom::get(r, 1);
  float rw = ShapeRandom::get(r, 2), rh = ShapeRandom::get(r, 3);
  float half = (rw < rh ? rw : rh) * 0.5f;
  if (kind == 0 || kind == 4) {
    for (int c = 4; c < 8; c++) r.set(c, rnd.radius(half * 1.2f));
    rnd.color(r, 8);
    rnd.color(r, 12);
    if (rnd.below(3)) r.set(16, rnd.below(2) ? rnd.range(0.0f, 3.0f) : rnd.range(0.0f, half));
    float soft[] = {0.0f, 0.25f, 0.5f, rnd.range(0.0f, 4.0f)};
    r.set(18, soft[rnd.below(4)]);
    float scale[] = {0.0f, 0.5f, 1.0f, rnd.range(0.0f, 2.0f)};
    r.set(19, scale[rnd.below(4)]);
    if (kind == 4) {
      rnd.color(r, 20);
    } else {
      switch (rnd.below(4)) {
        case 0:  // a clip box of the visited pixels
          r.set(20, rnd.coord(-5.0f, rw * 0.5f)).set(21, rnd.coord(-5.0f, rh * 0.5f));
          r.set(22, -rnd.coord(rw * 0.4f, rw + 5.0f)).set(23, rnd.coord(rh * 0.4f, rh + 5.0f));
          break;
        case 1:  // a slant
          r.set(20, rnd.range(-1.0f, 1.0f)).set(22, 0.0f).set(23, -1.0f);
          break;
        case 2:  // per-side widths
          for (int s = 20; s < 24; s++) r.set(s, rnd.below(3) ? rnd.range(0.0f, 6.0f) : 0.0f);
          break;
        default:
          break;
      }
    }
  } else if (kind == 6) {
    for (int c : {4, 5, 6, 7, 20, 21}) {
      bool vertical = c == 5 || c == 7 || c == 21;
      r.set(c, vertical ? rnd.coord(y - 10.0f, y + rh + 10.0f) : rnd.coord(x - 10.0f, x + rw + 10.0f));
    }
    rnd.color(r, 8);
    r.set(16, float(rnd.below(8)));
  }
  return rnd.finish(r);
}

}  // namespace

int main() {
  for (int64_t kind : {0, 4, 6}) {
    int cases = kind == 4 ? 400 : 800;
    auto gen = [kind](ShapeRandom& rnd, Mem m, int64_t w, int64_t h) { return rect_or_triangle(rnd, m, kind, w, h); };
    CHECK_EQ(shape_compare::compare_paths(kind, cases, 0x5EED0000u + uint64_t(kind), gen), 0);
  }
  return check::summary();
}
