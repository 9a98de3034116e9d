// The top-level replay on a hosted memory, through task_main: the band geometry (each band's plane
// holds exactly that band's rows, the last band ends at the image height), the whole-frame detection
// and the payload slots of recorded records.
//
// Planes are not cleared when they are released, so after the run the plane store still shows the
// bands: the store is filled with 0xFF bytes before the run, each band zeroes the plane of its top-level
// layer at pixel 0, and the probe in the image's last row is drawn only in the last band.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "compose/plane_store.h"
#include "stream/state/replay_state.h"
#include "tests/hosted/hosted.h"
#include "tests/unit/check.h"

namespace {

struct Rec {
  uint8_t b[128];
  Rec(float kind) {
    memset(b, 0, 128);
    set(17, kind).set(24, -1000000.0f).set(25, -1000000.0f).set(26, 1000000.0f).set(27, 1000000.0f);
  }
  Rec& set(int field, float v) {
    memcpy(b + 4 * field, &v, 4);
    return *this;
  }
};

Rec begin_layer_rec(float opacity) { return Rec(8).set(11, opacity); }
Rec end_layer_rec() { return Rec(9); }
Rec white_rect(float x, float y, float w, float h) {
  return Rec(0).set(0, x).set(1, y).set(2, w).set(3, h).set(8, 1).set(9, 1).set(10, 1).set(11, 1);
}

void put_u32(std::vector<uint8_t>& v, uint32_t w) {
  for (int i = 0; i < 4; i++) v.push_back(uint8_t(w >> (8 * i)));
}

// A stream of revision "VSS<level>" (levels 1 to 5, single texture): header, extension with a 1 x 1
// mask atlas and clear colour 0, the empty texture from level 4 on, then the records; `after` is
// appended behind record `after_index` (a payload).
std::vector<uint8_t> stream(int level, uint32_t width, uint32_t height, const std::vector<Rec>& recs,
                            int after_index = -1, const std::vector<uint8_t>& after = {}) {
  std::vector<uint8_t> v = {'V', 'S', 'S', uint8_t('0' + level)};
  put_u32(v, width);
  put_u32(v, height);
  put_u32(v, uint32_t(recs.size()));
  put_u32(v, 1);
  put_u32(v, 1);
  for (int i = 0; i < 4; i++) put_u32(v, 0);
  v.push_back(0);  // the atlas byte
  if (level >= 4) {
    put_u32(v, 0);
    put_u32(v, 0);
  }
  for (size_t i = 0; i < recs.size(); i++) {
    v.insert(v.end(), recs[i].b, recs[i].b + 128);
    if (int(i) == after_index) v.insert(v.end(), after.begin(), after.end());
  }
  return v;
}

// Runs task_main over a fresh memory whose plane store is first filled with 0xFF bytes.
int run(const std::vector<uint8_t>& input, Mem& m) {
  hosted::set_input(input);
  m = hosted::fresh_memory();
  memset(plane_store_base(m), 0xFF, size_t(plane_store_capacity_bytes));
  int64_t status = 2;
  if (hosted::traps([&] { status = task_main(m); })) return 2;
  return int(status);
}

uint32_t plane_word(Mem m, int64_t pixel, int channel) {
  uint32_t u;
  memcpy(&u, plane_store_base(m) + 16 * pixel + 4 * channel, 4);
  return u;
}

void band_geometry() {
  struct Case {
    int64_t width, height, band, last_band;
  };
  const Case cases[] = {
#if defined(VOSH_PROFILE_LARGE)
      {4096, 40, 16, 8},
      {3000, 55, 21, 13},
      {16, 4096, 4096, 4096},
      {17, 3856, 3855, 1},
#endif
      {1000, 143, 65, 13},
      {1024, 130, 64, 2},
      {16, 1024, 4096, 1024},
      {100, 700, 655, 45},
  };
  for (const Case& c : cases) {
    std::vector<Rec> recs = {begin_layer_rec(0.5f), white_rect(0, float(c.height - 1), float(c.width), 1),
                             end_layer_rec()};
    Mem m;
    CHECK_EQ(run(stream(1, uint32_t(c.width), uint32_t(c.height), recs), m), 0);
    int64_t tallest = c.band < c.height ? c.band : c.height;
    int64_t first_untouched = tallest * c.width;
    CHECK(plane_word(m, first_untouched - 1, 3) != 0xFFFFFFFFu);   // the tallest band's plane ends here
    CHECK_EQ(plane_word(m, first_untouched, 0), 0xFFFFFFFFu);       // beyond every band's plane
    int64_t row = (c.last_band - 1) * c.width;                       // the probe row in the last band
    CHECK_EQ(plane_word(m, row, 0), 0x3F800000u);                    // 1.0
    CHECK_EQ(plane_word(m, row + c.width - 1, 3), 0x3F800000u);
    if (c.last_band > 1) CHECK_EQ(plane_word(m, row - 1, 3), 0u);  // the row above it: not drawn
    if (c.last_band < tallest)
      CHECK_EQ(plane_word(m, row + c.width, 3), 0u);  // the earlier band's plane continues: zero
    if (plane_word(m, row, 0) != 0x3F800000u) fprintf(stderr, "    width %lld\n", (long long)c.width);
    // After the group the depth-0 rect is the frame again.
    const LayerStack& ls = owner<LayerStack>(m);
    CHECK_EQ(ls.layer_rect_y0[0], 0);
    CHECK_EQ(ls.layer_rect_y1[0], c.height);
    CHECK_EQ(ls.layer_depth, 0);
    CHECK_EQ(plane_store_top(m), 0);
  }
}

// whole_frame_replay is decided while the group is recorded: by the opening record or any record in
// it. Such groups run once over the whole frame.
void whole_frame_detection() {
  Rec plain = begin_layer_rec(0.5f), probe = white_rect(0, 0, 1, 1), end = end_layer_rec();
  Rec blurred = begin_layer_rec(0.5f).set(18, 2.0f);
  Rec rotated = begin_layer_rec(0.5f).set(13, 0.5f);
  Rec affine = begin_layer_rec(0.5f).set(19, 3.0f).set(12, 1.0f).set(15, 1.0f);
  Rec backdrop = Rec(13).set(2, 1).set(3, 1).set(19, 1);
  struct Case {
    int level;
    std::vector<Rec> recs;
    int64_t flag;
    int status;
  };
  const Case cases[] = {
      {3, {plain, probe, end}, 0, 0},
      {3, {blurred, probe, end}, 1, 0},
      {3, {plain, probe, plain, end, blurred, end, end}, 1, 0},
      {2, {plain, rotated, end, end}, 1, 0},
      {1, {plain, rotated, end, end}, 0, 0},  // below level 2 field 13 is not a rotation
      {1, {plain, affine, end, end}, 1, 0},
      {5, {plain, probe, backdrop, end}, 1, 0},
  };
  for (const Case& c : cases) {
    Mem m;
    int status = run(stream(c.level, 4, 2, c.recs), m);
    CHECK_EQ(status, c.status);
    CHECK_EQ(owner<ReplayState>(m).whole_frame_replay, c.flag);
  }
}

// A recorded record's payload goes to the slot of its index within the group.
void payload_slots() {
  std::vector<uint8_t> payload(80, 0);
  const float one = 1.0f, half = 0.5f;
  memcpy(payload.data(), &one, 4);
  memcpy(payload.data() + 76, &half, 4);
  Rec backdrop = Rec(13).set(2, 1).set(3, 1).set(19, 1).set(18, 1);
  std::vector<Rec> recs = {begin_layer_rec(0.5f), white_rect(0, 0, 1, 1), white_rect(0, 0, 1, 1),
                           begin_layer_rec(0.5f), white_rect(0, 0, 1, 1), backdrop, end_layer_rec(), end_layer_rec()};
  Mem m;
  run(stream(5, 4, 2, recs, 5, payload), m);
  CHECK(memcmp(store(m, layout::payload_store) + 80 * 5, payload.data(), 80) == 0);
  const uint8_t* slot0 = store(m, layout::payload_store);
  bool zero = true;
  for (int i = 0; i < 80; i++) zero = zero && slot0[i] == 0;
  CHECK(zero);
  // The recorded records sit at 128 * index in the replay buffer.
  CHECK(memcmp(store(m, layout::replay_buffer) + 128 * 5, backdrop.b, 128) == 0);
  CHECK(memcmp(store(m, layout::replay_buffer) + 128 * 7, recs[7].b, 128) == 0);
}

}  // namespace

int main() {
  band_geometry();
  whole_frame_detection();
  payload_slots();
  return check::summary();
}
