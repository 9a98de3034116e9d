// The resolved framebuffer target (its memo of the last pixel and its runs) must give the bytes of the
// plain per-sample blend, whatever the sequence of samples and destinations.
#include <string.h>

#include "compose/blend.h"
#include "compose/layer_stack.h"
#include "tests/hosted/hosted.h"
#include "tests/unit/check.h"

namespace {

uint64_t state = 0x9E3779B97F4A7C15ull;
uint32_t next() {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return uint32_t(state >> 16);
}

// Samples drawn from a small set, so that repeats (and the memo) are frequent; signed zeros, alpha 1,
// NaN and values above 1 included.
F32 channel() {
  static const float values[] = {0.0f, -0.0f, 0.25f, 0.5f, 1.0f, 0.1f, 0.75f, 1.5f};
  uint32_t k = next() % 10;
  if (k == 8) return F32::from_bits(0x7FC00000u);
  if (k == 9) return F32::from_bits(next() & 0x3F7FFFFFu);
  return values[k];
}

}  // namespace

int main() {
  const int64_t w = 64;
  Mem m = hosted::fresh_memory();
  owner<LayerStack>(m).layer_rect_x1[0] = w;
  owner<LayerStack>(m).layer_rect_y1[0] = 1;
  uint8_t* fb = m.base + layout::framebuffer;
  static uint8_t reference[w * 4];
  int mismatches = 0;
  for (int round = 0; round < 2000; round++) {
    // Destinations with long uniform stretches and some noise.
    uint8_t fill = uint8_t(next());
    for (int64_t i = 0; i < w * 4; i++) fb[i] = (next() % 8 == 0) ? uint8_t(next()) : fill;
    memcpy(reference, fb, sizeof reference);
    FramebufferBlend target = framebuffer_blend(m);
    for (int step = 0; step < 6; step++) {
      F32 r = channel(), g = channel(), b = channel(), a = channel();
      if (next() % 3 == 0) a = 1.0f;
      int64_t x0 = next() % w, n = next() % (w - x0 + 1);
      if (next() % 2) {
        target.blend_run(4 * x0, n, r, g, b, a);
      } else {
        for (int64_t x = x0; x < x0 + n; x++) target.blend(4 * x, r, g, b, a);
      }
      // The reference: the plain blend, one sample at a time, into its own copy.
      uint8_t* saved = m.base + layout::framebuffer;
      static uint8_t work[w * 4];
      memcpy(work, saved, sizeof work);
      memcpy(saved, reference, sizeof reference);
      for (int64_t x = x0; x < x0 + n; x++) blend_into_framebuffer(m, 4 * x, r, g, b, a);
      memcpy(reference, saved, sizeof reference);
      memcpy(saved, work, sizeof work);
      if (memcmp(work, reference, sizeof work) != 0) mismatches++;
    }
  }
  CHECK_EQ(mismatches, 0);
  return check::summary();
}
