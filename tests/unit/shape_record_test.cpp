// The shape-record renderer as a whole: the pixels a record visits, its work charge, and what lands in
// the framebuffer, with records staged in memory.
#include <string.h>

#include "compose/clip.h"
#include "compose/layer_stack.h"
#include "shapes/shape_record.h"
#include "stream/state/stream_state.h"
#include "stream/state/work_budget.h"
#include "tests/hosted/hosted.h"
#include "tests/unit/check.h"
#include "tests/unit/layer_fixture.h"
#include "tests/unit/record_fixture.h"

namespace {

// An opaque red kind-0 rect at (x, y, w, h) with no border.
StagedRecord& red_rect(StagedRecord& r, float x, float y, float w, float h) {
  r.set(0, x).set(1, y).set(2, w).set(3, h).set(8, 1).set(11, 1).set(17, 0).set(19, 1);
  return r;
}

int64_t used(Mem m) { return owner<WorkBudget>(m).work_budget_used; }

const uint8_t* px(Mem m, int64_t w, int64_t x, int64_t y) {
  return m.base + layout::framebuffer + 4 * (y * w + x);
}

void charge_of_a_record_partly_outside() {
  // A 10 x 10 rect at (-5, -3) in a 20 x 20 frame: the padded box is [-6, 6) x [-4, 8), clamped to the
  // frame: columns 0..5, rows 0..7, 48 pixels, whatever their coverage.
  Mem m = LayerFixture(20, 20).m;
  StagedRecord r(m);
  red_rect(r, -5, -3, 10, 10);
  CHECK_EQ(decode_record_clip(m), 0);
  CHECK_EQ(draw_shape_record(m, 0), 0);
  CHECK_EQ(used(m), 48);
  CHECK_EQ(px(m, 20, 0, 0)[0], 255);
  CHECK_EQ(px(m, 20, 4, 6)[3], 255);
  CHECK_EQ(px(m, 20, 5, 6)[3], 0);  // the centre 5.5 lies outside the rect's right edge at 5
  CHECK_EQ(px(m, 20, 6, 0)[3], 0);

  // The budget: a record that just fits the cap draws, one unit more refuses it before any pixel.
  Mem a = LayerFixture(20, 20).m;
  owner<WorkBudget>(a).work_budget_used = budget_cap - 48;
  StagedRecord ra(a);
  red_rect(ra, -5, -3, 10, 10);
  CHECK_EQ(decode_record_clip(a), 0);
  CHECK_EQ(draw_shape_record(a, 0), 0);
  CHECK_EQ(used(a), budget_cap);
  Mem b = LayerFixture(20, 20).m;
  owner<WorkBudget>(b).work_budget_used = budget_cap - 47;
  StagedRecord rb(b);
  red_rect(rb, -5, -3, 10, 10);
  CHECK_EQ(decode_record_clip(b), 0);
  CHECK_EQ(draw_shape_record(b, 0), 1);
  CHECK_EQ(used(b), budget_cap - 47);
  CHECK_EQ(px(b, 20, 0, 0)[3], 0);
}

void nothing_visited_nothing_charged() {
  Mem m = LayerFixture(20, 20).m;
  StagedRecord r(m);
  red_rect(r, 30, 30, 5, 5);  // wholly outside
  CHECK_EQ(decode_record_clip(m), 0);
  CHECK_EQ(draw_shape_record(m, 0), 0);
  CHECK_EQ(used(m), 0);
  // A kind-0 clip box (field 22 < 0) that misses the padded box: x from 0 + 15 to 0 + 5.
  StagedRecord c(m);
  red_rect(c, 0, 0, 10, 10).set(20, 15).set(21, 0).set(22, -5).set(23, 10);
  CHECK_EQ(decode_record_clip(m), 0);
  CHECK_EQ(draw_shape_record(m, 0), 0);
  CHECK_EQ(used(m), 0);
  // A no-op charges nothing whatever its rect.
  StagedRecord n(m);
  red_rect(n, 0, 0, 20, 20).set(17, 12);
  CHECK_EQ(draw_shape_record(m, 12), 0);
  CHECK_EQ(used(m), 0);
  CHECK_EQ(px(m, 20, 10, 10)[3], 0);
}

void clip_box_of_kind_0() {
  // Rect 100 x 100 at (10, 10), fields 20..23 = (20, 30, -50, 60): columns 30..59 of rows 40..69.
  Mem m = LayerFixture(128, 128).m;
  StagedRecord r(m);
  red_rect(r, 10, 10, 100, 100).set(20, 20).set(21, 30).set(22, -50).set(23, 60);
  CHECK_EQ(decode_record_clip(m), 0);
  CHECK_EQ(draw_shape_record(m, 0), 0);
  CHECK_EQ(used(m), 30 * 30);
  CHECK_EQ(px(m, 128, 30, 40)[3], 255);
  CHECK_EQ(px(m, 128, 59, 69)[3], 255);
  CHECK_EQ(px(m, 128, 29, 40)[3], 0);
  CHECK_EQ(px(m, 128, 60, 40)[3], 0);
  CHECK_EQ(px(m, 128, 30, 70)[3], 0);
  // With field 22 positive the whole padded box [9, 111) is visited (clamped to the 128-pixel frame).
  Mem w = LayerFixture(128, 128).m;
  StagedRecord rw(w);
  red_rect(rw, 10, 10, 100, 100).set(20, 1).set(21, 1).set(22, 1).set(23, 1);
  CHECK_EQ(decode_record_clip(w), 0);
  CHECK_EQ(draw_shape_record(w, 0), 0);
  CHECK_EQ(used(w), 102 * 102);
}

void clip_coverage_zero_pixels_are_skipped() {
  // A clip covering only column 3: other pixels are charged but untouched.
  Mem m = LayerFixture(8, 1).m;
  memset(m.base + layout::framebuffer, 7, 32);
  StagedRecord r(m);
  red_rect(r, 0, 0, 8, 1).clip_rect(3, 0, 4, 1);
  CHECK_EQ(decode_record_clip(m), 0);
  CHECK_EQ(draw_shape_record(m, 0), 0);
  CHECK_EQ(used(m), 8);
  for (int x = 0; x < 8; x++) CHECK_EQ(px(m, 8, x, 0)[0], x == 3 ? 255 : 7);
}

}  // namespace

int main() {
  charge_of_a_record_partly_outside();
  nothing_visited_nothing_charged();
  clip_box_of_kind_0();
  clip_coverage_zero_pixels_are_skipped();
  return check::summary();
}
