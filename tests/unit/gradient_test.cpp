// The gradient fill (kind 11) against values worked out by hand from its formulas: the parameter t and
// the mix factor bit for bit at listed pixels of linear, stop, marker, hard-step and radial gradients;
// and whole records drawn into a plane by both paths: the colours, pixels beyond a non-extending stop
// left untouched, the slanted outline of a linear gradient (a radial one is never slanted) and the
// softness floor of the edge.
#include "shapes/gradient_pixel.h"
#include "shapes/shape_pixel.h"
#include "shapes/shape_record.h"
#include "tests/unit/layer_fixture.h"

namespace {

// The rect (0, 0, 100, 10), radii 0, softness 0, colour 1 red (1, 0, 0, 1), colour 2 blue (0, 0, 1, 1),
// stops 0 and 1; `fields` holds changes as field, value pairs.
struct Field {
  int k;
  float v;
};

StagedRecord gradient(Mem m, std::initializer_list<Field> fields) {
  StagedRecord r(m);
  r.set(2, 100).set(3, 10).set(8, 1).set(11, 1).set(14, 1).set(15, 1).set(17, 11).set(19, 1);
  for (Field f : fields) r.set(f.k, f.v);
  return r;
}

// The parameter at pixel centre (px, py), the point relative to the rect centre formed as the renderer
// forms it.
GradientPoint parameter(Mem m, float px, float py) {
  F32 hw = record_field(m, 2) * 0.5f, hh = record_field(m, 3) * 0.5f;
  F32 x = F32(px) - (record_field(m, 0) + hw), y = F32(py) - (record_field(m, 1) + hh);
  return gradient_parameter(m, px, py, x, y);
}

constexpr float untouched = -1.0f;  // the pixel is left as it is

struct Worked {
  const char* name;
  std::initializer_list<Field> fields;
  float px, py;
  float t, mix;  // mix: `untouched` when the pixel is beyond a non-extending stop
};

void worked_parameters_and_mix() {
  Mem m = hosted::fresh_memory();
  const Field lin = {20, 0.01f};
  const Worked cases[] = {
      {"linear, left", {lin}, 0.5f, 5.5f, 0.00500002503f, 0.00500002503f},
      {"linear, middle", {lin}, 50.5f, 5.5f, 0.504999995f, 0.504999995f},
      {"linear, right", {lin}, 99.5f, 5.5f, 0.995000005f, 0.995000005f},
      {"stops 0.25 0.75, before", {lin, {16, 0.25f}, {19, 0.75f}}, 10.5f, 5.5f, 0.105000019f, 0.0f},
      {"stops 0.25 0.75, between", {lin, {16, 0.25f}, {19, 0.75f}}, 50.5f, 5.5f, 0.504999995f, 0.50999999f},
      {"stops 0.25 0.75, after", {lin, {16, 0.25f}, {19, 0.75f}}, 90.5f, 5.5f, 0.904999971f, 1.0f},
      {"marker stops, before the start", {lin, {16, 2.25f}, {19, 2.75f}}, 10.5f, 5.5f, 0.105000019f, untouched},
      {"marker stops, after the start", {lin, {16, 2.25f}, {19, 2.75f}}, 25.5f, 5.5f, 0.254999995f, 0.00999999046f},
      {"marker stops, before the end", {lin, {16, 2.25f}, {19, 2.75f}}, 74.5f, 5.5f, 0.745000005f, 0.99000001f},
      {"marker stops, after the end", {lin, {16, 2.25f}, {19, 2.75f}}, 75.5f, 5.5f, 0.754999995f, untouched},
      {"marker stops, far after the end", {lin, {16, 2.25f}, {19, 2.75f}}, 90.5f, 5.5f, 0.904999971f, untouched},
      {"equal stops, below", {lin, {16, 0.5f}, {19, 0.5f}}, 49.5f, 5.5f, 0.495000005f, 0.0f},
      {"equal stops, above", {lin, {16, 0.5f}, {19, 0.5f}}, 50.5f, 5.5f, 0.504999995f, 1.0f},
      {"reversed stops, below 0.6", {lin, {16, 0.6f}, {19, 0.5f}}, 59.5f, 5.5f, 0.595000029f, 0.0f},
      {"reversed stops, above 0.6", {lin, {16, 0.6f}, {19, 0.5f}}, 60.5f, 5.5f, 0.605000019f, 1.0f},
      {"radial, centre row", {{20, 50}, {21, 5}, {22, 50}, {23, 5}}, 50.5f, 5.5f, 0.100498758f, 0.100498758f},
      {"radial, right", {{20, 50}, {21, 5}, {22, 50}, {23, 5}}, 75.5f, 5.5f, 0.519711435f, 0.519711435f},
      {"radial, far right", {{20, 50}, {21, 5}, {22, 50}, {23, 5}}, 99.5f, 5.5f, 0.995037675f, 0.995037675f},
      {"radial, bottom", {{20, 50}, {21, 5}, {22, 50}, {23, 5}}, 50.5f, 9.5f, 0.900055528f, 0.900055528f},
      // Without direction t is 0.5 everywhere: exactly on a marked start stop it is drawn, exactly on a
      // marked end stop it is not. A stop of exactly 1.5 is marked (-0.5); the float below it extends.
      {"t on the marked start stop", {{16, 2.5f}, {19, 3.0f}}, 20.5f, 3.5f, 0.5f, 0.0f},
      {"t on the marked end stop", {{16, 0.0f}, {19, 2.5f}}, 20.5f, 3.5f, 0.5f, untouched},
      {"end stop 1.5", {{16, 0.0f}, {19, 1.5f}}, 20.5f, 3.5f, 0.5f, untouched},
      {"end stop just below 1.5", {{16, 0.0f}, {19, 1.49999988f}}, 20.5f, 3.5f, 0.5f, 0.333333373f},
  };
  for (const Worked& c : cases) {
    gradient(m, c.fields);
    GradientPoint p = parameter(m, c.px, c.py);
    F32 mix = untouched;
    bool drawn = gradient_stop_mix(m, p.t, mix);
    bool ok = check::bits(p.t.raw()) == check::bits(c.t) && drawn == (c.mix != untouched) &&
              (!drawn || check::bits(mix.raw()) == check::bits(c.mix));
    check::record(ok, __FILE__, __LINE__, c.name);
    if (!ok) fprintf(stderr, "    t %.9g, mix %.9g (drawn %d)\n", p.t.raw(), mix.raw(), int(drawn));
  }
  // A radial gradient is never slanted; a linear one takes field 23 as its slant.
  gradient(m, {{20, 50}, {21, 5}, {22, 50}, {23, 5}});
  CHECK_BITS(parameter(m, 10.5f, 2.5f).slant.raw(), 0.0f);
  gradient(m, {{20, 0.01f}, {23, 0.5f}});
  CHECK_BITS(parameter(m, 10.5f, 2.5f).slant.raw(), 0.5f);
}

// A 100 x 10 frame with an ordinary layer open over it, its plane filled with `before`; records drawn
// into it by either path.
struct PlaneFrame {
  LayerFixture f;
  static constexpr float before[4] = {0.125f, 0.25f, 0.0f, 0.5f};
  PlaneFrame() : f(100, 10) {
    f.layer(0.5f);
    CHECK_EQ(f.open(0), 0);
  }
  // Draws the staged record after filling the plane; fast: the row loops, else the per-pixel path.
  void draw(bool fast) {
    for (int y = 0; y < 10; y++)
      for (int x = 0; x < 100; x++) f.set_plane_pixel(1, x, y, before[0], before[1], before[2], before[3]);
    CHECK_EQ(decode_record_clip(f.m), 0);
    CHECK_EQ(fast ? draw_shape_record(f.m, 11) : draw_shape_record_per_pixel(f.m, 11), 0);
  }
  bool is(int x, int y, float r, float g, float b, float a) const {
    const float* p = f.plane_pixel(1, x, y);
    bool ok = check::bits(p[0]) == check::bits(r) && check::bits(p[1]) == check::bits(g) &&
              check::bits(p[2]) == check::bits(b) && check::bits(p[3]) == check::bits(a);
    if (!ok) fprintf(stderr, "    pixel (%d, %d): (%.9g, %.9g, %.9g, %.9g)\n", x, y, p[0], p[1], p[2], p[3]);
    return ok;
  }
  bool untouched_at(int x, int y) const { return is(x, y, before[0], before[1], before[2], before[3]); }
  const float* at(int x, int y) const { return f.plane_pixel(1, x, y); }
};

void drawn_records() {
  for (bool fast : {false, true}) {
    PlaneFrame p;
    // Opaque samples replace the plane's pixel: src + d * (1 - 1) is src.
    gradient(p.f.m, {{20, 0.01f}});
    p.draw(fast);
    CHECK(p.is(0, 5, 0.995000005f, 0, 0.00500002503f, 1));
    CHECK(p.is(0, 0, 0.995000005f, 0, 0.00500002503f, 1));  // t does not depend on y here

    // Marker stops 2.25 and 2.75: t below 0.25 (x = 10.5) and from 0.75 on (x = 75.5, 90.5) untouched.
    gradient(p.f.m, {{20, 0.01f}, {16, 2.25f}, {19, 2.75f}});
    p.draw(fast);
    CHECK(p.untouched_at(10, 5));
    CHECK(p.untouched_at(75, 5));
    CHECK(p.untouched_at(90, 5));
    CHECK(p.untouched_at(24, 5));  // t = 0.245
    CHECK(p.is(25, 5, 0.99000001f, 0, 0.00999999046f, 1));
    CHECK(p.at(74, 5)[2] == 0.99000001f);

    // Equal stops 0.5: a hard step between colour 1 at x = 49.5 and colour 2 at x = 50.5.
    gradient(p.f.m, {{20, 0.01f}, {16, 0.5f}, {19, 0.5f}});
    p.draw(fast);
    CHECK(p.is(49, 5, 1, 0, 0, 1));
    CHECK(p.is(50, 5, 0, 0, 1, 1));

    // Radial, centre (50, 5), radii 50 and 5 (field 23 is a radius, not a slant): the corner pixel
    // (0.5, 0.5) lies inside the unslanted rect with t > 1, so it takes colour 2.
    gradient(p.f.m, {{20, 50}, {21, 5}, {22, 50}, {23, 5}});
    p.draw(fast);
    CHECK(p.is(0, 0, 0, 0, 1, 1));
    CHECK(p.is(99, 9, 0, 0, 1, 1));

    // Linear with slant 0.5: the outline leans right towards the top (its top-left corner at x = 5),
    // so (0.5, 0.5) is outside and untouched, while (0.5, 9.5) is partly inside, 0.5 * 0.5 / sqrt(1.25)
    // = 0.2236, giving coverage 0.7236. t there is that of the unslanted point, 0.00500002503.
    gradient(p.f.m, {{20, 0.01f}, {23, 0.5f}});
    p.draw(fast);
    CHECK(p.untouched_at(0, 0));
    const float* q = p.at(0, 9);
    float cov = 0.5f + 0.25f / 1.118034f;
    float a = cov + 0.5f * (1.0f - cov), r = 0.995000005f * cov + 0.125f * (1.0f - cov);
    CHECK(q[3] > a - 1e-5f && q[3] < a + 1e-5f);
    CHECK(q[0] > r - 1e-5f && q[0] < r + 1e-5f);

    // Softness below 0.5 behaves as 0.5: with t = 0.5 everywhere (colour (0.5, 0, 0.5, 1)) and the rect
    // starting at x = 0.25, the centre 0.5 lies 0.25 inside: coverage 0.75 over a 1-pixel ramp, 0.625
    // over the 2-pixel ramp of softness 1. The sample 0.5 * 0.75 = 0.375 over the plane's 0.125 * 0.25.
    for (float soft : {0.0f, 0.25f, 0.5f, 1.0f}) {
      gradient(p.f.m, {{0, 0.25f}, {18, soft}});
      p.draw(fast);
      float c = soft == 1.0f ? 0.625f : 0.75f;
      float k = 1.0f - c;
      CHECK(p.is(0, 5, 0.5f * c + 0.125f * k, 0.25f * k, 0.5f * c, c + 0.5f * k));
    }
  }
}

}  // namespace

int main() {
  worked_parameters_and_mix();
  drawn_records();
  return check::summary();
}
