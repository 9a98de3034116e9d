// The comparison of a shape kind's row loops with the per-pixel path: for each case a frame of random
// size, a target (the framebuffer, an ordinary plane or an additive plane) filled with content the
// blends read, and a record staged by the caller's generator; draw_shape_record and
// draw_shape_record_per_pixel then run from the same bytes and budget, and their status, target bytes
// and charge must be identical. In the wide mode every target is a plane wider than a frame row, as a
// transformed layer of a whole-frame replay gets one from the bounds table.
#pragma once
#include <stdio.h>
#include <string.h>

#include <vector>

#include "compose/bounds_prepass.h"
#include "shapes/record_box.h"
#include "shapes/record_fields.h"
#include "shapes/shape_pixel.h"
#include "shapes/shape_record.h"
#include "tests/unit/layer_fixture.h"
#include "tests/unit/shape_random.h"

namespace shape_compare {

// The bytes a record can change: the frame, and the plane store up to the highest plane in use.
struct Snapshot {
  std::vector<uint8_t> frame, planes;
  int64_t used;
};

inline Snapshot take(const LayerFixture& f, int64_t w, int64_t h) {
  Snapshot s;
  const uint8_t* fb = f.m.base + layout::framebuffer;
  s.frame.assign(fb, fb + 4 * w * h);
  const uint8_t* ps = plane_store_base(f.m);
  s.planes.assign(ps, ps + 16 * f.top());
  s.used = f.used();
  return s;
}

inline void restore(const LayerFixture& f, const Snapshot& s) {
  memcpy(f.m.base + layout::framebuffer, s.frame.data(), s.frame.size());
  memcpy(plane_store_base(f.m), s.planes.data(), s.planes.size());
  f.set_used(s.used);
}

inline bool same(const Snapshot& a, const Snapshot& b) {
  return a.used == b.used && a.frame == b.frame && a.planes == b.planes;
}

// Content the blends read: uniform stretches (where the framebuffer's memo applies) broken by noise,
// and premultiplied plane pixels.
inline void fill_targets(const LayerFixture& f, ShapeRandom& rnd, int64_t w, int64_t h) {
  uint8_t* fb = f.m.base + layout::framebuffer;
  uint32_t fill = rnd.u32();
  for (int64_t i = 0; i < w * h; i++) {
    uint32_t v = rnd.below(6) == 0 ? rnd.u32() : fill;
    if (rnd.below(64) == 0) fill = rnd.u32();
    memcpy(fb + 4 * i, &v, 4);
  }
  float* p = reinterpret_cast<float*>(plane_store_base(f.m));
  for (int64_t i = 0; i < f.top(); i++) {
    float a = rnd.unit();
    for (int k = 0; k < 3; k++) p[4 * i + k] = a * rnd.unit();
    p[4 * i + 3] = a;
  }
}

// Runs `cases` cases of the kind; gen(rnd, m, w, h) stages a record of the kind (and whatever state it
// reads) in a w x h frame and returns false to skip an invalid one. Returns the number of mismatches;
// checks that most cases drew something, or the comparison would prove nothing. failed_mid_draw, when
// given, counts the cases whose record failed after blending some pixels (a shader's failure).
//
// wide: every target is a plane two to three frame rows wide (the rect that begin_layer of a
// whole-frame replay takes from the bounds table, not cut by the frame) and a few rows high, and the
// generator stages its record for a frame of the plane's size; at least a sixth of the cases must
// visit more columns than a frame row has.
template <class Gen>
int compare_paths(int64_t kind, int cases, uint64_t seed, Gen gen, int* failed_mid_draw = nullptr, bool wide = false) {
  ShapeRandom rnd(seed);
  Mem memory = hosted::fresh_memory();
  int mismatches = 0, drawn = 0, skipped = 0, wide_ranges = 0;
  for (int n = 0; n < cases; n++) {
    int64_t w = 40 + rnd.below(260), h = wide ? 2 + rnd.below(12) : 20 + rnd.below(120);
    int64_t pw = wide ? 2 * profile::max_image_side + rnd.below(uint32_t(profile::max_image_side)) : 0;
    LayerFixture f(memory, w, h, 5);
    StreamState& st = owner<StreamState>(f.m);
    st.family_flag = rnd.below(2);
    st.mask_atlas_width = st.mask_atlas_height = 1;  // a stream with a magic: clip blocks allowed
    int64_t target = wide ? 1 + rnd.below(2) : rnd.below(3);  // framebuffer, ordinary plane, additive plane
    if (wide) {
      StagedRecord l = f.layer(0.5f);
      if (target == 2) l.set(16, 1.0f);
      owner<ReplayState>(f.m).whole_frame_replay = 1;
      const float bounds[4] = {0.0f, 0.0f, float(pw), float(h)};
      memcpy(layer_bounds_entry(f.m, I64(0)), bounds, 16);
      CHECK_EQ(f.open(0), 0);
      w = pw;
    } else if (target > 0) {
      StagedRecord l = f.layer(0.5f);
      if (target == 2) l.set(16, 1.0f);
      float x0 = float(rnd.below(uint32_t(w / 8)));
      float y0 = float(rnd.below(uint32_t(h / 8)));
      float x1 = float(w - rnd.below(8));
      float y1 = float(h - rnd.below(8));
      l.clip_rect(x0, y0, x1, y1);
      CHECK_EQ(f.open(0), 0);
    }
    fill_targets(f, rnd, w, h);
    if (!gen(rnd, f.m, w, h)) {
      skipped++;
      continue;
    }
    if (wide) {
      RecordFields rf;
      load_record_fields(f.m, rf);
      PixelRange pr = record_pixel_range(f.m, rf, kind);
      if (pr.ix1 - pr.ix0 > profile::max_image_side && pr.iy0 < pr.iy1) wide_ranges++;
    }
    if (rnd.below(16) == 0) f.set_used(budget_cap - rnd.below(uint32_t(w * h)));  // charges near the cap
    Snapshot before = take(f, w, h);
    int64_t fast = draw_shape_record(f.m, kind);
    Snapshot after_fast = take(f, w, h);
    restore(f, before);
    int64_t plain = draw_shape_record_per_pixel(f.m, kind);
    Snapshot after_plain = take(f, w, h);
    if (fast != plain || !same(after_fast, after_plain)) {
      if (mismatches++ < 5)
        fprintf(stderr, "kind %lld case %d (%lld x %lld, target %lld) differs\n", (long long)kind, n, (long long)w,
                (long long)h, (long long)target);
    }
    bool changed = after_plain.frame != before.frame || after_plain.planes != before.planes;
    if (changed) drawn++;
    if (failed_mid_draw && plain == 1 && changed) ++*failed_mid_draw;
  }
  printf("kind %lld: %d cases, %d skipped as invalid, %d drew", (long long)kind, cases, skipped, drawn);
  if (wide) printf(", %d visited more columns than a frame row has", wide_ranges);
  printf("\n");
  CHECK(drawn > cases / 3);
  if (wide) CHECK(wide_ranges > cases / 6);
  return mismatches;
}

}  // namespace shape_compare
