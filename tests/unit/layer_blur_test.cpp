// The Gaussian layer blur on a hosted memory: the tap tables of the listed sigmas, the weights against
// the host exponential, full-size blurs against a truncated normalised Gaussian computed here in
// double, the reduced path (area average, corrected sigma, bilinear enlargement) against a double
// model of the same steps, the clamp of additive planes, the scratch capacity of the plane store and
// the work charges at and past the cap.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "compose/layer_blur.h"
#include "compose/plane_store.h"
#include "stream/state/work_budget.h"
#include "tests/hosted/hosted.h"
#include "tests/unit/check.h"

namespace {

constexpr int64_t cap = 134217728;

float f(F32 v) { return v.raw(); }

struct Store {
  Mem m = hosted::fresh_memory();
  float* pixel(int64_t index) const { return reinterpret_cast<float*>(plane_store_base(m) + 16 * index); }
  void set(int64_t index, float r, float g, float b, float a) const {
    float v[4] = {r, g, b, a};
    memcpy(pixel(index), v, 16);
  }
  int64_t used() const { return owner<WorkBudget>(m).work_budget_used; }
  void set_used(int64_t v) const { owner<WorkBudget>(m).work_budget_used = v; }
  const BlurTaps& taps() const { return owner<BlurTaps>(m); }
};

// The truncated, normalised discrete Gaussian of sigma: g[d] for |d| <= R = ceil(3 sigma).
std::vector<double> gaussian_kernel(double sigma) {
  int r = int(ceil(3 * sigma));
  std::vector<double> g(size_t(r) + 1);
  double total = 0;
  for (int i = 0; i <= r; i++) {
    g[size_t(i)] = exp(-(double(i) * i) / (2 * sigma * sigma));
    total += i == 0 ? g[0] : 2 * g[size_t(i)];
  }
  for (double& v : g) v /= total;
  return g;
}

double kernel_at(const std::vector<double>& g, int64_t d) {
  int64_t a = d < 0 ? -d : d;
  return a < int64_t(g.size()) ? g[size_t(a)] : 0.0;
}

// sigma 0.3: one pair at offset exactly 1; sigma 1: the listed offsets and weights; sigma 64: 97 entries.
void tap_tables() {
  Store s;
  CHECK_EQ(build_gaussian_taps(s.m, 0.3f), 2);
  CHECK_BITS(f(s.taps().blur_tap_offsets[1]), 1.0f);
  CHECK_EQ(build_gaussian_taps(s.m, 1.0f), 3);
  CHECK_BITS(f(s.taps().blur_tap_offsets[0]), 0.0f);
  CHECK(fabsf(f(s.taps().blur_tap_offsets[1]) - 1.1824f) < 1e-4f);
  CHECK_BITS(f(s.taps().blur_tap_offsets[2]), 3.0f);
  CHECK(fabsf(f(s.taps().blur_tap_weights[0]) - 0.39905f) < 1e-5f);
  CHECK(fabsf(f(s.taps().blur_tap_weights[1]) - 0.29604f) < 1e-5f);
  CHECK(fabsf(f(s.taps().blur_tap_weights[2]) - 0.00443f) < 1e-5f);
  CHECK_EQ(build_gaussian_taps(s.m, 64.0f), 97);
  double sum = f(s.taps().blur_tap_weights[0]);
  for (int j = 1; j < 97; j++) sum += 2.0 * f(s.taps().blur_tap_weights[j]);
  CHECK(fabs(sum - 1.0) < 1e-5);

  // Refused sigmas leave the tables as they were.
  CHECK_EQ(build_gaussian_taps(s.m, 1.0f), 3);
  BlurTaps before;
  memcpy(&before, &s.taps(), sizeof before);
  const float refused[] = {NAN, INFINITY, -INFINITY, 0.0f, 0.00099f, 64.00001f, -1.0f};
  for (float sigma : refused) {
    CHECK_EQ(build_gaussian_taps(s.m, sigma), 0);
    CHECK(memcmp(&before, &s.taps(), sizeof before) == 0);
  }
  CHECK_EQ(build_gaussian_taps(s.m, 1.0f / 1000.0f), 1);  // the smallest sigma: the centre alone
  CHECK_BITS(f(s.taps().blur_tap_weights[0]), 1.0f);
}

// Within one float32 unit of the host exponential; 0 from x <= -104 on, subnormals below 2^-126.
void weights() {
  struct Case {
    int64_t i;
    float sigma;
  } cases[] = {{1, 1.0f}, {2, 1.0f}, {3, 1.0f}, {1, 0.3f}, {7, 2.5f}, {100, 64.0f}, {192, 64.0f},
               {5, 3.3f}, {13, 1.0f}, {14, 1.0f}, {1, 0.1f}};
  for (const Case& c : cases) {
    float t = float(c.i) / c.sigma;
    double x = double((-t / 2.0f) * t);
    float want = float(exp(x));
    float got = f(gaussian_weight(c.i, c.sigma));
    CHECK(fabsf(got - want) <= fabsf(nextafterf(want, 1.0f) - want));
  }
  CHECK(f(gaussian_weight(14, 1.0f)) > 0.0f);  // e^-98, subnormal
  CHECK_BITS(f(gaussian_weight(15, 1.0f)), 0.0f);  // e^-112.5: below the cut-off
  CHECK_BITS(f(gaussian_weight(0, 1.0f)), 1.0f);
}

// An impulse in the middle of a 33 x 33 plane, blurred with sigma up to 3, against the separable
// truncated Gaussian: the merged pairs read at whole-pixel positions give exactly the two taps they
// merge, up to float32 rounding of the positions and weights (stated tolerance 1e-6 of the impulse).
void small_sigma_against_gaussian() {
  const float sigmas[] = {0.5f, 1.0f, 1.7f, 2.2f, 3.0f};
  const float impulse[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  for (float sigma : sigmas) {
    Store s;
    const int64_t w = 33, h = 33, cx = 16, cy = 16;
    s.set(cy * w + cx, impulse[0], impulse[1], impulse[2], impulse[3]);
    CHECK_EQ(plane_store_top(s.m), 0);  // the scratch lies above the top
    CHECK_EQ(blur_plane(s.m, 0, w, h, 0, sigma), 0);
    std::vector<double> g = gaussian_kernel(sigma);
    double worst = 0;
    for (int64_t y = 0; y < h; y++)
      for (int64_t x = 0; x < w; x++)
        for (int c = 0; c < 4; c++) {
          double want = impulse[c] * kernel_at(g, x - cx) * kernel_at(g, y - cy);
          worst = fmax(worst, fabs(double(s.pixel(y * w + x)[c]) - want));
        }
    CHECK(worst <= 1e-6);
  }
}

// An impulse at the corner: what falls outside is lost (transparent beyond the edges), nothing wraps.
void edges_are_transparent() {
  Store s;
  const int64_t w = 20, h = 20;
  s.set(0, 1, 1, 1, 1);
  CHECK_EQ(blur_plane(s.m, 0, w, h, 0, 2.0f), 0);
  std::vector<double> g = gaussian_kernel(2.0);
  CHECK(fabs(double(s.pixel(0)[3]) - g[0] * g[0]) <= 1e-6);
  CHECK_BITS(s.pixel(w - 1)[3], 0.0f);
  CHECK_BITS(s.pixel((h - 1) * w)[3], 0.0f);
  double total = 0;
  for (int64_t i = 0; i < w * h; i++) total += s.pixel(i)[3];
  double inside = 0;
  for (double v : g) inside += v;  // half the kernel, centre included
  CHECK(fabs(total - inside * inside) <= 1e-5);
}

// A double model of the reduced path: exact area average by the float32 factors, a truncated
// Gaussian of the corrected sigma per axis, and bilinear enlargement with transparent outside.
std::vector<double> reduced_model(const std::vector<double>& in, int64_t w, int64_t h, float sigma) {
  float s = fminf(64.0f, fmaxf(1.0f / 1000.0f, sigma));
  float k = fminf(8.0f, fmaxf(1.0f, s / 3.0f));
  int64_t rw = int64_t(ceilf(float(w) / k)), rh = int64_t(ceilf(float(h) / k));
  double fx = double(float(w) / float(rw)), fy = double(float(h) / float(rh));
  std::vector<double> red(size_t(rw * rh), 0.0);
  for (int64_t y = 0; y < rh; y++)
    for (int64_t x = 0; x < rw; x++) {
      double acc = 0;
      for (int64_t r = 0; r < h; r++) {
        double oy = fmin(double(y + 1) * fy, double(r + 1)) - fmax(double(y) * fy, double(r));
        if (oy <= 0) continue;
        for (int64_t c = 0; c < w; c++) {
          double ox = fmin(double(x + 1) * fx, double(c + 1)) - fmax(double(x) * fx, double(c));
          if (ox > 0) acc += in[size_t(r * w + c)] * ox * oy;
        }
      }
      red[size_t(y * rw + x)] = acc / (fx * fy);
    }
  auto blur_axis = [](const std::vector<double>& v, int64_t bw, int64_t bh, double sig, double scale, bool vertical) {
    double corrected = sqrt(sig * sig - (scale * scale - 1) / 4) / scale;
    std::vector<double> g = gaussian_kernel(corrected);
    std::vector<double> out(v.size(), 0.0);
    for (int64_t y = 0; y < bh; y++)
      for (int64_t x = 0; x < bw; x++) {
        double acc = 0;
        int64_t r = int64_t(g.size()) - 1;
        for (int64_t dd = -r; dd <= r; dd++) {
          int64_t xx = vertical ? x : x + dd, yy = vertical ? y + dd : y;
          if (xx < 0 || yy < 0 || xx >= bw || yy >= bh) continue;
          acc += v[size_t(yy * bw + xx)] * kernel_at(g, dd);
        }
        out[size_t(y * bw + x)] = acc;
      }
    return out;
  };
  red = blur_axis(red, rw, rh, s, fx, false);
  red = blur_axis(red, rw, rh, s, fy, true);
  std::vector<double> out(size_t(w * h));
  auto at = [&](int64_t x, int64_t y) {
    return x < 0 || y < 0 || x >= rw || y >= rh ? 0.0 : red[size_t(y * rw + x)];
  };
  for (int64_t y = 0; y < h; y++) {
    double v = (y + 0.5) / fy - 0.5;
    int64_t j = int64_t(floor(v));
    double ty = v - j;
    for (int64_t x = 0; x < w; x++) {
      double u = (x + 0.5) / fx - 0.5;
      int64_t i = int64_t(floor(u));
      double tx = u - i;
      double top = at(i, j) * (1 - tx) + at(i + 1, j) * tx;
      double bottom = at(i, j + 1) * (1 - tx) + at(i + 1, j + 1) * tx;
      out[size_t(y * w + x)] = top * (1 - ty) + bottom * ty;
    }
  }
  return out;
}

// Large sigmas take the reduced path: a 100 x 100 plane with sigma 24 (13 x 13 reduced), a 1-high
// strip with sigma 30 (reduced in x only, so the vertical pass has scale 1) and a 40 x 24 plane with
// sigma 7.5. Alpha holds a square and a ramp, the colour channels scaled copies; stated tolerance 2e-6
// (float32 rounding of footprints, positions and sums; a wrong factor or sigma is off by 1e-2 or more).
void large_sigma_against_model() {
  struct Case {
    int64_t w, h;
    float sigma;
  } cases[] = {{100, 100, 24.0f}, {300, 1, 30.0f}, {40, 24, 7.5f}};
  for (const Case& c : cases) {
    Store s;
    std::vector<double> alpha(size_t(c.w * c.h));
    for (int64_t y = 0; y < c.h; y++)
      for (int64_t x = 0; x < c.w; x++) {
        float a = (x >= c.w / 4 && x < c.w / 2 && y >= c.h / 4 && y <= c.h / 2) ? 1.0f : float(x) / float(c.w) * 0.5f;
        alpha[size_t(y * c.w + x)] = a;
        s.set(y * c.w + x, a * 0.5f, a * 0.25f, a, a);
      }
    CHECK_EQ(blur_plane(s.m, 0, c.w, c.h, 0, c.sigma), 0);
    std::vector<double> want = reduced_model(alpha, c.w, c.h, c.sigma);
    double worst = 0;
    for (int64_t i = 0; i < c.w * c.h; i++) {
      worst = fmax(worst, fabs(double(s.pixel(i)[3]) - want[size_t(i)]));
      worst = fmax(worst, fabs(double(s.pixel(i)[0]) - 0.5 * want[size_t(i)]));
    }
    CHECK(worst <= 2e-6);
  }
}

// A 1 x 1 plane with sigma 64 is not reduced (ceil(1 / 8) = 1): each pass keeps only the centre
// weight 1 / (1 + 2 sum e^(-i^2 / 8192)); a sigma above 64 is lowered to 64; one below 1/1000 is
// raised to it and leaves the plane as it was.
void extreme_sigmas() {
  double total = 1;
  for (int i = 1; i <= 192; i++) total += 2 * exp(-(double(i) * i) / 8192.0);
  double w0 = 1 / total;
  Store s;
  s.set(0, 1, 1, 1, 1);
  CHECK_EQ(blur_plane(s.m, 0, 1, 1, 0, 64.0f), 0);
  CHECK(fabs(double(s.pixel(0)[3]) - w0 * w0) <= 1e-6 * w0 * w0 * 10);
  float after64 = s.pixel(0)[3];
  s.set(0, 1, 1, 1, 1);
  CHECK_EQ(blur_plane(s.m, 0, 1, 1, 0, 1000.0f), 0);
  CHECK_BITS(s.pixel(0)[3], after64);

  Store t;
  for (int64_t i = 0; i < 12; i++) t.set(i, 0.1f * float(i), 0.5f, 0.0f, 0.9f);
  std::vector<float> before(48);
  memcpy(before.data(), t.pixel(0), 48 * 4);
  CHECK_EQ(blur_plane(t.m, 0, 4, 3, 0, 0.0005f), 0);
  CHECK(memcmp(before.data(), t.pixel(0), 48 * 4) == 0);
}

// An additive plane enters the blur clamped to [0, 1]: on the first read of the full-size path, and in
// the reduction of the reduced path (whose later stages read the reduced values unclamped).
void additive_clamp() {
  Store s;
  for (int64_t i = 0; i < 6; i++) s.set(i, 1.7f, -0.5f, 0.25f, 3.0f);
  CHECK_EQ(blur_plane(s.m, 0, 3, 2, 1, 0.0005f), 0);
  for (int64_t i = 0; i < 6; i++) {
    CHECK_BITS(s.pixel(i)[0], 1.0f);
    CHECK_BITS(s.pixel(i)[1], 0.0f);
    CHECK_BITS(s.pixel(i)[2], 0.25f);
    CHECK_BITS(s.pixel(i)[3], 1.0f);
  }
  // Reduced: 16 x 16 with sigma 6 (factor 2). A uniform plane of 4.0 clamps to 1; the centre of the
  // blurred result stays near 1 (far from 4).
  Store r;
  for (int64_t i = 0; i < 256; i++) r.set(i, 4.0f, 4.0f, 4.0f, 4.0f);
  CHECK_EQ(blur_plane(r.m, 0, 16, 16, 1, 6.0f), 0);
  float centre = r.pixel(8 * 16 + 8)[3];
  CHECK(centre > 0.5f && centre <= 1.0f);
}

// Plane and scratch must fit the plane store together. The full-size path needs w * h scratch pixels,
// the reduced one rw * rh; past the capacity nothing is charged or changed.
void scratch_capacity() {
  const int64_t capacity = plane_store_capacity_pixels;
  struct Case {
    int64_t base, w, h;
    float sigma;
    int64_t want;
  } cases[] = {
      {capacity - 32, 4, 4, 2.0f, 0},           // plane and scratch end exactly at the capacity
      {capacity - 31, 4, 4, 2.0f, 1},           // one pixel more
      {0, capacity / 2 + 1, 1, 2.0f, 1},        // more than half the store at base 0
      {capacity - 256 - 64, 16, 16, 6.0f, 0},   // reduced to 8 x 8: 64 scratch pixels
      {capacity - 256 - 63, 16, 16, 6.0f, 1},
      {0, 0, 4, 1.0f, 1},                       // an empty plane
      {0, 4, 0, 1.0f, 1},
      {-1, 4, 4, 1.0f, 1},                      // a negative base
  };
  for (const Case& c : cases) {
    Store s;
    if (c.base >= 0 && c.w > 0) s.set(c.base, 0.5f, 0.5f, 0.5f, 0.5f);
    CHECK_EQ(blur_plane(s.m, c.base, c.w, c.h, 0, c.sigma), c.want);
    if (c.want == 1) {
      CHECK_EQ(s.used(), 0);
      if (c.base >= 0 && c.w > 0) CHECK_BITS(s.pixel(c.base)[0], 0.5f);
    } else {
      CHECK(s.used() > 0);
      CHECK(s.pixel(c.base)[0] < 0.5f);
    }
  }
}

// Charges: a pass costs w * h * (1 + 4 * (n - 1)); sigma 1 has n = 3, so a 4 x 4 pass costs 144 and
// the full-size blur 288. The reduced 16 x 16 blur with sigma 6: reduction 64 pixels * 4 footprint
// pixels = 256, two passes of 8 x 8 with corrected sigma sqrt(36 - 3/4) / 2 = 2.9686 (R = 9, n = 6, 21
// per pixel) = 2 * 1344, enlargement 256 * 4 = 1024: 3968 in all.
void work_charges() {
  struct Case {
    int64_t start;
    int64_t status, used_after;
  } pass_cases[] = {{cap - 144, 0, cap}, {cap - 143, 1, cap - 143}, {0, 0, 144}};
  for (const Case& c : pass_cases) {
    Store s;
    s.set_used(c.start);
    s.set(5, 1, 1, 1, 1);
    CHECK_EQ(blur_pass_1d(s.m, 0, 16 * 16, 4, 4, 0, 0, 1.0f, 1.0f), c.status);
    CHECK_EQ(s.used(), c.used_after);
    if (c.status) CHECK_BITS(s.pixel(16 + 5)[3], 0.0f);  // nothing written into dst
  }

  const Case plane_cases[] = {{cap - 288, 0, cap}, {cap - 287, 1, cap - 287 + 144}};
  for (const Case& c : plane_cases) {
    Store s;
    s.set_used(c.start);
    CHECK_EQ(blur_plane(s.m, 0, 4, 4, 0, 1.0f), c.status);
    CHECK_EQ(s.used(), c.used_after);
  }

  Store r;
  CHECK_EQ(blur_plane(r.m, 0, 16, 16, 0, 6.0f), 0);
  CHECK_EQ(r.used(), 3968);
  for (int64_t limit : {3967, 3968 - 1024, 3968 - 1024 - 1344, 256, 255}) {
    Store q;
    q.set_used(cap - limit);
    CHECK_EQ(blur_plane(q.m, 0, 16, 16, 0, 6.0f), 1);
  }

  // The reduction charges per destination pixel: with room for 5 footprints of 4, 5 are charged.
  Store d;
  d.set_used(cap - 22);
  CHECK_EQ(downsample_area_average(d.m, 0, 16 * 256, 16, 16, 8, 8, 0, 2.0f, 2.0f), 1);
  CHECK_EQ(d.used(), cap - 2);
  // The enlargement charges 4 per destination pixel, once.
  Store u;
  u.set_used(cap - 4 * 256);
  CHECK_EQ(upsample_bilinear(u.m, 0, 16 * 64, 16, 16, 8, 8, 0.5f, 0.5f), 0);
  CHECK_EQ(u.used(), cap);
  CHECK_EQ(upsample_bilinear(u.m, 0, 16 * 64, 16, 16, 8, 8, 0.5f, 0.5f), 1);
}

// A pass whose corrected sigma has no taps fails without a charge (NaN from a negative radicand).
void pass_without_taps() {
  Store s;
  CHECK_EQ(blur_pass_1d(s.m, 0, 16 * 16, 4, 4, 0, 0, 1.0f, 8.0f), 1);  // 1 - 63 / 4 < 0
  CHECK_EQ(blur_pass_1d(s.m, 0, 16 * 16, 4, 4, 0, 0, 100.0f, 1.0f), 1);  // above 64
  CHECK_EQ(s.used(), 0);
}

// The one-dimensional samplers: 0 outside, linear in between, clamped only when asked.
void samplers() {
  Store s;
  s.set(0, 0.5f, 0, 0, 0);
  s.set(1, 2.0f, 0, 0, 0);
  CHECK_BITS(f(plane_sample_1d_or_zero(s.m, 0, -1, 2, 16, 0)), 0.0f);
  CHECK_BITS(f(plane_sample_1d_or_zero(s.m, 0, 2, 2, 16, 0)), 0.0f);
  CHECK_BITS(f(plane_sample_1d_or_zero(s.m, 0, 1, 2, 16, 1)), 1.0f);
  CHECK_BITS(f(plane_sample_1d_linear(s.m, 0, 0.25f, 2, 16, 0)), 0.875f);
  CHECK_BITS(f(plane_sample_1d_linear(s.m, 0, -0.5f, 2, 16, 0)), 0.25f);
  CHECK_BITS(f(plane_sample_1d_linear(s.m, 0, 1.5f, 2, 16, 0)), 1.0f);
  CHECK_BITS(f(plane_sample_row_linear(s.m, 0, 2, 1, 0.25f, 0)), 0.875f);
  CHECK_BITS(f(plane_sample_row_linear(s.m, 0, 2, 1, 0.25f, 1)), 0.0f);
  CHECK_BITS(f(plane_sample_row_linear(s.m, 0, 2, 1, 0.25f, -1)), 0.0f);
}

}  // namespace

int main() {
  tap_tables();
  weights();
  small_sigma_against_gaussian();
  edges_are_transparent();
  large_sigma_against_model();
  extreme_sigmas();
  additive_clamp();
  scratch_capacity();
  work_charges();
  pass_without_taps();
  samplers();
  return check::summary();
}
