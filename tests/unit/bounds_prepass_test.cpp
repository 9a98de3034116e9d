// The bounds pre-pass on a hosted memory: groups are written into the replay buffer by hand and
// walked, and the layer bounds table entries compared with rects worked out from the record boxes,
// clip rects, blur pads and transforms; then whole-frame replays through task_main, where the bounds
// decide the plane sizes and a group the pre-pass rejects is refused before anything is drawn.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "compose/bounds_prepass.h"
#include "compose/clip.h"
#include "compose/layer_stack.h"
#include "compose/plane_store.h"
#include "stream/state/replay_state.h"
#include "stream/state/stream_state.h"
#include "stream/state/work_budget.h"
#include "tests/hosted/hosted.h"
#include "tests/unit/check.h"

namespace {

struct Rec {
  uint8_t b[128];
  explicit Rec(float kind) {
    memset(b, 0, 128);
    set(17, kind).clip(-1000000.0f, -1000000.0f, 1000000.0f, 1000000.0f);
  }
  Rec& set(int field, float v) {
    memcpy(b + 4 * field, &v, 4);
    return *this;
  }
  Rec& rect(float x, float y, float w, float h) { return set(0, x).set(1, y).set(2, w).set(3, h); }
  Rec& clip(float x0, float y0, float x1, float y1) { return set(24, x0).set(25, y0).set(26, x1).set(27, y1); }
  Rec& affine(float a, float b_, float c, float d, float e, float f) {
    return set(19, 3).set(12, a).set(13, b_).set(20, c).set(14, d).set(15, e).set(21, f);
  }
};

Rec layer(float opacity = 0.5f) { return Rec(8).set(11, opacity); }
Rec end() { return Rec(9); }
Rec shape(float kind, float x, float y, float w, float h) {
  return Rec(kind).rect(x, y, w, h).set(8, 1).set(9, 1).set(10, 1).set(11, 1);
}

struct Box {
  float x0, y0, x1, y1;
};

struct Group {
  Mem m = hosted::fresh_memory();
  std::vector<Rec> recs;

  Group(int64_t width, int64_t height) {
    StreamState& s = owner<StreamState>(m);
    s.family_flag = 1;
    s.feature_level_2 = s.feature_level_3 = 1;
    s.image_width = width;
    s.image_height = height;
    owner<LayerStack>(m).layer_rect_x1[0] = width;
    owner<LayerStack>(m).layer_rect_y1[0] = height;
  }
  Group& add(const Rec& r) {
    recs.push_back(r);
    return *this;
  }
  int64_t run() {
    for (size_t i = 0; i < recs.size(); i++) memcpy(replay_record(m, I64(int64_t(128 * i))), recs[i].b, 128);
    // Stale entries show which ones the walk wrote.
    memset(store(m, layout::layer_bounds_table), 0x55, 16 * recs.size());
    return precompute_layer_bounds(m, int64_t(recs.size()));
  }
  Box entry(int64_t index) const {
    Box b;
    memcpy(&b, layer_bounds_entry(m, I64(128 * index)), 16);
    return b;
  }
  void check_entry(int64_t index, Box want) const {
    Box got = entry(index);
    CHECK_BITS(got.x0 + 0.0f, want.x0);  // + 0 turns a stored -0 upper bound into 0
    CHECK_BITS(got.y0 + 0.0f, want.y0);
    CHECK_BITS(got.x1 + 0.0f, want.x1);
    CHECK_BITS(got.y1 + 0.0f, want.y1);
  }
};

const Box empty_entry{0, 0, 0, 0};

// Own rect (0, 0, 0, 0), one rounded rectangle at (100, 100, 10, 10) without pad or clip: its box is
// (99, 99, 111, 111), the layer's bounds (0, 0, 111, 111), cut by a smaller frame.
void record_box_and_own_rect() {
  for (int64_t side : {200, 100}) {
    Group g(side, side);
    g.add(layer()).add(shape(0, 100, 100, 10, 10)).add(end());
    CHECK_EQ(g.run(), 0);
    float x1 = side >= 111 ? 111.0f : float(side);
    g.check_entry(0, Box{0, 0, x1, x1});
  }
}

void blur_pads() {
  struct Case {
    float sigma, pad;
  } cases[] = {{0, 0}, {0.1f, 1}, {1, 3}, {2, 6}, {2.5f, 8}, {64, 192}, {100, 192}};
  for (const Case& c : cases) {
    Group g(8, 8);
    memcpy(staging(g.m), layer().set(18, c.sigma).b, 128);
    CHECK(layer_blur_pad(g.m).raw() == c.pad);  // pad 0 is -0.0: -floor(-0.0)
  }
  // Sigma 2 (pad 6): the members' box and the clip both grow, so the plane reaches past the frame.
  Group g(200, 200);
  g.add(layer().rect(100, 100, 10, 10).set(18, 2)).add(shape(0, 100, 100, 10, 10)).add(end());
  g.add(layer().rect(0, 0, 10, 10).set(18, 2)).add(shape(0, 0, 0, 10, 10)).add(end());
  CHECK_EQ(g.run(), 0);
  g.check_entry(0, Box{93, 93, 117, 117});
  g.check_entry(3, Box{-6, -6, 17, 17});
}

// Clip rects: an empty clip with whole-number edges gives an empty entry and adds nothing to the
// parent; fractional edges of an empty clip still round outward to one pixel.
void empty_clips() {
  Group g(200, 100);
  g.add(layer().rect(5, 5, 10, 10));
  g.add(layer().clip(50, 0, 50, 100)).add(shape(0, 0, 0, 150, 50)).add(end());
  g.add(layer().clip(10.5f, 0, 10.4f, 100)).add(shape(5, 0, 0, 20, 20)).add(end());
  g.add(end());
  CHECK_EQ(g.run(), 0);
  g.check_entry(1, empty_entry);
  g.check_entry(4, Box{10, 0, 11, 21});
  g.check_entry(0, Box{5, 0, 15, 21});  // widened by the second child only: (10, 0, 11, 21)
}

// Own-rect layers: an own rect that rounds outward to 4096 x 4096 is taken as it is, beyond clip and
// frame; one 4096.5 wide gets its clipped, padded own rect; members never count.
void own_rect_layers() {
  Group g(100, 100);
  g.add(layer().set(19, 1).rect(-10.25f, 0, 4095.25f, 4096)).add(shape(0, 500, 500, 10, 10)).add(end());
  g.add(layer().set(19, 1).rect(0, 0, 4096.5f, 4096).set(18, 1)).add(shape(0, 500, 500, 10, 10)).add(end());
  g.add(layer().set(19, 1).rect(20, 20, 10, 10).clip(0, 0, 10, 10)).add(end());
  CHECK_EQ(g.run(), 0);
  g.check_entry(0, Box{-11, 0, 4085, 4096});
  g.check_entry(3, Box{-3, -3, 103, 103});  // clip (0, 0, 100, 100) grown by the pad 3
  g.check_entry(6, empty_entry);            // its padded own rect is wholly clipped away
}

// Record boxes by kind: pads, the no-op's pad, the rotated mask image, clip boxes and the clip rect.
void record_boxes() {
  struct Case {
    const char* what;
    Rec rec;
    Box want;
  };
  const Case cases[] = {
      {"rounded rect, softness 2: pad 5", shape(0, 10, 10, 5, 5).set(18, 2), {5, 5, 20, 20}},
      {"box shadow, blur 2: pad 7", shape(1, 10, 10, 5, 5).set(18, 2), {3, 3, 22, 22}},
      {"inset shadow: pad 1 whatever field 18", shape(3, 10, 10, 5, 5).set(18, 2), {9, 9, 16, 16}},
      {"no-op, field 18 = 3: pad 4", shape(12, 10, 10, 5, 5).set(18, 3), {6, 6, 19, 19}},
      {"backdrop filter: pad 1", shape(13, 10, 10, 5, 5).set(18, 3), {9, 9, 16, 16}},
      {"mask image: no pad", shape(2, 10, 20, 40, 10), {10, 20, 50, 30}},
      {"clip box inside", shape(0, 10, 10, 100, 100).set(20, 20).set(21, 30).set(22, -50).set(23, 60),
       {30, 40, 60, 70}},
      {"clip box outside: empty, not inverted", shape(0, 10, 10, 100, 100).set(20, 200).set(21, 30).set(22, -250).set(23, 60),
       {210, 40, 210, 70}},
      {"clip box of a shadow", shape(1, 10, 10, 100, 100).set(20, 0).set(21, 0).set(22, -40).set(23, 200),
       {10, 10, 50, 111}},
      {"clip rect", shape(5, 10, 10, 100, 100).clip(0, 20.5f, 50, 1000), {9, 20.5f, 50, 111}},
  };
  for (const Case& c : cases) {
    Group g(8, 8);
    memcpy(staging(g.m), c.rec.b, 128);
    CHECK_EQ(decode_record_clip(g.m), 0);
    float k;
    memcpy(&k, c.rec.b + 68, 4);
    CHECK_EQ(record_bounds(g.m, int64_t(k)), 0);
    const RecordBounds& r = owner<BoundsState>(g.m).record;
    bool ok = r.x0.raw() == c.want.x0 && r.y0.raw() == c.want.y0 && r.x1.raw() == c.want.x1 && r.y1.raw() == c.want.y1;
    CHECK(ok);
    if (!ok) fprintf(stderr, "    %s: %g %g %g %g\n", c.what, r.x0.raw(), r.y0.raw(), r.x1.raw(), r.y1.raw());
  }
  // A mask image turned a quarter about its centre: width and height exchanged about the centre
  // (30, 25), up to the rounding of the sine and cosine.
  Group g(8, 8);
  memcpy(staging(g.m), shape(2, 10, 20, 40, 10).set(16, 1.57079637f).b, 128);
  CHECK_EQ(decode_record_clip(g.m), 0);
  record_bounds(g.m, 2);
  const RecordBounds& r = owner<BoundsState>(g.m).record;
  CHECK(fabsf(r.x0.raw() - 25) < 1e-5f && fabsf(r.y0.raw() - 5) < 1e-5f);
  CHECK(fabsf(r.x1.raw() - 35) < 1e-5f && fabsf(r.y1.raw() - 45) < 1e-5f);
}

// Transformed layers: a singular one gets an empty entry and adds nothing; a first transformed layer
// is clipped by the frame and its own clip only, not by its untransformed ancestors; a transformed
// layer under a transformed one starts from its parent's clip in the parent's space.
void transformed_layers() {
  Group g(200, 200);
  g.add(layer().rect(5, 5, 10, 10));
  g.add(layer().affine(1, 2, 0, 2, 4, 0)).add(shape(0, 50, 50, 10, 10)).add(end());
  g.add(end());
  CHECK_EQ(g.run(), 0);
  g.check_entry(1, empty_entry);
  g.check_entry(0, Box{5, 5, 15, 15});

  Group h(200, 200);
  h.add(layer().clip(0, 0, 50, 50));
  h.add(layer().affine(1, 0, 0, 0, 1, 0).rect(100, 100, 10, 10)).add(shape(0, 100, 100, 10, 10)).add(end());
  h.add(layer().rect(100, 100, 10, 10)).add(shape(0, 100, 100, 10, 10)).add(end());  // untransformed: clipped away
  h.add(end());
  CHECK_EQ(h.run(), 0);
  h.check_entry(1, Box{99, 99, 111, 111});
  h.check_entry(4, empty_entry);
  h.check_entry(0, Box{0, 0, 50, 50});

  // Parent: scale 2, so its clip in its own space is (0, 0, 100, 100). Child: translate by (10, 0),
  // its clip (-10, 0, 90, 100); its rect's box (79, 9, 101, 31) is cut to x1 = 90 and, moved by 10,
  // widens the parent to (0, 0, 100, 31).
  Group t(200, 200);
  t.add(layer().affine(2, 0, 0, 0, 2, 0));
  t.add(layer().affine(1, 0, 10, 0, 1, 0).rect(80, 10, 20, 20)).add(shape(0, 80, 10, 20, 20)).add(end());
  t.add(end());
  CHECK_EQ(t.run(), 0);
  t.check_entry(1, Box{79, 9, 90, 31});
  t.check_entry(0, Box{0, 0, 100, 31});

  // A rotation (level-2 shorthand) a quarter turn about (50, 50). The child's entry stays in its own
  // space: its own rect (0, 0, 0, 0) and the box (59, 9, 71, 21). Turned forward, (0, 0, 71, 21) becomes
  // about (79, 0, 100, 71) (the float32 cosine, -4.37e-8, moves no corner by a whole unit), which widens
  // the parent's own rect (0, 0, 0, 0) to (0, 0, 100, 71).
  Group r(100, 100);
  r.add(layer().rect(0, 0, 0, 0));
  r.add(layer().set(13, 1.57079637f).set(14, 50).set(15, 50)).add(shape(0, 60, 10, 10, 10)).add(end());
  r.add(end());
  CHECK_EQ(r.run(), 0);
  r.check_entry(1, Box{0, 0, 71, 21});
  Box p = r.entry(0);
  CHECK(p.x0 == 0 && p.y0 == 0 && p.x1 == 100 && p.y1 == 71);
}

// Bounds of exactly 2^23 are accepted; a transformed child whose forward box pushes its parent past
// 2^23 fails the pre-pass. The parent scales by 2^-13, so over a frame 1024 wide its clip in its own
// space reaches 1024 * 8192 = 8388608. The child is projective with w = 1 - y: its clip in its own
// space is about (0, 0, 1e6, 0.99988), its member's box (-1, -1, 11, 1.5) gives it the entry
// (0, 0, 11, 1), and mapped forward the edge x = 11 crosses the near plane at y = 0.999999, where
// 11 / 1e-6 is clamped to 1e7: the parent's bounds reach its clip, 8388608 or, 1025 wide, 8396800.
void bound_limit() {
  for (int64_t width : {1024, 1025}) {
    Group g(width, 1);
    g.add(layer().affine(1.0f / 8192, 0, 0, 0, 1.0f / 8192, 0));
    g.add(layer().affine(1, 0, 0, 0, 1, 0).set(19, 5).set(8, 0).set(9, -1).set(10, 1));
    g.add(shape(5, 0, 0, 10, 0.5f)).add(end());
    g.add(end());
    int64_t status = g.run();
    g.check_entry(1, Box{0, 0, 11, 1});
    if (width == 1024) {
      CHECK_EQ(status, 0);
      g.check_entry(0, Box{0, 0, 8388608, 8192});
    } else {
      CHECK_EQ(status, 1);
      g.check_entry(0, empty_entry);
    }
  }
}

// A member whose clip block is invalid (an infinite feather) fails the pre-pass.
void invalid_member_clip() {
  Group g(16, 16);
  Rec bad = shape(0, 1, 1, 4, 4);
  bad.b[112] = 0x00;
  bad.b[113] = 0x7C;
  g.add(layer()).add(shape(0, 1, 1, 4, 4)).add(bad).add(end());
  CHECK_EQ(g.run(), 1);
}

// --- Whole-frame replays through task_main ---

void put_u32(std::vector<uint8_t>& v, uint32_t w) {
  for (int i = 0; i < 4; i++) v.push_back(uint8_t(w >> (8 * i)));
}

// A VSS3 stream (blur allowed) with a 1 x 1 mask atlas and clear colour 0.
std::vector<uint8_t> stream(uint32_t width, uint32_t height, const std::vector<Rec>& recs) {
  std::vector<uint8_t> v = {'V', 'S', 'S', '3'};
  put_u32(v, width);
  put_u32(v, height);
  put_u32(v, uint32_t(recs.size()));
  put_u32(v, 1);
  put_u32(v, 1);
  for (int i = 0; i < 4; i++) put_u32(v, 0);
  v.push_back(0);
  for (const Rec& r : recs) v.insert(v.end(), r.b, r.b + 128);
  return v;
}

int run(const std::vector<uint8_t>& input, Mem& m) {
  hosted::set_input(input);
  m = hosted::fresh_memory();
  int64_t status = 2;
  if (hosted::traps([&] { status = task_main(m); })) return 2;
  return int(status);
}

bool framebuffer_is_zero(Mem m, int64_t bytes) {
  const uint8_t* p = store(m, layout::framebuffer);
  for (int64_t i = 0; i < bytes; i++)
    if (p[i]) return false;
  return true;
}

// The frame is the largest of the small profile, so a plane over it would need 1,048,576 pixels, four
// times the small plane store. A blurred layer holding a small rect gets a plane of its bounds only
// and renders; one holding a rect over the whole frame has bounds past the store and fails.
void bounds_decide_plane_sizes() {
  const uint32_t side = 1024;
  {
    std::vector<Rec> recs = {layer().set(18, 1), shape(0, 300, 200, 20, 10), end()};
    Mem m;
    CHECK_EQ(run(stream(side, side, recs), m), 0);
    const LayerStack& ls = owner<LayerStack>(m);
    // The own rect (0, 0, 0, 0) and the box (299, 199, 321, 211), grown by the pad 3 (the clip, the
    // frame grown by the pad, allows it): 327 x 217 pixels, which with the blur's scratch of the same
    // size fit the small store too. The rect stays in the stack after the layer closed.
    CHECK_EQ(ls.layer_rect_x0[1], -3);
    CHECK_EQ(ls.layer_rect_y0[1], -3);
    CHECK_EQ(ls.layer_rect_x1[1], 324);
    CHECK_EQ(ls.layer_rect_y1[1], 214);
    CHECK(!framebuffer_is_zero(m, 4 * side * side));
  }
  {
    std::vector<Rec> recs = {layer().set(18, 1).rect(400, 300, 0, 0), shape(0, 500, 400, 20, 10), end()};
    Mem m;
    CHECK_EQ(run(stream(side, side, recs), m), 0);
    const LayerStack& ls = owner<LayerStack>(m);
    CHECK_EQ(ls.layer_rect_x0[1], 397);
    CHECK_EQ(ls.layer_rect_y0[1], 297);
  }
  {
    std::vector<Rec> recs = {layer().set(18, 1), shape(0, 0, 0, side, side), end()};
    Mem m;
    int want = int64_t(side + 6) * (side + 6) <= plane_store_capacity_pixels ? 0 : 64;
    CHECK_EQ(want, 64);  // (1030 x 1030 exceeds both profiles' stores)
    CHECK_EQ(run(stream(side, side, recs), m), want);
  }
}

// A group the pre-pass rejects is refused before any of it is drawn: nothing charged, nothing drawn.
// The same group with a valid clip block renders (and charges its first rect).
void rejected_before_drawing() {
  for (bool valid : {true, false}) {
    Rec last = shape(0, 2, 2, 4, 4);
    if (!valid) {
      last.b[112] = 0x00;
      last.b[113] = 0x7C;
    }
    std::vector<Rec> recs = {layer().set(18, 1), shape(0, 1, 1, 4, 4), last, end()};
    Mem m;
    CHECK_EQ(run(stream(16, 16, recs), m), valid ? 0 : 64);
    int64_t used = owner<WorkBudget>(m).work_budget_used;
    if (valid) {
      CHECK(used > 0);
    } else {
      CHECK_EQ(used, 0);
      CHECK(framebuffer_is_zero(m, 16 * 16 * 4));
      CHECK_EQ(plane_store_top(m), 0);
    }
  }
}

}  // namespace

int main() {
  record_box_and_own_rect();
  blur_pads();
  empty_clips();
  own_rect_layers();
  record_boxes();
  transformed_layers();
  bound_limit();
  invalid_member_clip();
  bounds_decide_plane_sizes();
  rejected_before_drawing();
  return check::summary();
}
