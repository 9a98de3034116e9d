// The row loops of border decorations (dashed borders; dotted, dashed and wavy lines) against the
// per-pixel path, over random records: radii of both signs and beyond the half size, strokes from 0
// to wider than the rect, softness, dash patterns from tiny (whose stretch breaks down) to longer than
// the path, offsets and phases, thin and thick lines, dashes at least as long as the period, waves
// taller than the pixel box, tall rects whose far rows the line skips, and the style boundaries; with
// clips of both families, in the framebuffer and in ordinary and additive planes.
#include "tests/unit/shape_compare.h"

namespace {

float pick(ShapeRandom& rnd, std::initializer_list<float> values) {
  return values.begin()[rnd.below(uint32_t(values.size()))];
}

bool dashed_border(ShapeRandom& rnd, StagedRecord& r, float rw, float rh) {
  float half = (rw < rh ? rw : rh) * 0.5f;
  for (int c = 4; c < 8; c++) r.set(c, rnd.radius(half * 1.3f));
  if (rnd.below(3) == 0)
    for (int c = 4; c < 8; c++) r.set(c, float(int(ShapeRandom::get(r, c))));
  rnd.color(r, 8);
  rnd.color(r, 12);
  r.set(16, pick(rnd, {0.0f, 1.0f, 2.0f, rnd.range(0.0f, 4.0f), rnd.range(0.0f, half), rnd.range(half, 2.5f * half)}));
  r.set(18, pick(rnd, {0.0f, 0.5f, rnd.range(0.0f, 3.0f)}));
  switch (rnd.below(6)) {
    case 0:  // so fine that the stretch factor is 0
      r.set(20, 1e-38f).set(21, 1e-38f);
      break;
    case 1:  // longer than the path
      r.set(20, rnd.range(1.0f, 4.0f * (rw + rh))).set(21, rnd.range(1.0f, 4.0f * (rw + rh)));
      break;
    case 2:  // below a pixel
      r.set(20, rnd.range(0.01f, 1.0f)).set(21, rnd.range(0.01f, 1.0f));
      break;
    default:
      r.set(20, rnd.range(0.5f, 12.0f)).set(21, rnd.range(0.5f, 12.0f));
      break;
  }
  r.set(22, pick(rnd, {0.0f, rnd.range(-20.0f, 20.0f)}));
  r.set(23, pick(rnd, {0.0f, 0.5f, -3.0f, rnd.range(-1.0f, 0.5f)}));
  return true;
}

// Field 23 of each line style, the boundaries among them.
float line_style(ShapeRandom& rnd, int style) {
  switch (style) {
    case 1: return pick(rnd, {0.50000006f, 1.0f, 1.4999999f, rnd.range(0.51f, 1.49f)});
    case 2: return pick(rnd, {1.5f, 2.0f, 2.4999998f, rnd.range(1.5f, 2.49f)});
    default: return pick(rnd, {2.5f, 3.0f, rnd.range(2.5f, 1000.0f)});
  }
}

bool decoration_line(ShapeRandom& rnd, StagedRecord& r, float rh, int style) {
  rnd.color(r, 8);
  rnd.color(r, 12);
  r.set(16, rnd.below(8) == 0 ? 0.0f : pick(rnd, {rnd.range(0.05f, 1.0f), rnd.range(1.0f, 4.0f), rnd.range(0.0f, rh)}));
  r.set(18, pick(rnd, {0.0f, rnd.range(0.0f, 2.0f)}));
  float period = pick(rnd, {rnd.range(0.1f, 1.0f), rnd.range(1.0f, 6.0f), rnd.range(4.0f, 40.0f)});
  r.set(20, period);
  float p = period < 1.0f ? 1.0f : period;
  // Dash length (below, at, or beyond the period) or wave amplitude (up to beyond the pixel box).
  r.set(21, pick(rnd, {rnd.range(0.01f, p), p, rnd.range(p, 3.0f * p), rnd.range(0.01f, 2.0f * rh + 4.0f)}));
  r.set(22, pick(rnd, {0.0f, rnd.range(-30.0f, 30.0f), rnd.range(-1e6f, 1e6f)}));  // far phases: coarse folds
  r.set(23, line_style(rnd, style));
  return true;
}

// A record of the style: 0 the dashed border, 1 dotted, 2 dashed, 3 wavy line.
bool decoration(ShapeRandom& rnd, Mem m, int64_t w, int64_t h, int style) {
  StagedRecord r = rnd.rect_record(m, 10, w, h);
  float rw = ShapeRandom::get(r, 2), rh = ShapeRandom::get(r, 3);
  if (rnd.below(3) == 0) {  // whole and half sizes at whole and half positions: the ties of the path
    rw = float(int(rw * 2.0f) + 1) * 0.5f, rh = float(int(rh * 2.0f) + 1) * 0.5f;
    r.set(0, float(int(ShapeRandom::get(r, 0) * 2.0f)) * 0.5f).set(1, float(int(ShapeRandom::get(r, 1) * 2.0f)) * 0.5f);
    r.set(2, rw).set(3, rh);
  }
  if (style == 0) {
    dashed_border(rnd, r, rw, rh);
  } else {
    if (rnd.below(3) == 0) {  // a tall rect: the line's far rows are skipped
      rh = rnd.range(float(h) * 0.5f, float(h) * 1.5f);
      r.set(3, rh).set(1, rnd.coord(-rh * 0.3f, float(h) - rh * 0.5f));
    }
    decoration_line(rnd, r, rh, style);
  }
  return rnd.finish(r);
}

}  // namespace

int main() {
  for (int style = 0; style < 4; style++) {
    auto gen = [style](ShapeRandom& rnd, Mem m, int64_t w, int64_t h) { return decoration(rnd, m, w, h, style); };
    CHECK_EQ(shape_compare::compare_paths(10, style == 0 ? 1000 : 500, 0x5EED0A00u + uint64_t(style), gen), 0);
  }
  return check::summary();
}
