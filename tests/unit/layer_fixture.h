// A hosted memory set up for layer tests: a frame with no layer open, begin-layer records staged and
// placed in the replay buffer at their replay offset, and direct access to plane pixels.
#pragma once
#include <stdint.h>
#include <string.h>

#include "compose/clip.h"
#include "compose/layer_stack.h"
#include "compose/layers.h"
#include "compose/plane_store.h"
#include "stream/state/replay_state.h"
#include "stream/state/stream_state.h"
#include "stream/state/work_budget.h"
#include "tests/hosted/hosted.h"
#include "tests/unit/check.h"
#include "tests/unit/record_fixture.h"

constexpr int64_t budget_cap = 134217728;

struct Rect {
  int64_t x0, y0, x1, y1;
};

struct LayerFixture {
  Mem m;

  LayerFixture(int64_t width, int64_t height, int64_t feature_level = 1)
      : LayerFixture(hosted::fresh_memory(), width, height, feature_level) {}

  // Over a memory in use: its small state is cleared (the bulk stores keep their bytes).
  LayerFixture(Mem memory, int64_t width, int64_t height, int64_t feature_level) : m(memory) {
    memset(m.base, 0, layout::state_block_bytes);
    StreamState& s = owner<StreamState>(m);
    s.family_flag = 1;
    s.feature_level_2 = feature_level >= 2;
    s.feature_level_3 = feature_level >= 3;
    s.image_width = width;
    s.image_height = height;
    LayerStack& l = ls();
    l.layer_rect_x1[0] = width;
    l.layer_rect_y1[0] = height;
  }

  LayerStack& ls() const { return owner<LayerStack>(m); }
  int64_t depth() const { return ls().layer_depth; }
  int64_t top() const { return plane_store_top(m); }
  int64_t used() const { return owner<WorkBudget>(m).work_budget_used; }
  void set_used(int64_t v) const { owner<WorkBudget>(m).work_budget_used = v; }
  Rect rect(int64_t d) const {
    return Rect{ls().layer_rect_x0[d], ls().layer_rect_y0[d], ls().layer_rect_x1[d], ls().layer_rect_y1[d]};
  }

  // A begin-layer record of opacity 1 in the staging buffer, no clip; the caller adds fields.
  StagedRecord layer(float opacity = 1.0f) const {
    StagedRecord r(m);
    r.set(17, 8.0f).set(11, opacity);
    return r;
  }

  // Opens the layer whose record is staged: copies it to the replay buffer at `offset`, decodes its
  // clip and runs begin_layer, as record execution does.
  int64_t open(int64_t offset = 0) const {
    memcpy(replay_record(m, I64(offset)), staging(m), 128);
    CHECK_EQ(decode_record_clip(m), 0);
    return begin_layer(m, offset);
  }

  // The four float32 of frame pixel (x, y) in the plane of depth d.
  float* plane_pixel(int64_t d, int64_t x, int64_t y) const {
    Rect r = rect(d);
    int64_t i = ls().layer_plane_base[d] + (y - r.y0) * (r.x1 - r.x0) + (x - r.x0);
    return reinterpret_cast<float*>(plane_store_base(m) + 16 * i);
  }
  void set_plane_pixel(int64_t d, int64_t x, int64_t y, float r, float g, float b, float a) const {
    const float v[4] = {r, g, b, a};
    memcpy(plane_pixel(d, x, y), v, 16);
  }
};

inline bool same_rect(Rect a, Rect b) { return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1; }
