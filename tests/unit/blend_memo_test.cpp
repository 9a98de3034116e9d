// The resolved targets (FramebufferBlend with its memo of the last pixel, its alpha-1 shortcut and its
// runs; PlaneBlend, ordinary and additive) against the plain per-sample blend_into_target, bit for
// bit: random sequences of single samples and runs over frames and planes of random sizes, with
// repeated samples and destinations, alpha 1, tiny, zero, negative, above 1 and NaN, signed zeros and
// colours outside [0, 1]. The target is resolved through with_blend_target, as the pixel loops do.
#include <string.h>

#include <vector>

#include "compose/blend.h"
#include "compose/layer_stack.h"
#include "compose/plane_store.h"
#include "tests/hosted/hosted.h"
#include "tests/unit/check.h"
#include "tests/unit/test_random.h"

namespace {

XorShift rnd{0x9E3779B97F4A7C15ull};

// A colour channel from a small set, so that samples repeat; signed zeros, NaN, values outside
// [0, 1], and now and then any finite positive value below 1.
float channel() {
  static const float values[] = {0.0f, -0.0f, 0.25f, 0.5f, 1.0f, 0.1f, 0.75f, 1.5f, -0.25f};
  uint32_t k = rnd.below(11);
  if (k == 9) return bits_float(0x7FC00000u);
  if (k == 10) return bits_float(rnd.next() & 0x3F7FFFFFu);
  return values[k];
}

// An alpha: 1 often (the shortcut), tiny, subnormal, zero of either sign, negative, above 1, NaN.
float alpha() {
  switch (rnd.below(12)) {
    case 0: case 1: case 2: return 1.0f;
    case 3: return 1e-30f;
    case 4: return bits_float(1 + rnd.below(0x7FFFFF));
    case 5: return rnd.below(2) ? 0.0f : -0.0f;
    case 6: return -0.5f;
    case 7: return 1.25f;
    case 8: return bits_float(0x7FC00000u);
    case 9: return 0.999999f;
    default: return channel();
  }
}

struct Sample {
  float r, g, b, a;
};

enum Kind { framebuffer, ordinary_plane, additive_plane };

// The bytes a target's pixels occupy: the framebuffer's first w * h pixels, or the plane's.
struct Region {
  uint8_t* p;
  size_t bytes;
};

}  // namespace

int main() {
  Mem m = hosted::fresh_memory();
  LayerStack& ls = owner<LayerStack>(m);
  int mismatches = 0, ops = 0, kinds[3] = {0, 0, 0};
  std::vector<uint8_t> reference, work;
  for (int round = 0; round < 16000; round++) {
    int64_t w = rnd.from(1, 48), h = rnd.from(1, 5);
    memset(&ls, 0, sizeof ls);
    ls.layer_rect_x1[0] = w;
    ls.layer_rect_y1[0] = h;
    Kind kind = Kind(rnd.below(3));
    kinds[kind]++;
    // The target's rect: the frame, or a plane's rect (any frame pixels) at a random place in the store.
    int64_t x0 = 0, y0 = 0, x1 = w, y1 = h;
    Region region{store(m, layout::framebuffer), size_t(4 * w * h)};
    if (kind != framebuffer) {
      x0 = rnd.from(-20, 20), y0 = rnd.from(-5, 5), x1 = x0 + w, y1 = y0 + h;
      ls.layer_depth = 1;
      ls.layer_target[1] = 1;
      ls.layer_additive[1] = kind == additive_plane ? 1 : 0;
      ls.layer_plane_base[1] = rnd.from(0, 300);
      ls.layer_rect_x0[1] = x0, ls.layer_rect_y0[1] = y0, ls.layer_rect_x1[1] = x1, ls.layer_rect_y1[1] = y1;
      region = Region{plane_store_base(m) + 16 * ls.layer_plane_base[1], size_t(16 * w * h)};
    }
    int64_t target = ls.layer_target[ls.layer_depth];

    // Destinations with long uniform stretches and some noise.
    if (kind == framebuffer) {
      uint8_t fill = uint8_t(rnd.next());
      for (size_t i = 0; i < region.bytes; i++) region.p[i] = rnd.below(8) == 0 ? uint8_t(rnd.next()) : fill;
    } else {
      float fill[4] = {channel(), channel(), channel(), channel()};
      for (size_t i = 0; i < region.bytes / 4; i++) {
        float v = rnd.below(8) == 0 ? channel() : fill[i % 4];
        memcpy(region.p + 4 * i, &v, 4);
      }
    }
    reference.assign(region.p, region.p + region.bytes);

    with_blend_target(m, [&](const auto& t) {
      Sample s{channel(), channel(), channel(), alpha()};
      int64_t x = x0, y = y0;
      for (int step = 0; step < 12; step++) {
        // A new sample, the last one with one channel changed, or the same sample again.
        uint32_t change = rnd.below(3);
        if (change == 0) {
          s = Sample{channel(), channel(), channel(), alpha()};
        } else if (change == 1) {
          float* c[4] = {&s.r, &s.g, &s.b, &s.a};
          uint32_t i = rnd.below(4);
          *c[i] = i == 3 ? alpha() : channel();
        }
        if (rnd.below(3) != 0) x = rnd.from(x0, x1 - 1), y = rnd.from(y0, y1 - 1);       // else the same place again
        int64_t n = rnd.from(0, x1 - x);
        uint32_t how = rnd.below(3);
        if (how == 0) {
          n = 1;
          t.blend(t.element(x, y), s.r, s.g, s.b, s.a);
        } else if (how == 1) {
          t.blend_run(t.element(x, y), n, s.r, s.g, s.b, s.a);
        } else {
          for (int64_t k = 0; k < n; k++) t.blend(t.element(x + k, y), s.r, s.g, s.b, s.a);
        }
        // The same samples through blend_into_target, into the reference bytes.
        work.assign(region.p, region.p + region.bytes);
        memcpy(region.p, reference.data(), region.bytes);
        for (int64_t k = 0; k < n; k++)
          blend_into_target(m, pixel_element_index(m, target, x + k, y), s.r, s.g, s.b, s.a);
        reference.assign(region.p, region.p + region.bytes);
        memcpy(region.p, work.data(), region.bytes);
        ops++;
        if (memcmp(work.data(), reference.data(), region.bytes) != 0) {
          mismatches++;
          memcpy(region.p, reference.data(), region.bytes);  // go on from the same bytes
        }
      }
      return int64_t(0);
    });
  }
  CHECK_EQ(mismatches, 0);
  for (int k : kinds) CHECK(k > 4000);
  printf("%d operations\n", ops);
  return check::summary();
}
