// The row loops of mask images (nearest and bilinear column and row terms, the coverage memo per
// atlas byte, the box of a turned destination inside the whole layer rect) against the per-pixel path,
// over random atlases of several sizes, source rects inside, across and far beyond the atlas,
// fractional origins, rotations and exponents, in the framebuffer and in ordinary and additive planes,
// also in planes wider than a frame row.
#include "tests/unit/shape_compare.h"

namespace {

// Atlas sizes: a single texel, small odd ones, glyph-sized, wide and tall, the profile's largest side.
const int64_t atlas_sizes[][2] = {{1, 1},   {3, 2},    {8, 12},  {37, 23},  {64, 64}, {64, 64},
                                  {300, 7}, {5, 200}, {128, 96}, {profile::max_atlas_side, 3}};

// Glyph-like bytes: mostly 0 and 255 with antialiased values between, or noise.
void fill_atlas(ShapeRandom& rnd, Mem m, int64_t w, int64_t h) {
  uint8_t* a = store(m, layout::mask_atlas);
  bool noise = rnd.below(4) == 0;
  for (int64_t i = 0; i < w * h; i++) {
    uint32_t k = rnd.below(8);
    a[i] = noise ? uint8_t(rnd.u32()) : k < 3 ? 0 : k < 6 ? 255 : uint8_t(rnd.u32());
  }
}

// An origin in texels: integral inside or just beyond the atlas, near a half-integer, fractional, or
// far beyond (up to the field limit).
float origin(ShapeRandom& rnd, int64_t side) {
  float s = float(side);
  switch (rnd.below(12)) {
    case 0: case 1: case 2: return 0.0f;
    case 3: case 4: return float(rnd.below(uint32_t(side) / 4 + 1));
    case 5: return float(rnd.below(uint32_t(side) + 3));  // also just beyond the atlas
    case 6: return float(rnd.below(uint32_t(side) / 4 + 1)) + 0.5f;
    case 7: return float(rnd.below(uint32_t(side) / 4 + 1)) + (rnd.below(2) ? 0.50000006f : 0.49999997f);
    case 8: case 9: return rnd.range(0.0f, s * 0.25f + 1.0f);
    case 10: return rnd.range(0.0f, s + 4.0f);
    default: return rnd.below(2) ? 1e6f : rnd.range(0.0f, 1e6f);
  }
}

// A source size for a destination side d: 1:1, a scale, tiny, or huge.
float source_size(ShapeRandom& rnd, float d, int64_t side) {
  switch (rnd.below(12)) {
    case 0: case 1: return d;
    case 2: case 3: return d * rnd.range(0.25f, 4.0f);
    case 4: case 5: return rnd.range(0.0f, float(side) + 2.0f);
    case 6: case 7: case 8: return float(1 + rnd.below(uint32_t(side) + 1));
    case 9: return 0.0f;  // with field 22 != 0 a source height of 0
    case 10: return rnd.range(0.0f, 2000.0f);
    default: return 1e6f;
  }
}

bool mask_record(ShapeRandom& rnd, Mem m, int64_t w, int64_t h) {
  const int64_t* size = atlas_sizes[rnd.below(sizeof(atlas_sizes) / sizeof(atlas_sizes[0]))];
  StreamState& st = owner<StreamState>(m);
  st.mask_atlas_width = size[0];
  st.mask_atlas_height = size[1];
  fill_atlas(rnd, m, size[0], size[1]);

  StagedRecord r = rnd.rect_record(m, 2, w, h);
  uint32_t shape = rnd.below(8);
  if (shape == 0) {  // a glyph
    r.set(2, 8.0f).set(3, 12.0f);
  } else if (shape == 1) {  // huge and far, covering the frame
    float x = -rnd.range(0.0f, 999000.0f), y = -rnd.range(0.0f, 999000.0f);
    r.set(0, x).set(1, y).set(2, rnd.range(-x, 1e6f)).set(3, rnd.range(-y, 1e6f));
  }
  float dw = ShapeRandom::get(r, 2), dh = ShapeRandom::get(r, 3);
  rnd.color(r, 8);
  switch (rnd.below(5)) {
    case 0: case 1: break;  // unrotated
    case 2: r.set(16, rnd.range(-7.0f, 7.0f)); break;
    case 3: {
      const float turns[] = {1.57079637f, -1.57079637f, 3.14159274f, 0.785398185f, 1e-7f, -1e-3f, 1e6f};
      r.set(16, turns[rnd.below(7)]);
      break;
    }
    default: r.set(16, rnd.range(-0.05f, 0.05f)); break;
  }
  const float exponents[] = {1.0f, 1.0f, 2.0f, 0.5f, 2.2f, 0.45454547f, 1e-3f, 5.0f};
  r.set(19, rnd.below(3) == 0 ? rnd.range(0.01f, 4.0f) : exponents[rnd.below(8)]);
  r.set(20, origin(rnd, size[0])).set(21, origin(rnd, size[1]));
  switch (rnd.below(4)) {
    case 0: case 1: break;  // field 22 = 0: the destination's size (nearest unless rotated)
    case 2: r.set(22, source_size(rnd, dw, size[0])).set(23, source_size(rnd, dh, size[1])); break;
    default: r.set(23, source_size(rnd, dh, size[1])); break;  // field 23 alone is not read
  }
  if (ShapeRandom::get(r, 22) == 0.0f && rnd.below(3) == 0) r.set(22, dw).set(23, dh);  // explicit 1:1
  if (rnd.below(2) == 0) {
    // Aimed: inside the frame, from a source rect that mostly lies in the atlas.
    float aw = float(size[0]), ah = float(size[1]);
    float x = rnd.coord(0.0f, float(w) * 0.5f), y = rnd.coord(0.0f, float(h) * 0.5f);
    float ow = rnd.below(2) ? rnd.coord(0.0f, aw * 0.5f) : 0.0f, oh = rnd.below(2) ? rnd.coord(0.0f, ah * 0.5f) : 0.0f;
    dw = rnd.range(1.0f, float(w) * 0.5f), dh = rnd.range(1.0f, float(h) * 0.5f);
    r.set(0, x).set(1, y).set(2, dw).set(3, dh).set(20, ow).set(21, oh);
    if (ShapeRandom::get(r, 22) != 0.0f) r.set(22, rnd.range(0.5f, aw - ow + 1.0f)).set(23, rnd.range(0.5f, ah - oh + 1.0f));
  }
  return rnd.finish(r);
}

// A record across a plane wider than a frame row, sampled bilinearly (often turned a little) from a
// source inside an atlas of non-zero bytes, so that it draws on both sides of every strip boundary.
bool wide_mask_record(ShapeRandom& rnd, Mem m, int64_t w, int64_t h) {
  int64_t aw = 2 + rnd.below(40), ah = 2 + rnd.below(12);
  StreamState& st = owner<StreamState>(m);
  st.mask_atlas_width = aw;
  st.mask_atlas_height = ah;
  uint8_t* a = store(m, layout::mask_atlas);
  for (int64_t i = 0; i < aw * ah; i++) a[i] = uint8_t(1 + rnd.below(255));
  StagedRecord r(m);
  float x = rnd.coord(-200.0f, 200.0f), dw = rnd.range(float(profile::max_image_side) + 2.0f, float(w) - x);
  r.set(17, 2.0f).set(0, x).set(1, rnd.coord(-2.0f, 1.0f)).set(2, dw).set(3, float(h) + rnd.range(0.0f, 3.0f));
  rnd.color(r, 8);
  if (rnd.below(3) == 0) r.set(16, rnd.range(-1e-4f, 1e-4f));
  const float exponents[] = {1.0f, 2.0f, 0.45454547f};
  r.set(19, exponents[rnd.below(3)]);
  float sx = float(rnd.below(uint32_t(aw) / 2)), sy = float(rnd.below(uint32_t(ah) / 2));
  r.set(20, sx).set(21, sy).set(22, rnd.range(1.0f, float(aw) - sx)).set(23, rnd.range(1.0f, float(ah) - sy));
  return rnd.finish(r);
}

}  // namespace

int main() {
  CHECK_EQ(shape_compare::compare_paths(2, 1500, 0x5EED0002u, mask_record), 0);
  // Planes wider than a frame row: the column terms are formed strip by strip.
  CHECK_EQ(shape_compare::compare_paths(2, 72, 0x5EED0102u, mask_record, nullptr, true), 0);
  CHECK_EQ(shape_compare::compare_paths(2, 24, 0x5EED0202u, wide_mask_record, nullptr, true), 0);
  return check::summary();
}
