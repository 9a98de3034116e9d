// The row loops of textured rectangles against the per-pixel path, over random textures (straight and
// premultiplied content, transparent patches, flat runs), single textures and texture arrays, every
// flag combination and wrap mode, tiles of every scale (empty, tiny, far away, texel-sized), 1:1 draws
// at texel centres, and records whose texture coordinates fail before, during or after the drawn
// pixels, also in planes wider than a frame row; statuses, bytes and charges must agree.
#include "stream/state/texture_state.h"
#include "tests/unit/shape_compare.h"

namespace {

// Texels for a w x h texture at texel offset `first` of the store.
void fill_texture(ShapeRandom& rnd, Mem m, int64_t first, int64_t w, int64_t h) {
  uint8_t* p = store(m, layout::texture_store) + 4 * first;
  uint32_t style = rnd.below(4);
  uint8_t flat[4] = {uint8_t(rnd.u32()), uint8_t(rnd.u32()), uint8_t(rnd.u32()), uint8_t(rnd.u32())};
  for (int64_t k = 0; k < w * h; k++, p += 4) {
    int64_t x = k % w, y = k / w;
    switch (style) {
      case 0:  // noise
        for (int c = 0; c < 4; c++) p[c] = uint8_t(rnd.u32());
        break;
      case 1: {  // an opaque photo-like gradient with noise
        p[0] = uint8_t((x * 255) / (w > 1 ? w - 1 : 1));
        p[1] = uint8_t((y * 255) / (h > 1 ? h - 1 : 1));
        p[2] = uint8_t(((x + y) * 37 + rnd.below(9)) & 0xFF);
        p[3] = 255;
        break;
      }
      case 2: {  // premultiplied content (colour up to alpha) with transparent patches
        uint8_t a = rnd.below(3) == 0 ? 0 : uint8_t(rnd.below(2) ? 255 : rnd.u32());
        for (int c = 0; c < 3; c++) p[c] = a ? uint8_t(rnd.below(uint32_t(a) + 1)) : 0;
        p[3] = a;
        break;
      }
      default:  // flat runs broken now and then
        if (rnd.below(8) == 0)
          for (int c = 0; c < 4; c++) flat[c] = uint8_t(rnd.u32());
        memcpy(p, flat, 4);
        break;
    }
  }
}

// A side length for a texture: 1 now and then, mostly small, sometimes as wide as the frame.
int64_t texture_side(ShapeRandom& rnd, int64_t frame_side) {
  switch (rnd.below(6)) {
    case 0: return 1;
    case 1: return 1 + rnd.below(4);
    case 2: return frame_side;
    default: return 2 + rnd.below(60);
  }
}

// A tile size along one axis for a source side of n texels: normal, small (many tiles per pixel),
// texel-sized, empty, so small that coordinates fail away from the tile origin, or infinite scale.
float tile_size(ShapeRandom& rnd, int64_t n, bool& texel_sized) {
  texel_sized = false;
  switch (rnd.below(10)) {
    case 0: return rnd.range(0.05f, 2.0f);
    case 1: texel_sized = true; return float(n);
    case 2: return rnd.below(2) ? 0.0f : -rnd.range(0.0f, 5.0f);
    case 3: return rnd.range(1e-20f, 1e-17f);
    case 4: return 1e-30f;
    default: return rnd.range(1.0f, 80.0f);
  }
}

bool textured(ShapeRandom& rnd, Mem m, int64_t w, int64_t h) {
  StreamState& st = owner<StreamState>(m);
  st.feature_level_5 = 1;
  TextureState& ts = owner<TextureState>(m);
  bool array = rnd.below(3) == 0;
  st.texture_array_mode = array ? 1 : 0;
  int64_t count = array ? 1 + rnd.below(uint32_t(profile::max_array_textures)) : 1;
  int64_t first = 0, tw = 1, th = 1, index = rnd.below(uint32_t(count));
  for (int64_t k = 0; k < count; k++) {
    int64_t kw = texture_side(rnd, w), kh = texture_side(rnd, h);
    fill_texture(rnd, m, first, kw, kh);
    ts.texture_widths[k] = kw, ts.texture_heights[k] = kh, ts.texture_offsets[k] = first;
    if (k == index) tw = kw, th = kh;
    first += kw * kh;
  }
  ts.texture_count = count;
  if (!array) ts.current_texture_width = tw, ts.current_texture_height = th;

  StagedRecord r = rnd.rect_record(m, 7, w, h);
  float x = ShapeRandom::get(r, 0), y = ShapeRandom::get(r, 1);
  float rw = ShapeRandom::get(r, 2), rh = ShapeRandom::get(r, 3);
  float half = (rw < rh ? rw : rh) * 0.5f;
  for (int c = 4; c < 8; c++) r.set(c, rnd.below(3) ? rnd.radius(half * 1.2f) : 0.0f);
  rnd.color(r, 8);
  r.set(16, array ? float(index) : float(rnd.below(3)));
  uint32_t flags = rnd.u32() & 0xFF;
  int64_t mode = rnd.below(5);
  r.set(18, float(flags)).set(19, float(mode));
  int64_t sx = rnd.below(uint32_t(tw)), sy = rnd.below(uint32_t(th));
  int64_t sw = 1 + rnd.below(uint32_t(tw - sx)), sh = 1 + rnd.below(uint32_t(th - sy));
  if (rnd.below(3) == 0) sx = 0, sw = tw;
  r.set(20, float(sx)).set(21, float(sy)).set(22, float(sw)).set(23, float(sh));

  if (mode < 2) {
    switch (rnd.below(6)) {
      case 0:  // 1:1 at texel centres
        r.set(0, float(int(x))).set(1, float(int(y))).set(2, float(sw)).set(3, float(sh));
        break;
      case 1:  // a destination so narrow or low that its coordinates fail
        if (rnd.below(2))
          r.set(2, 1e-7f);
        else
          r.set(3, rnd.range(1e-9f, 1e-7f));
        break;
      default:
        break;
    }
  } else {
    bool tx, ty;
    float tile_w = tile_size(rnd, sw, tx), tile_h = tile_size(rnd, sh, ty);
    float ox = tx ? float(int(rnd.coord(x - 20.0f, x + rw))) : rnd.coord(x - 20.0f, x + rw);
    float oy = ty ? float(int(rnd.coord(y - 20.0f, y + rh))) : rnd.coord(y - 20.0f, y + rh);
    if (rnd.below(8) == 0) ox = rnd.below(2) ? 300000.0f : -rnd.range(1e5f, 1e6f);  // far away: reduced
    r.set(12, ox).set(13, oy).set(14, tile_w).set(15, tile_h);
  }
  return rnd.finish(r);
}

// A record across a plane wider than a frame row, of every wrap mode and flag set, whose texture
// coordinates hold over the whole row, so that it draws on both sides of every strip boundary.
bool wide_textured(ShapeRandom& rnd, Mem m, int64_t w, int64_t h) {
  StreamState& st = owner<StreamState>(m);
  st.feature_level_5 = 1;
  st.texture_array_mode = 0;
  TextureState& ts = owner<TextureState>(m);
  int64_t tw = 1 + rnd.below(40), th = 1 + rnd.below(8);
  fill_texture(rnd, m, 0, tw, th);
  ts.current_texture_offset = 0, ts.current_texture_width = tw, ts.current_texture_height = th;
  StagedRecord r(m);
  float x = rnd.coord(-200.0f, 200.0f), rw = rnd.range(float(profile::max_image_side) + 2.0f, float(w) - x);
  r.set(17, 7.0f).set(0, x).set(1, rnd.coord(-2.0f, 1.0f)).set(2, rw).set(3, float(h) + rnd.range(0.0f, 3.0f));
  for (int c = 4; c < 8; c++) r.set(c, rnd.below(2) ? rnd.radius(float(h) * 0.5f) : 0.0f);
  rnd.color(r, 8);
  int64_t mode = rnd.below(5);
  r.set(18, float(rnd.u32() & 0xFF)).set(19, float(mode));
  r.set(20, 0.0f).set(21, 0.0f).set(22, float(tw)).set(23, float(th));
  if (mode >= 2) r.set(12, rnd.coord(x, x + rw)).set(13, 0.0f).set(14, rnd.range(1.0f, 300.0f)).set(15, rnd.range(1.0f, 9.0f));
  return rnd.finish(r);
}

}  // namespace

int main() {
  int failures = 0;
  auto gen = [](ShapeRandom& rnd, Mem m, int64_t w, int64_t h) { return textured(rnd, m, w, h); };
  CHECK_EQ(shape_compare::compare_paths(7, 3000, 0x7E57u, gen, &failures), 0);
  // Records that fail after blending some of their pixels are compared too: there must be some.
  printf("kind 7: %d records failed after drawing some pixels\n", failures);
  CHECK(failures > 20);
  // Planes wider than a frame row: the column terms are formed strip by strip, row by row.
  CHECK_EQ(shape_compare::compare_paths(7, 36, 0x7E58u, gen, nullptr, true), 0);
  CHECK_EQ(shape_compare::compare_paths(7, 24, 0x7E59u, wide_textured, nullptr, true), 0);
  return check::summary();
}
