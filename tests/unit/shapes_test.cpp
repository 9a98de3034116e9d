// Shaders of the rounded rectangle, the vertical-gradient rectangle and the triangle, and the pixel
// range search, against values worked out by hand from their formulas.
#include "shapes/rounded_rect.h"
#include "shapes/shape_record.h"
#include "shapes/triangle_pixel.h"
#include "tests/hosted/hosted.h"
#include "tests/unit/check.h"

namespace {

struct Case {
  RoundedRectShader sh;
  Case(int kind, float x, float y, float w, float h) {
    for (auto& v : sh.f.f) v = 0.0f;
    sh.f.f[0] = x, sh.f.f[1] = y, sh.f.f[2] = w, sh.f.f[3] = h;
    sh.f.f[19] = 1.0f;
    color1(0.5f, 0, 0, 0.5f);
    color2(0, 0, 1, 1);
    kind_ = kind;
  }
  Case& color1(float r, float g, float b, float a) { return set(8, r, g, b, a); }
  Case& color2(float r, float g, float b, float a) { return set(12, r, g, b, a); }
  Case& color3(float r, float g, float b, float a) { return set(20, r, g, b, a); }
  Case& radii(float r) { return set(4, r, r, r, r); }
  Case& set(int k, float a, float b, float c, float d) {
    sh.f.f[k] = a, sh.f.f[k + 1] = b, sh.f.f[k + 2] = c, sh.f.f[k + 3] = d;
    return *this;
  }
  Case& field(int k, float v) {
    sh.f.f[k] = v;
    return *this;
  }
  // The sample at pixel centre (px, py) with clip coverage 1.
  Rgba at(float px, float py) {
    sh.prepare(kind_);
    F32 hw = sh.f.f[2] * 0.5f, hh = sh.f.f[3] * 0.5f;
    F32 x = F32(px) - (sh.f.f[0] + hw), y = F32(py) - (sh.f.f[1] + hh);
    return sh.shade(py, x, y, hw, hh, 1.0f);
  }
  int kind_;
};

bool same(Rgba s, float r, float g, float b, float a) {
  bool ok = check::bits(s.r.raw()) == check::bits(r) && check::bits(s.g.raw()) == check::bits(g) &&
            check::bits(s.b.raw()) == check::bits(b) && check::bits(s.a.raw()) == check::bits(a);
  if (!ok) fprintf(stderr, "    got (%.9g, %.9g, %.9g, %.9g)\n", s.r.raw(), s.g.raw(), s.b.raw(), s.a.raw());
  return ok;
}

void rounded_rect_fill() {
  Case c(0, 0, 0, 10, 10);
  CHECK(same(c.at(9.5f, 5.5f), 0.5f, 0, 0, 0.5f));
  CHECK(same(c.at(10.0f, 5.5f), 0.25f, 0, 0, 0.25f));  // on the outline
  CHECK(same(c.at(10.5f, 5.5f), 0, 0, 0, 0));
  c.field(18, 0.25f);  // softness below 0.5 behaves as 0.5
  CHECK(same(c.at(10.0f, 5.5f), 0.25f, 0, 0, 0.25f));
  c.field(18, 0.5f);
  CHECK(same(c.at(10.0f, 5.5f), 0.25f, 0, 0, 0.25f));
}

void rounded_rect_border() {
  Case c(0, 0, 0, 10, 10);
  c.field(16, 2);
  CHECK(same(c.at(0.5f, 5.5f), 0, 0, 1, 1));  // pure border: the fill is removed under it
  CHECK(same(c.at(1.5f, 5.5f), 0, 0, 1, 1));
  CHECK(same(c.at(2.5f, 5.5f), 0.5f, 0, 0, 0.5f));
  CHECK(same(c.at(5.5f, 5.5f), 0.5f, 0, 0, 0.5f));
  // Softness 2 (s = 4): fill 0.3125, border 0.5 at the first column.
  c.field(18, 2);
  CHECK(same(c.at(0.5f, 5.5f), 0.15625f, 0, 0.5f, 0.65625f));
  CHECK(same(c.at(2.5f, 5.5f), 0.3125f, 0, 0.375f, 0.6875f));  // fill 0.625, border 0.375
  CHECK(same(c.at(5.5f, 5.5f), 0.5f, 0, 0, 0.5f));
  // Rounded corners and an opaque border pull the fill in by half the border width.
  c.radii(4);
  CHECK(same(c.at(0.5f, 5.5f), 0.09375f, 0, 0.5f, 0.59375f));
  // (1.5, 5.5): d = -1.5, border 0.875 - 0.375 = 0.5, pulled fill 0.625 * (1 - 0.5) = 0.3125.
  CHECK(same(c.at(1.5f, 5.5f), 0.15625f, 0, 0.5f, 0.65625f));
}

void per_side_borders_and_slant() {
  Case c(0, 0, 0, 10, 10);
  c.field(16, 1).set(20, 1, 2, 3, 4);  // top, right, bottom, left
  auto is_border = [&](float px, float py) { return same(c.at(px, py), 0, 0, 1, 1); };
  auto is_fill = [&](float px, float py) { return same(c.at(px, py), 0.5f, 0, 0, 0.5f); };
  for (int i = 0; i < 4; i++) CHECK(is_border(i + 0.5f, 5.5f));
  CHECK(is_fill(4.5f, 5.5f));
  CHECK(is_border(8.5f, 5.5f));
  CHECK(is_border(9.5f, 5.5f));
  CHECK(is_fill(7.5f, 5.5f));
  CHECK(is_border(5.5f, 0.5f));
  CHECK(is_fill(5.5f, 1.5f));
  for (int j = 7; j < 10; j++) CHECK(is_border(5.5f, j + 0.5f));
  CHECK(is_fill(5.5f, 6.5f));
  c.field(16, 0);  // the same widths without field 16 draw no border
  CHECK(is_fill(0.5f, 5.5f));

  // Field 22 = 0 with field 23 < 0: field 20 is a slant and the border is uniform.
  Case s(0, 0, 0, 10, 10);
  s.field(16, 1).set(20, 0.5f, 0, 0, -1);
  // Slant 0.5 on a 10 x 10 rect: the top edge spans x 5..10, the bottom edge 0..5 (leaning right).
  CHECK(same(s.at(0.5f, 0.5f), 0, 0, 0, 0));
  CHECK(same(s.at(9.5f, 9.5f), 0, 0, 0, 0));
  CHECK(s.at(9.5f, 0.5f).a > 0.5f);
  CHECK(s.at(0.5f, 9.5f).a > 0.5f);
  // The same fields with field 23 = 0 are per-side widths (top = field 20), not a slant.
  s.field(23, 0);
  CHECK(same(s.at(0.5f, 0.5f), 0.25f, 0, 0.5f, 0.75f));  // top width 0.5: border 0.5, fill 0.5
}

void border_alpha_scale() {
  // Border alpha 0.25: k = 0.5 with scale 0.5, 0.25 with scale 1 or more, 1 with scale 0. At a pure
  // border pixel (border = 1, fill before = 1) the fill left is 1 - k.
  struct {
    float scale, k;
  } cases[] = {{0.5f, 0.5f}, {1.0f, 0.25f}, {3.0f, 0.25f}, {0.0f, 1.0f}, {1e-7f, 1.0f}};
  for (auto t : cases) {
    Case c(0, 0, 0, 10, 10);
    c.field(16, 2).color2(0, 0, 0.25f, 0.25f).field(19, t.scale);
    float fill = 1.0f - t.k;
    CHECK(same(c.at(0.5f, 5.5f), 0.5f * fill, 0, 0.25f, 0.25f + 0.5f * fill));
  }
}

void vertical_gradient() {
  Case c(4, 0, 10, 10, 20);
  c.color1(1, 0, 0, 1).color3(0, 0, 1, 1);
  CHECK(same(c.at(5.5f, 20.5f), 0.475000024f, 0, 0.524999976f, 1));
  CHECK(same(c.at(5.5f, 9.5f), 0, 0, 0, 0));  // outside (t clamps to 0 above the rect)
  CHECK(same(c.at(5.5f, 10.5f), 1.0f - 0.025f, 0, 0.025f, (1.0f - 0.025f) + 0.025f));
  // With a border, colour 2 runs to colour 3 in the border and the fill keeps colour 1.
  c.field(16, 2).color2(0, 1, 0, 1);
  CHECK(same(c.at(0.5f, 20.5f), 0, 0.475000024f, 0.524999976f, 1));
  CHECK(same(c.at(5.5f, 20.5f), 1, 0, 0, 1));
  // Heights below 1 divide by 1.
  Case h(4, 0, 10, 10, 0.5f);
  h.color1(1, 0, 0, 1).color3(0, 0, 1, 1);
  // (5.5, 10.25): t = 0.25 / 1, fill coverage 0.75.
  CHECK(same(h.at(5.5f, 10.25f), 0.5625f, 0, 0.1875f, 0.75f));
}

float tri(float px, float py, float x0, float y0, float x1, float y1, float x2, float y2, int64_t aa) {
  return triangle_coverage(px, py, x0, y0, x1, y1, x2, y2, aa).raw();
}
float eaa(float px, float py, float ax, float ay, float bx, float by, float rx, float ry) {
  return edge_coverage_aa(px, py, ax, ay, bx, by, rx, ry).raw();
}

void triangles() {
  // Two hard triangles sharing y = 5: a centre on the edge belongs to the lower one.
  CHECK_BITS(tri(4.5f, 5, 0, 5, 10, 5, 5, 0, 0), 0.0f);
  CHECK_BITS(tri(4.5f, 5, 0, 5, 10, 5, 5, 10, 0), 1.0f);
  // Shared x = 5: the left triangle owns the edge, in any vertex order.
  CHECK_BITS(tri(5, 4.5f, 5, 0, 5, 10, 0, 5, 0), 1.0f);
  CHECK_BITS(tri(5, 4.5f, 5, 10, 5, 0, 0, 5, 0), 1.0f);
  CHECK_BITS(tri(5, 4.5f, 5, 0, 5, 10, 10, 5, 0), 0.0f);
  CHECK_BITS(tri(5, 4.5f, 10, 5, 5, 10, 5, 0, 0), 0.0f);
  // A fan of triangles around (20, 20): every pixel centre of the covered square is covered once.
  float cx = 20.25f, cy = 19.75f;
  float ring[][2] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}, {10, 10}};
  bool once = true;
  for (int y = 10; y < 30; y++)
    for (int x = 10; x < 30; x++) {
      float n = 0;
      for (int t = 0; t < 4; t++)
        n += tri(x + 0.5f, y + 0.5f, cx, cy, ring[t][0], ring[t][1], ring[t + 1][0], ring[t + 1][1], 0);
      once = once && n == 1.0f;
    }
  CHECK(once);
  // Antialiased edge from (0, 0) to (10, 0) with the third vertex (5, 10).
  CHECK_BITS(eaa(5, 0.25f, 0, 0, 10, 0, 5, 10), 0.75f);
  CHECK_BITS(eaa(5, -0.25f, 0, 0, 10, 0, 5, 10), 0.25f);
  CHECK_BITS(eaa(-0.5f, -0.25f, 0, 0, 10, 0, 5, 10), 0.0f);  // beyond the start: hard
  CHECK_BITS(tri(5, -0.25f, 0, 0, 10, 0, 5, 10, 7), 0.25f);
  // Degenerate edges: hard gives 0 everywhere, antialiased 0.5.
  CHECK_BITS(tri(1, 1, 0, 0, 0, 0, 5, 10, 0), 0.0f);
  CHECK_BITS(eaa(3, 7, 2, 2, 2, 2, 5, 10), 0.5f);
}

void pixel_ranges() {
  // A line (pad 1) at x = 10.2 with width 5.5 spans 9.19999981 to 16.7000008: columns 9 to 16.
  F32 x0 = F32(10.2f) - 1.0f;
  F32 x1 = x0 + (F32(5.5f) + 2.0f * 1.0f);
  CHECK_BITS(x0.raw(), 9.19999981f);
  CHECK_BITS(x1.raw(), 16.7000008f);
  CHECK_EQ(pixel_lower_bound(x0, 0, 100), 9);
  CHECK_EQ(pixel_lower_bound(x1, 0, 100), 17);
  CHECK_EQ(pixel_lower_bound(9.5f, 0, 100), 9);   // a centre on the near edge is inside
  CHECK_EQ(pixel_lower_bound(16.5f, 0, 100), 16);  // one on the far edge is outside
  CHECK_EQ(pixel_lower_bound(-5.0f, 0, 100), 0);
  CHECK_EQ(pixel_lower_bound(500.0f, 0, 100), 100);
  CHECK_EQ(pixel_lower_bound(3.0f, 7, 7), 7);
  CHECK_EQ(pixel_lower_bound(3.0f, 9, 7), 9);
}

}  // namespace

int main() {
  rounded_rect_fill();
  rounded_rect_border();
  per_side_borders_and_slant();
  border_alpha_scale();
  vertical_gradient();
  triangles();
  pixel_ranges();
  return check::summary();
}
