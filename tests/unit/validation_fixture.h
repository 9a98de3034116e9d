// Records and stream state for the record-validation tests: a 128-byte record built in the test, a
// valid template of every kind, the revision / atlas / texture state a case runs under, and guarded
// calls (a trap counts as its own result, so one faulty case does not end the run).
#pragma once
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <initializer_list>
#include <utility>
#include <vector>

#include "stream/state/stream_state.h"
#include "stream/state/texture_state.h"
#include "support/mem.h"
#include "tests/hosted/hosted.h"
#include "tests/unit/check.h"

namespace vt {

constexpr float inf = INFINITY;
constexpr float above_limit = 1000000.0625f;  // the next float above 1,000,000

struct Rec {
  uint8_t b[128] = {};
  Rec& f(int k, float v) {
    memcpy(b + 4 * k, &v, 4);
    return *this;
  }
  Rec& fs(int k, std::initializer_list<float> vs) {
    for (float v : vs) f(k++, v);
    return *this;
  }
  Rec& bits(int k, uint32_t v) {
    memcpy(b + 4 * k, &v, 4);
    return *this;
  }
  Rec& byte(int at, uint8_t v) {
    b[at] = v;
    return *this;
  }
  float get(int k) const {
    float v;
    memcpy(&v, b + 4 * k, 4);
    return v;
  }
  std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(b, b + 128); }
};

// Revision, mask atlas and texture state a case runs under.
struct Env {
  int64_t level2, level3, level5;
  int64_t atlas_width;  // 0: a legacy stream
  int64_t textures;     // 0 none, 1 a single texture, 2 a texture array
};
constexpr Env legacy{0, 0, 0, 0, 0};
constexpr Env level1{0, 0, 0, 16, 0};
constexpr Env level2{1, 0, 0, 16, 0};
constexpr Env level3{1, 1, 0, 16, 0};
constexpr Env level4{1, 1, 0, 16, 1};
constexpr Env level5{1, 1, 1, 16, 1};
constexpr Env level5_array{1, 1, 1, 16, 2};

// The single texture of level4 / level5 and the two textures of level5_array.
constexpr int64_t single_w = 8, single_h = 4;
constexpr int64_t tex0_w = 8, tex0_h = 4, tex1_w = 3, tex1_h = 5, tex1_offset = 32;

inline void apply(Mem m, const Env& e) {
  StreamState& s = owner<StreamState>(m);
  s.feature_level_2 = e.level2;
  s.feature_level_3 = e.level3;
  s.feature_level_5 = e.level5;
  s.texture_array_mode = e.textures == 2 ? 1 : 0;
  s.family_flag = 1;
  s.mask_atlas_width = e.atlas_width;
  s.mask_atlas_height = e.atlas_width;
  TextureState& t = owner<TextureState>(m);
  memset(&t, 0, sizeof t);
  if (e.textures == 2) {
    t.texture_count = 2;
    t.texture_widths[0] = tex0_w;
    t.texture_heights[0] = tex0_h;
    t.texture_offsets[0] = 0;
    t.texture_widths[1] = tex1_w;
    t.texture_heights[1] = tex1_h;
    t.texture_offsets[1] = tex1_offset;
  } else if (e.textures == 1) {
    t.current_texture_width = single_w;
    t.current_texture_height = single_h;
  }
}

inline void stage(Mem m, const Rec& r) { memcpy(staging(m), r.b, 128); }

// f(m) under a trap guard: -1 when it trapped.
template <class F>
int64_t guarded(Mem m, F f) {
  int64_t result = -1;
  if (hosted::traps([&] { result = f(m); })) return -1;
  return result;
}

// A valid record of every kind under level5 (and level5_array for kind 7 with field 16 = 0).
inline Rec tmpl(int kind) {
  Rec r;
  r.fs(0, {1, 2, 10, 20});                                    // rect
  r.fs(8, {0.25f, 0.125f, 0.5f, 0.5f});                       // colour 1
  r.fs(12, {0.1f, 0.2f, 0.3f, 0.4f});                         // colour 2
  r.fs(24, {-1000000.0f, -1000000.0f, 1000000.0f, 1000000.0f});  // the no-clip default
  r.f(17, float(kind));
  switch (kind) {
    case 0:  // rounded rect with a border and per-side widths
      r.fs(4, {1, 2, -3, 0}).f(16, 1).f(18, 1).f(19, 1).fs(20, {1, 2, 3, 4});
      break;
    case 1:  // box shadow with a cut-out box
      r.fs(4, {2, 2, 2, 2}).f(18, 3).fs(20, {1, 1, 4, 4});
      break;
    case 2:  // mask image, rotated
      r.f(16, -0.5f).f(19, 1).fs(20, {0, 0, 4, 4});
      break;
    case 3:  // inset shadow with a negative spread
      r.f(16, -2).f(18, 1).fs(20, {-1, 1, 0, 0});
      break;
    case 4:  // vertical gradient: bottom colour in 20..23
      r.f(16, 1).fs(20, {0.2f, 0.2f, 0.2f, 0.2f});
      break;
    case 5:  // line with round caps
      r.fs(4, {1, 2, 9, 20}).f(16, 1.5f).f(18, 1);
      break;
    case 6:  // triangle
      r.fs(4, {1, 2, 9, 2}).f(16, 7).fs(20, {5, 20, 0, 0});
      break;
    case 7:  // textured rect: negative tile origin, the whole 8 x 4 source
      r.fs(4, {1, 1, 1, 1}).fs(12, {-5, -5, 4, 2}).f(16, 0).f(18, 255).f(19, 4).fs(20, {0, 0, 8, 4});
      break;
    case 8:  // plain begin layer
      r.fs(8, {0, 0, 0, 1}).fs(12, {0, 0, 0, 0});
      break;
    case 9:  // end layer
      r.fs(0, {0, 0, 0, 0}).fs(8, {0, 0, 0, 0}).fs(12, {0, 0, 0, 0});
      break;
    case 10:  // dashed border
      r.f(16, 1).f(18, 1).fs(20, {3, 2, 0.5f, 0.5f});
      break;
    case 11:  // radial gradient
      r.f(16, 0).f(19, 1).f(18, 0.5f).fs(20, {5, 10, 5, 10});
      break;
    case 12:  // no-op without size; colour 2 is not validated
      r.fs(0, {0, 0, 0, 0}).fs(12, {1, 0, 0, 0.5f}).f(18, 2);
      break;
    case 13:  // backdrop filter without payload
      r.fs(4, {2, 2, 2, 2}).f(16, 4).f(18, 0).f(19, 1);
      break;
  }
  return r;
}

// Reports a failed case with its description.
inline void expect(bool ok, const char* file, int line, const char* fmt, int a = 0, int b = 0, double c = 0) {
  char what[200];
  snprintf(what, sizeof what, fmt, a, b, c);
  ::check::record(ok, file, line, what);
}

}  // namespace vt
