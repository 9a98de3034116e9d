// Layer compositing through the resolved loops (composite_layer) against the same layer drawn pixel by
// pixel (composite_layer_by_pixel: composite_layer_pixel, map_pixel_to_layer, the plane-store loads,
// the bilinear read with a test per corner, blend_into_target), bit for bit: random layers in every
// mode (plain, own rect, rotation, affine, projective; near-singular and singular matrices, maps that
// send parts of the area outside the plane or behind the near plane), plane sizes down to one pixel,
// child rects reaching past the parent rect, opacities, clips of both families (feathers, edge offsets,
// rounded corners), radial masks, additive and ordinary layers, and parents that are the framebuffer,
// an elided layer over it, an ordinary plane or an additive one. Status, work charge and every byte
// of the framebuffer and the plane store must be the same.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "compose/clip.h"
#include "compose/end_layer.h"
#include "compose/layer_stack.h"
#include "compose/plane_store.h"
#include "stream/state/replay_state.h"
#include "stream/state/stream_state.h"
#include "stream/state/work_budget.h"
#include "tests/hosted/hosted.h"
#include "tests/unit/check.h"
#include "tests/unit/test_random.h"
#include "tests/unit/record_fixture.h"

namespace {

XorShift rnd{0x853C49E6748FEA9Bull};

// A plane value: mostly premultiplied values in [0, 1], sometimes above 1 (additive planes), negative,
// tiny, a zero of either sign or NaN.
float plane_value() {
  switch (rnd.below(40)) {
    case 0: return -0.0f;
    case 1: case 2: return 0.0f;
    case 3: return bits_float(0x7FC00000u);
    case 4: return rnd.between(-1.0f, 0.0f);
    case 5: return rnd.between(0.0f, 1e-6f);
    case 6: case 7: case 8: return rnd.between(1.0f, 3.0f);
    case 9: return 1.0f;
    default: return rnd.unit();
  }
}

// The kinds of parent the layer is composited into.
enum Parent { framebuffer, elided_over_framebuffer, ordinary_plane, additive_plane };

struct Scene {
  Mem m;
  int64_t width, height;
  int64_t child;  // depth of the closing layer
  int64_t top;    // end of the child's plane in the store, in pixels
  int mode;
};

float frame_coordinate(int64_t side) { return rnd.between(-6.0f, float(side) + 6.0f); }

// A clip of the record's family: none, or a rect with fractional edges near the parent rect and
// sometimes feathers, edge offsets and rounded corners (one float radius, or packed radii).
void random_clip(StagedRecord& r, const LayerStack& ls, int64_t parent, bool i_family) {
  if (rnd.below(3) == 0) return;  // no clip
  // Edges in the outer thirds of the parent rect (grown by 4), so that the clip covers its middle;
  // now and then the wrong way round (an I-family rect then covers nothing).
  auto lower = [](int64_t lo, int64_t hi) { return rnd.between(float(lo) - 4.0f, float(lo + (hi - lo) / 3)); };
  auto upper = [](int64_t lo, int64_t hi) { return rnd.between(float(hi - (hi - lo) / 3), float(hi) + 4.0f); };
  int64_t px0 = ls.layer_rect_x0[parent], px1 = ls.layer_rect_x1[parent];
  int64_t py0 = ls.layer_rect_y0[parent], py1 = ls.layer_rect_y1[parent];
  float x0 = lower(px0, px1), x1 = upper(px0, px1), y0 = lower(py0, py1), y1 = upper(py0, py1);
  if (rnd.below(10) == 0) { float t = x0; x0 = x1; x1 = t; }
  if (rnd.below(3) == 0) { x0 = float(int64_t(x0)); y1 = float(int64_t(y1)); }
  r.clip_rect(x0, y0, x1, y1);
  if (rnd.below(2)) {
    for (int e = 0; e < 4; e++) {
      if (rnd.below(3) == 0) continue;
      uint16_t half = uint16_t((rnd.below(4) == 0 ? 0x8000u : 0u) | (rnd.from(0, 17) << 10) | rnd.below(1024));
      r.feather(e, half);
    }
  }
  if (rnd.below(2)) {
    for (int e = 0; e < 4; e++)
      if (rnd.below(2)) r.byte(120 + e, uint8_t(i_family ? rnd.below(128) : rnd.below(256)));
  }
  switch (rnd.below(4)) {
    case 0: r.set(31, rnd.between(-4.0f, 10.0f)); break;  // one float radius for every corner
    case 1: {  // four packed radii, halved or doubled, of either sign
      uint32_t word = 0x60000000u | (rnd.below(4) == 0 ? 0x80000000u : 0u) | (rnd.below(2) ? 0x10000000u : 0u);
      for (uint32_t k = 0; k < 4; k++) word |= rnd.below(12) << (7 * k);
      r.set_bits(31, word);
      break;
    }
    default: break;
  }
}

// A transform of the wanted mode that takes the child's centre (cx, cy) to about (qx, qy), a point
// near the parent rect; sometimes near-singular or singular, sometimes with a translation that moves
// most of the layer away, and (mode 5) sometimes a third row whose w changes sign in the area.
void random_transform(StagedRecord& r, int mode, float cx, float cy, float qx, float qy) {
  if (mode == 1) {
    r.set(19, 1.0f).set(0, cx).set(1, cy).set(2, 5).set(3, 5);
    return;
  }
  if (mode == 2) {
    float angle = rnd.between(-7.0f, 7.0f);
    if (rnd.below(6) == 0) angle = float(rnd.below(4) + 1) * 1.57079637f;
    r.set(13, angle == 0.0f ? 0.5f : angle)
        .set(14, cx + rnd.between(-8.0f, 8.0f))
        .set(15, cy + rnd.between(-8.0f, 8.0f));
    return;
  }
  r.set(19, float(mode));
  float a = rnd.between(-2.0f, 2.0f), b = rnd.between(-2.0f, 2.0f);
  float d = rnd.between(-2.0f, 2.0f), e = rnd.between(-2.0f, 2.0f);
  switch (rnd.below(6)) {
    case 0: {  // rows nearly parallel: at or just past the singularity threshold
      float t = rnd.between(-2.0f, 2.0f), eps = bits_float(0x2B000000u + rnd.below(0x0A000000u));
      d = a * t + eps;
      e = b * t;
      break;
    }
    case 1: {  // a rotation and scale
      float c = rnd.between(-1.0f, 1.0f), sn = rnd.between(-1.0f, 1.0f), k = rnd.between(0.25f, 3.0f);
      a = c * k, b = -sn * k, d = sn * k, e = c * k;
      break;
    }
    case 2: a = 1.0f, b = 0.0f, d = 0.0f, e = 1.0f; break;  // a translation
    default: break;
  }
  float w = 1.0f, g = 0.0f, h = 0.0f, i = 1.0f;
  if (mode == 5) {
    g = rnd.between(-0.05f, 0.05f), h = rnd.between(-0.05f, 0.05f);
    w = rnd.below(4) == 0 ? rnd.between(-0.3f, 0.3f) : rnd.between(0.5f, 1.5f);  // w at the centre
    i = w - (g * cx + h * cy);
    if (rnd.below(12) == 0) g = h = i = 0.0f;  // singular
  }
  if (rnd.below(6) == 0) qx += rnd.between(-200.0f, 200.0f), qy += rnd.between(-200.0f, 200.0f);
  r.set(12, a).set(13, b).set(20, qx * w - (a * cx + b * cy));
  r.set(14, d).set(15, e).set(21, qy * w - (d * cx + e * cy));
  if (mode == 5) r.set(8, g).set(9, h).set(10, i);
}

// Builds a random scene on m: the frame, the parent, the closing layer popped (the current depth is
// its parent's), its begin-layer record in the replay buffer, and random pixels everywhere.
Scene random_scene(Mem m) {
  Scene s{m, rnd.from(1, 96), rnd.from(1, 56), 1, 0, 0};
  bool i_family = rnd.below(2) == 0;
  StreamState& st = owner<StreamState>(m);
  st.family_flag = i_family ? 0 : 1;
  st.feature_level_2 = 1;
  st.feature_level_3 = 1;
  st.image_width = s.width;
  st.image_height = s.height;
  LayerStack& ls = owner<LayerStack>(m);
  memset(&ls, 0, sizeof ls);
  ls.layer_rect_x1[0] = s.width;
  ls.layer_rect_y1[0] = s.height;

  Parent parent = Parent(rnd.below(4));
  int64_t first = 0;
  if (parent != framebuffer) {
    s.child = 2;
    int64_t x0 = rnd.from(0, s.width / 2), y0 = rnd.from(0, s.height / 2);
    ls.layer_rect_x0[1] = x0;
    ls.layer_rect_y0[1] = y0;
    ls.layer_rect_x1[1] = rnd.from(x0 + 1, s.width);
    ls.layer_rect_y1[1] = rnd.from(y0 + 1, s.height);
    if (parent == elided_over_framebuffer) {
      ls.layer_target[1] = 0;
    } else {
      ls.layer_target[1] = 1;
      ls.layer_additive[1] = parent == additive_plane ? 1 : 0;
      first = (ls.layer_rect_x1[1] - x0) * (ls.layer_rect_y1[1] - y0);
    }
  }
  int64_t c = s.child;
  // The child rect near the parent rect, sometimes reaching past it.
  int64_t p = c - 1;
  int64_t cw = rnd.below(5) == 0 ? 1 : rnd.from(1, 48), ch = rnd.below(5) == 0 ? 1 : rnd.from(1, 36);
  ls.layer_rect_x0[c] = rnd.from(ls.layer_rect_x0[p] - 6, ls.layer_rect_x1[p] - 1);
  ls.layer_rect_y0[c] = rnd.from(ls.layer_rect_y0[p] - 6, ls.layer_rect_y1[p] - 1);
  ls.layer_rect_x1[c] = ls.layer_rect_x0[c] + cw;
  ls.layer_rect_y1[c] = ls.layer_rect_y0[c] + ch;
  ls.layer_target[c] = c;
  ls.layer_additive[c] = rnd.below(3) == 0 ? 1 : 0;
  ls.layer_plane_base[c] = first;
  ls.layer_open_offset[c] = 128 * (c - 1);
  ls.layer_depth = c - 1;
  s.top = first + cw * ch;
  owner<PlaneState>(m).plane_store_top = s.top;

  static const int modes[] = {0, 0, 1, 2, 2, 3, 3, 3, 5, 5, 5};
  s.mode = modes[rnd.below(11)];
  StagedRecord r(m);
  r.set(17, 8.0f);
  float opacity = rnd.below(3) == 0 ? 1.0f : rnd.unit();
  if (rnd.below(12) == 0) opacity = rnd.below(2) ? 0.0f : rnd.between(-1.0f, 2.0f);
  r.set(11, opacity).set(16, float(ls.layer_additive[c]));
  random_clip(r, ls, p, i_family);
  if (rnd.below(3) == 0) {  // a radial mask (ignored in own-rect mode)
    float outer = rnd.between(0.5f, 30.0f);
    r.set(4, frame_coordinate(s.width))
        .set(5, frame_coordinate(s.height))
        .set(6, rnd.between(0.0f, 12.0f))
        .set(7, outer);
  }
  if (s.mode != 0) {
    float cx = 0.5f * float(ls.layer_rect_x0[c] + ls.layer_rect_x1[c]);
    float cy = 0.5f * float(ls.layer_rect_y0[c] + ls.layer_rect_y1[c]);
    float qx = rnd.between(float(ls.layer_rect_x0[p]) - 4.0f, float(ls.layer_rect_x1[p]) + 4.0f);
    float qy = rnd.between(float(ls.layer_rect_y0[p]) - 4.0f, float(ls.layer_rect_y1[p]) + 4.0f);
    random_transform(r, s.mode, cx, cy, qx, qy);
  }
  memcpy(replay_record(m, I64(ls.layer_open_offset[c])), staging(m), 128);

  uint8_t* fb = store(m, layout::framebuffer);
  uint8_t fill = uint8_t(rnd.next());
  for (int64_t i = 0; i < 4 * s.width * s.height; i++) fb[i] = rnd.below(6) == 0 ? uint8_t(rnd.next()) : fill;
  for (int64_t i = 0; i < s.top; i++) {
    float v[4] = {plane_value(), plane_value(), plane_value(), plane_value()};
    if (rnd.below(4) == 0) v[3] = 1.0f;
    memcpy(plane_store_base(m) + 16 * i, v, 16);
  }
  return s;
}

struct Totals {
  int cases = 0, mismatches = 0, drawn = 0, refused = 0;
  int drawn_by_mode[6] = {0, 0, 0, 0, 0, 0};
};

// Runs both paths on one scene from the same bytes and budget.
void compare(const Scene& s, Totals& t) {
  Mem m = s.m;
  uint8_t* fb = store(m, layout::framebuffer);
  uint8_t* ps = plane_store_base(m);
  size_t fb_bytes = size_t(4 * s.width * s.height), ps_bytes = size_t(16 * s.top);
  std::vector<uint8_t> fb0(fb, fb + fb_bytes), ps0(ps, ps + ps_bytes);
  int64_t& used = owner<WorkBudget>(m).work_budget_used;
  int64_t start = rnd.below(10) == 0 ? profile::work_budget_cap - int64_t(rnd.below(uint32_t(s.width * s.height + 1)))
                                 : int64_t(rnd.below(1000));

  used = start;
  int64_t fast_status = composite_layer(m, s.child);
  int64_t fast_used = used;
  std::vector<uint8_t> fb1(fb, fb + fb_bytes), ps1(ps, ps + ps_bytes);

  memcpy(fb, fb0.data(), fb_bytes);
  memcpy(ps, ps0.data(), ps_bytes);
  used = start;
  int64_t plain_status = composite_layer_by_pixel(m, s.child);

  t.cases++;
  bool same = fast_status == plain_status && fast_used == used && memcmp(fb1.data(), fb, fb_bytes) == 0 &&
              memcmp(ps1.data(), ps, ps_bytes) == 0;
  if (!same) {
    t.mismatches++;
    const LayerStack& ls = owner<LayerStack>(m);
    int64_t c = s.child;
    fprintf(stderr, "mode %d frame %lldx%lld child %lld rect (%lld, %lld, %lld, %lld) status %lld/%lld used %lld/%lld differs\n",
            s.mode, (long long)s.width, (long long)s.height, (long long)c, (long long)ls.layer_rect_x0[c],
            (long long)ls.layer_rect_y0[c], (long long)ls.layer_rect_x1[c], (long long)ls.layer_rect_y1[c],
            (long long)fast_status, (long long)plain_status, (long long)fast_used, (long long)used);
  }
  if (fast_status) t.refused++;
  if (memcmp(fb1.data(), fb0.data(), fb_bytes) != 0 || memcmp(ps1.data(), ps0.data(), ps_bytes) != 0) {
    t.drawn++;
    t.drawn_by_mode[s.mode]++;
  }
}

}  // namespace

int main() {
  Mem m = hosted::fresh_memory();
  Totals t;
  for (int round = 0; round < 12000; round++) compare(random_scene(m), t);
  CHECK_EQ(t.mismatches, 0);
  // The draw reaches every mode with something drawn, and budgets that refuse.
  CHECK(t.drawn > t.cases / 3);
  for (int mode : {0, 1, 2, 3, 5}) CHECK(t.drawn_by_mode[mode] > 300);
  CHECK(t.refused > 50);
  printf("%d layers, %d drew, %d refused\n", t.cases, t.drawn, t.refused);
  return check::summary();
}
