// The direct blur stages against the per-sample ones, bit for bit: random planes (values inside and
// beyond [0, 1], negative ones, signed zeros, subnormals, NaN and infinities), sizes narrower and wider
// than a block of rows or a chunk of columns, odd sizes and single rows or columns, sigmas from below
// 1/1000 to above 64 (full-size and reduced paths), both clamp flags, and budgets that run out part
// way. Statuses, work charges and every byte of the plane and its scratch area must be the same.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "compose/layer_blur.h"
#include "compose/plane_store.h"
#include "stream/state/work_budget.h"
#include "tests/hosted/hosted.h"
#include "tests/unit/check.h"
#include "tests/unit/test_random.h"

namespace {

XorShift rnd{0x2545F4914F6CDD1Dull};

// Mostly ordinary premultiplied values; sometimes larger than 1 (additive planes), negative, zeros of
// both signs, subnormal, NaN or infinite.
float plane_value() {
  switch (rnd.below(40)) {
    case 0: return -0.0f;
    case 1: return 0.0f;
    case 2: return bits_float(0x7FC00000u);
    case 3: return bits_float(rnd.below(2) ? 0x7F800000u : 0xFF800000u);
    case 4: return bits_float(rnd.next() & 0x007FFFFFu);
    case 5: case 6: case 7: return rnd.between(-1.0f, 0.0f);
    case 8: case 9: case 10: case 11: return rnd.between(1.0f, 4.0f);
    default: return rnd.unit();
  }
}

// A size: a short list of interesting ones around the block and chunk widths, or any up to `most`.
int64_t size(int64_t most) {
  static const int64_t sizes[] = {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 31, 63, 64, 65, 67, 129};
  int64_t s = rnd.below(2) ? sizes[rnd.below(16)] : int64_t(1 + rnd.below(uint32_t(most)));
  return s < most ? s : most;
}

// Below 1/1000, small, just around 3 (where the reduction starts), reduced, around and above 64.
float sigma() {
  switch (rnd.below(8)) {
    case 0: return rnd.between(0.0f, 0.0012f);
    case 1: case 2: return rnd.between(0.001f, 1.5f);
    case 3: return rnd.between(1.5f, 3.0f);
    case 4: return rnd.between(2.9f, 3.4f);
    case 5: return rnd.between(3.0f, 16.0f);
    case 6: return rnd.between(16.0f, 64.0f);
    default: return rnd.between(60.0f, 80.0f);
  }
}

struct Store {
  Mem m;
  uint8_t* bytes(int64_t pixel) const { return plane_store_base(m) + 16 * pixel; }
  int64_t& used() const { return owner<WorkBudget>(m).work_budget_used; }
};

// One run of each path from the same memory: pixels [first, first + count) of the store, the budget
// counter and the status must come out the same.
struct Comparison {
  const Store& s;
  int64_t first, count;
  std::vector<uint8_t> before, fast;

  Comparison(const Store& st, int64_t f, int64_t c) : s(st), first(f), count(c) {
    before.assign(s.bytes(first), s.bytes(first) + 16 * count);
  }

  // Runs fast() and plain() from the same bytes and budget; false when anything differs.
  template <class Fast, class Plain>
  bool same(int64_t used, Fast fast_path, Plain plain_path) {
    memcpy(s.bytes(first), before.data(), before.size());
    s.used() = used;
    int64_t fast_status = fast_path();
    int64_t fast_used = s.used();
    fast.assign(s.bytes(first), s.bytes(first) + 16 * count);
    memcpy(s.bytes(first), before.data(), before.size());
    s.used() = used;
    int64_t plain_status = plain_path();
    return fast_status == plain_status && fast_used == s.used() && memcmp(fast.data(), s.bytes(first), fast.size()) == 0;
  }
};

// A budget counter: usually far from the cap, sometimes so close to it that a charge of the run (whose
// total charge is `charge`) is refused part way.
int64_t budget_start(int64_t charge) {
  if (charge <= 0 || rnd.below(4) != 0) return int64_t(rnd.below(1000));
  return profile::work_budget_cap - int64_t(rnd.below(uint32_t(charge)));
}

void fill(const Store& s, int64_t first, int64_t pixels) {
  for (int64_t i = 0; i < pixels; i++) {
    float v[4] = {plane_value(), plane_value(), plane_value(), plane_value()};
    memcpy(s.bytes(first + i), v, 16);
  }
}

// Whole blurs: blur_plane against blur_plane_by_samples over the plane and its scratch area.
int whole_blurs(const Store& s, int rounds) {
  int mismatches = 0, reduced = 0;
  for (int round = 0; round < rounds; round++) {
    int64_t w = size(160), h = size(48);
    int64_t base = rnd.below(3) ? int64_t(rnd.below(50)) : 0;
    int64_t clamp = rnd.below(2);
    float sg = sigma();
    fill(s, base, w * h);
    Comparison c(s, base, 2 * w * h);
    // The full charge of the blur from an empty budget, then a start that may run out within it.
    memcpy(s.bytes(base), c.before.data(), c.before.size());
    s.used() = 0;
    blur_plane(s.m, base, w, h, clamp, sg);
    int64_t charge = s.used();
    // How often the reduced path is taken.
    float k = sg / 3.0f;
    if (k > 1.0f && (w > 1 || h > 1)) reduced++;
    bool same = c.same(budget_start(charge), [&] { return blur_plane(s.m, base, w, h, clamp, sg); },
                       [&] { return blur_plane_by_samples(s.m, base, w, h, clamp, sg); });
    if (!same) {
      mismatches++;
      fprintf(stderr, "blur %lldx%lld base %lld clamp %lld sigma %.9g differs\n", (long long)w, (long long)h,
              (long long)base, (long long)clamp, double(sg));
    }
  }
  CHECK(reduced > rounds / 4);  // the draw reaches the reduced path often
  return mismatches;
}

// Single passes with any scale (including ones whose corrected sigma has no taps), clamped or not,
// in both directions.
int passes(const Store& s, int rounds) {
  int mismatches = 0;
  for (int round = 0; round < rounds; round++) {
    // Sigmas up to 12 (the corrected sigmas of the reduced path stay near 8), now and then up to 64
    // (97 taps) on a smaller image.
    float sg = rnd.below(2)   ? rnd.between(0.001f, 3.0f)
               : rnd.below(6) ? rnd.between(3.0f, 12.0f)
                              : rnd.between(12.0f, 64.0f);
    int64_t w = size(sg > 12.0f ? 40 : 150), h = size(sg > 12.0f ? 20 : 50);
    int64_t vertical = rnd.below(2), clamp = rnd.below(2);
    float scale = rnd.below(3) ? 1.0f : rnd.between(1.0f, 8.0f);
    int64_t src = rnd.below(8), dst = src + w * h + rnd.below(8);
    fill(s, src, dst + w * h - src);
    Comparison c(s, src, dst + w * h - src);
    int64_t charge = w * h * (1 + 4 * 96);
    bool same = c.same(
        budget_start(rnd.below(8) == 0 ? charge : 0),
        [&] { return blur_pass_1d_blocked(s.m, 16 * src, 16 * dst, w, h, vertical, clamp, sg, scale); },
        [&] { return blur_pass_1d(s.m, 16 * src, 16 * dst, w, h, vertical, clamp, sg, scale); });
    if (!same) {
      mismatches++;
      fprintf(stderr, "pass %lldx%lld vertical %lld clamp %lld sigma %.9g scale %.9g differs\n", (long long)w,
              (long long)h, (long long)vertical, (long long)clamp, double(sg), double(scale));
    }
  }
  return mismatches;
}

// The reduction by any factor up to 8 per axis, and the enlargement back, with budgets that run out
// within the reduction's per-pixel charges.
int resampling(const Store& s, int rounds) {
  int mismatches = 0;
  for (int round = 0; round < rounds; round++) {
    int64_t w = size(200), h = size(60);
    float kx = rnd.between(1.0f, 8.0f), ky = rnd.between(1.0f, 8.0f);
    int64_t rw = int64_t(float(w) / kx + 0.999f), rh = int64_t(float(h) / ky + 0.999f);
    if (rw < 1) rw = 1;
    if (rh < 1) rh = 1;
    float fx = float(w) / float(rw), fy = float(h) / float(rh);
    int64_t clamp = rnd.below(2);
    int64_t big = w * h, small = rw * rh;
    fill(s, 0, big + small);
    Comparison c(s, 0, big + small);
    bool same = c.same(
        budget_start(rnd.below(3) == 0 ? big + small : 0),
        [&] { return downsample_area_average_direct(s.m, 0, 16 * big, w, h, rw, rh, clamp, fx, fy); },
        [&] { return downsample_area_average(s.m, 0, 16 * big, w, h, rw, rh, clamp, fx, fy); });
    same = same && c.same(
        budget_start(rnd.below(6) == 0 ? 4 * big : 0),
        [&] { return upsample_bilinear_direct(s.m, 16 * big, 0, w, h, rw, rh, 1.0f / fx, 1.0f / fy); },
        [&] { return upsample_bilinear(s.m, 16 * big, 0, w, h, rw, rh, 1.0f / fx, 1.0f / fy); });
    if (!same) {
      mismatches++;
      fprintf(stderr, "resampling %lldx%lld to %lldx%lld differs\n", (long long)w, (long long)h, (long long)rw,
              (long long)rh);
    }
  }
  return mismatches;
}

}  // namespace

int main() {
  Store s{hosted::fresh_memory()};
  CHECK_EQ(whole_blurs(s, 300), 0);
  CHECK_EQ(passes(s, 200), 0);
  CHECK_EQ(resampling(s, 300), 0);
  return check::summary();
}
