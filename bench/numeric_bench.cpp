// Cost of the numeric conventions in a per-pixel loop: the same rounded-rectangle coverage and
// source-over blend into a float plane, written once over F32 and once over plain float.
//
// Build and run (x86-64, task flags; -fno-math-errno must come after -fno-fast-math), see README.md.
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "support/numeric.h"

namespace {

// The plain-float spellings of the helpers, with the same comparison senses.
inline float abs_of(float x) { return __builtin_fabsf(x); }
inline float min_of(float a, float b) { return a < b ? a : b; }
inline float max_of(float a, float b) { return a > b ? a : b; }
inline float sqrt_of(float x) { return __builtin_sqrtf(x); }
inline float clamp_of(float x) { return x <= 0.0f ? 0.0f : x >= 1.0f ? 1.0f : x; }
inline float load_of(const float* p, float) { return *p; }
inline void store_of(float* p, float x) { *p = x; }

inline F32 abs_of(F32 x) { return abs_f32(x); }
inline F32 min_of(F32 a, F32 b) { return min_f32(a, b); }
inline F32 max_of(F32 a, F32 b) { return max_f32(a, b); }
inline F32 sqrt_of(F32 x) { return sqrt_f32(x); }
inline F32 clamp_of(F32 x) { return clamp_unit(x); }
inline F32 load_of(const float* p, F32) { return load_f32(p); }
inline void store_of(float* p, F32 x) { store_f32(p, x); }

struct Shape {
  float cx, cy, hw, hh, radius;
  float color[4];  // premultiplied
};

// One record: coverage of a rounded rectangle at every pixel centre of the plane, blended source-over.
template <class T>
__attribute__((noinline)) void draw(float* plane, int64_t width, int64_t height, const Shape& s) {
  const T cx = s.cx, cy = s.cy, hw = s.hw, hh = s.hh, r = s.radius;
  const T cr = s.color[0], cg = s.color[1], cb = s.color[2], ca = s.color[3];
  for (int64_t j = 0; j < height; j++) {
    const T py = T(float(j)) + 0.5f;
    const T qy = (abs_of(py - cy) - hh) + r;
    float* row = plane + j * width * 4;
    for (int64_t i = 0; i < width; i++) {
      const T px = T(float(i)) + 0.5f;
      const T qx = (abs_of(px - cx) - hw) + r;
      const T ox = max_of(qx, 0.0f), oy = max_of(qy, 0.0f);
      const T outside = sqrt_of(ox * ox + oy * oy);
      const T inside = min_of(max_of(qx, qy), 0.0f);
      const T d = (outside + inside) - r;
      const T cover = clamp_of(0.5f - d);
      const T keep = 1.0f - ca * cover;
      float* px4 = row + i * 4;
      store_of(px4 + 0, cr * cover + load_of(px4 + 0, T()) * keep);
      store_of(px4 + 1, cg * cover + load_of(px4 + 1, T()) * keep);
      store_of(px4 + 2, cb * cover + load_of(px4 + 2, T()) * keep);
      store_of(px4 + 3, ca * cover + load_of(px4 + 3, T()) * keep);
    }
  }
}

double now_seconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <class T>
double time_one(float* plane, int64_t width, int64_t height, int k) {
  Shape s = {300.0f + float(k % 7), 200.0f, 250.0f, 150.0f, 40.0f, {0.2f, 0.1f, 0.05f, 0.3f}};
  double t0 = now_seconds();
  draw<T>(plane, width, height, s);
  return now_seconds() - t0;
}

uint32_t checksum(const float* plane, int64_t n) {
  uint32_t sum = 0;
  for (int64_t i = 0; i < n; i++) {
    uint32_t u;
    memcpy(&u, plane + i, 4);
    sum = sum * 31 + u;
  }
  return sum;
}

}  // namespace

int main() {
  const int64_t width = 1024, height = 1024, n = width * height * 4;
  static float plain_plane[1024 * 1024 * 4], typed_plane[1024 * 1024 * 4];
  const int rounds = 40;
  // Alternate the two so that both see the same machine load; keep the best time of each.
  double plain = 1e30, typed = 1e30;
  for (int k = 0; k < rounds; k++) {
    double t = time_one<float>(plain_plane, width, height, k);
    if (t < plain) plain = t;
    t = time_one<F32>(typed_plane, width, height, k);
    if (t < typed) typed = t;
  }
  bool same = checksum(plain_plane, n) == checksum(typed_plane, n);
  double mpx = double(width * height) / 1e6;
  printf("plain float: %.3f ms per %lldx%lld record (%.1f Mpixel/s)\n", plain * 1e3, (long long)width,
         (long long)height, mpx / plain);
  printf("F32:         %.3f ms per %lldx%lld record (%.1f Mpixel/s)\n", typed * 1e3, (long long)width,
         (long long)height, mpx / typed);
  printf("ratio F32 / plain: %.2f; results %s\n", typed / plain, same ? "identical" : "DIFFER");
  return same ? 0 : 1;
}
