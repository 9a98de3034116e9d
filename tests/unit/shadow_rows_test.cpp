// The row loops of box shadows and inset shadows (the pieces of known terms, the interior runs, the
// cut-out's zero columns, the corner sides) against the per-pixel path, over random records: sigmas
// from none to wider than the box, radii of both signs beyond the half sizes, cut-outs with circular
// and continuous-curvature corners, clip boxes, inset spreads of both signs and beyond the half size,
// offsets, sigmas about the sharp threshold, clips of both families, in every kind of target.
#include "tests/unit/shape_compare.h"

namespace {

float sigma(ShapeRandom& rnd, float size) {
  switch (rnd.below(7)) {
    case 0: return 0.0f;
    case 1: return rnd.range(0.0f, 0.6f);  // about the sharp threshold of inset shadows, 0.3
    case 2: return 0.29999998f;
    case 3: return 0.300000012f;
    case 4: return rnd.range(0.0f, 3.0f);
    case 5: return rnd.range(2.0f, 12.0f);
    default: return rnd.range(0.0f, size);
  }
}

bool shadow(ShapeRandom& rnd, Mem m, int64_t kind, int64_t w, int64_t h) {
  StagedRecord r = rnd.rect_record(m, kind, w, h);
  float rw = ShapeRandom::get(r, 2), rh = ShapeRandom::get(r, 3);
  float half = (rw < rh ? rw : rh) * 0.5f;
  for (int c = 4; c < 8; c++) r.set(c, rnd.radius(half * 1.3f));
  if (rnd.below(4) == 0) r.set(5, ShapeRandom::get(r, 4)).set(6, ShapeRandom::get(r, 4)).set(7, ShapeRandom::get(r, 4));
  rnd.color(r, 8);
  r.set(18, sigma(rnd, half));
  if (kind == 1) {
    switch (rnd.below(4)) {
      case 0: {  // a cut-out, mostly inside the box
        float cw = rnd.range(0.5f, rw * 1.1f), ch = rnd.range(0.5f, rh * 1.1f);
        r.set(20, rnd.coord(-5.0f, rw - cw + 5.0f)).set(21, rnd.coord(-5.0f, rh - ch + 5.0f)).set(22, cw).set(23, ch);
        if (rnd.below(3) == 0) r.set(7, rnd.range(0.0f, 1.0f) * cw);
        break;
      }
      case 1:  // a clip box of the visited pixels
        r.set(20, rnd.coord(-10.0f, rw * 0.5f)).set(21, rnd.coord(-10.0f, rh * 0.5f));
        r.set(22, -rnd.coord(rw * 0.4f, rw + 10.0f)).set(23, rnd.coord(rh * 0.4f, rh + 10.0f));
        break;
      default:
        break;
    }
  } else {
    switch (rnd.below(5)) {
      case 0: r.set(16, 0.0f); break;
      case 1: r.set(16, -rnd.range(0.0f, 8.0f)); break;
      case 2: r.set(16, rnd.range(half * 0.9f, half * 1.5f)); break;  // at or beyond the half size
      default: r.set(16, rnd.range(0.0f, half)); break;
    }
    if (rnd.below(3)) r.set(20, rnd.range(-10.0f, 10.0f)).set(21, rnd.range(-10.0f, 10.0f));
  }
  return rnd.finish(r);
}

}  // namespace

int main() {
  for (int64_t kind : {1, 3}) {
    auto gen = [kind](ShapeRandom& rnd, Mem m, int64_t w, int64_t h) { return shadow(rnd, m, kind, w, h); };
    CHECK_EQ(shape_compare::compare_paths(kind, 600, 0x5AD0000u + uint64_t(kind), gen), 0);
  }
  return check::summary();
}
