// The framebuffer's page touch (compose/framebuffer_pages.h) in the resolved framebuffer target:
// - bytes: random single blends, runs and pixel loops through FramebufferBlend over frames of up to
//   4096 x 16 pixels (rows of many pages, runs across page ends) against blend_into_framebuffer,
//   with the range check where it was (elements past the end, negative and straddling ones trap);
// - the page bits: every page that a blend read is marked present afterwards;
// - first touches: a translucent sample blended over every pixel of never-written pages costs one
//   page fault per page on x86-64, where reading first costs two (the plain per-pixel blend shows the
//   second). AArch64's base instruction set has no atomic read-modify-write without a load first, so
//   there the touch saves nothing and only the upper bound of two faults per page is required.
#include <string.h>
#include <sys/resource.h>

#include <vector>

#include "compose/blend.h"
#include "compose/framebuffer_pages.h"
#include "compose/layer_stack.h"
#include "tests/hosted/hosted.h"
#include "tests/unit/check.h"

namespace {

uint64_t state = 0xB7E151628AED2A6Bull;
uint32_t next() {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return uint32_t(state >> 16);
}
uint32_t below(uint32_t n) { return next() % n; }
int64_t from(int64_t lo, int64_t hi) { return lo + int64_t(below(uint32_t(hi - lo + 1))); }

float channel() {
  static const float values[] = {0.0f, 0.25f, 0.5f, 1.0f, 0.1f, 0.75f};
  return values[below(6)];
}
float alpha() {
  static const float values[] = {1.0f, 0.5f, 0.25f, 0.0f, -1.0f, 0.999f, 0.01f};
  return values[below(7)];
}

long minor_faults() {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

bool page_marked(Mem m, int64_t page) {
  return (owner<FramebufferPages>(m).present[page >> 3] >> (page & 7)) & 1;
}

void bytes_and_bits() {
  int mismatches = 0, unmarked = 0, rounds = 0;
  std::vector<uint8_t> reference;
  for (int round = 0; round < 300; round++, rounds++) {
    Mem m = hosted::fresh_memory();
    int64_t w = below(2) ? from(1024, 4096) : from(1, 1500), h = from(1, 16);
    owner<LayerStack>(m).layer_rect_x1[0] = w;
    owner<LayerStack>(m).layer_rect_y1[0] = h;
    uint8_t* fb = store(m, layout::framebuffer);
    size_t bytes = size_t(4 * w * h);
    // Destinations: never written (zero), or some rows written before with random bytes.
    for (int64_t y = 0; y < h; y++)
      if (below(3) == 0)
        for (int64_t i = 0; i < 4 * w; i++) fb[4 * w * y + i] = uint8_t(below(4) == 0 ? next() : 0x80);
    std::vector<uint8_t> initial(fb, fb + bytes);
    std::vector<bool> read_page(size_t(bytes / 4096 + 1), false);
    struct Op {
      int64_t e, n;
      float r, g, b, a;
    };
    std::vector<Op> ops;

    FramebufferBlend t = framebuffer_blend(m);
    for (int step = 0; step < 40; step++) {
      float a = alpha(), k = a > 0.0f ? a : 0.0f;
      float r = channel() * k, g = channel() * k, b = channel() * k;
      int64_t x = from(0, w - 1), y = from(0, h - 1), n = from(1, w - x);
      uint32_t how = below(3);
      if (how == 0) n = 1;
      int64_t e = t.element(x, y);
      if (how == 0)
        t.blend(e, r, g, b, a);
      else if (how == 1)
        t.blend_run(e, n, r, g, b, a);
      else
        for (int64_t j = 0; j < n; j++) t.blend(e + 4 * j, r, g, b, a);
      if (a > 0.0f)
        for (int64_t j = 0; j < n; j++) read_page[size_t((e + 4 * j) / 4096)] = true;
      ops.push_back(Op{e, n, r, g, b, a});
    }
    // The reference bytes: the same samples through the plain per-pixel blend, from the same start.
    std::vector<uint8_t> fast(fb, fb + bytes);
    memcpy(fb, initial.data(), bytes);
    for (const Op& o : ops)
      for (int64_t j = 0; j < o.n; j++) blend_into_framebuffer(m, o.e + 4 * j, o.r, o.g, o.b, o.a);
    reference.assign(fb, fb + bytes);
    mismatches += fast != reference;
    for (size_t p = 0; p < read_page.size(); p++) unmarked += read_page[p] && !page_marked(m, int64_t(p));
  }
  CHECK_EQ(mismatches, 0);
  CHECK_EQ(unmarked, 0);
  CHECK_EQ(rounds, 300);

  // The range check: elements past the end, straddling it, negative.
  Mem m = hosted::fresh_memory();
  owner<LayerStack>(m).layer_rect_x1[0] = 4;
  const int64_t cap = framebuffer_capacity_bytes;
  for (int64_t e : {cap - 3, cap, cap + 4, int64_t(-4), int64_t(-1)}) {
    FramebufferBlend t = framebuffer_blend(m);
    CHECK_TRAPS(t.blend(e, 0.5f, 0.5f, 0.5f, 0.5f));
    CHECK_TRAPS(t.blend_run(e, 1, 0.5f, 0.5f, 0.5f, 0.5f));
  }
  FramebufferBlend t = framebuffer_blend(m);
  CHECK_NO_TRAP(t.blend(cap - 4, 0.5f, 0.5f, 0.5f, 0.5f));
  CHECK_TRAPS(t.blend(cap - 3, 0.5f, 0.5f, 0.5f, 0.5f));  // after the window moved to the last page
  CHECK_TRAPS(t.blend_run(cap - 8, 3, 0.5f, 0.5f, 0.5f, 0.5f));
}

// Minor faults of blending a translucent sample over every pixel of a fresh 1024 x 256 frame (256
// pages), by pixels or by runs, through the resolved target or the plain per-pixel blend.
long faults_of(int how) {
  Mem m = hosted::fresh_memory();
  const int64_t w = 1024, h = 256;
  owner<LayerStack>(m).layer_rect_x1[0] = w;
  owner<LayerStack>(m).layer_rect_y1[0] = h;
  owner<FramebufferPages>(m).present[0] = 0;  // the page bits' own page, before counting
  long before = minor_faults();
  FramebufferBlend t = framebuffer_blend(m);
  for (int64_t y = 0; y < h; y++) {
    if (how == 0)
      for (int64_t x = 0; x < w; x++) t.blend(t.element(x, y), 0.25f, 0.125f, 0.0f, 0.5f);
    else if (how == 1)
      t.blend_run(t.element(0, y), w, 0.25f, 0.125f, 0.0f, 0.5f);
    else
      for (int64_t x = 0; x < w; x++) blend_into_framebuffer(m, 4 * (y * w + x), 0.25f, 0.125f, 0.0f, 0.5f);
  }
  return minor_faults() - before;
}

void first_touches() {
  const long pages = 256;
  long by_pixel = faults_of(0), by_run = faults_of(1), plain = faults_of(2);
  printf("faults for %ld pages: %ld by pixel, %ld by run, %ld plain\n", pages, by_pixel, by_run, plain);
#if defined(__x86_64__)
  CHECK(by_pixel >= pages && by_pixel <= pages + 16);
  CHECK(by_run >= pages && by_run <= pages + 16);
  CHECK(plain >= 2 * pages);
#else
  CHECK(by_pixel <= 2 * pages + 64);
  CHECK(by_run <= 2 * pages + 64);
#endif
}

}  // namespace

int main() {
  bytes_and_bits();
  first_touches();
  return check::summary();
}
