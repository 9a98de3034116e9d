// Pixel runs whose shading has a costly part that depends only on x: that part is formed for a batch
// of columns at a time (the columns' independent steps overlap, and vectorise when written as loops
// over the batch), then each pixel is sampled and blended as shade_run does it.
#pragma once
#include <stdint.h>
#include "shapes/pixel_runs.h"

constexpr int64_t pixel_batch = 16;

// The pixels [i0, i1) of row j: each whose clip coverage is positive is blended with
// sample(cx, v, c), where v is the value cover gave its column: cover(cx, v) fills v[k] for the
// pixel centres cx[k] of a batch of columns (those past i1 included; their values are not used).
template <bool Plain, class Target, class Cover, class Sample>
__attribute__((noinline)) void shade_batched_run(const Target& target, const ClipRow& clip, int64_t j, int64_t i0,
                                                 int64_t i1, const Cover& cover, const Sample& sample) {
  if (i0 >= i1) return;
  int64_t element = target.element(i0, j);
  for (int64_t i = i0; i < i1; i += pixel_batch) {
    F32 cx[pixel_batch], v[pixel_batch];
    for (int64_t k = 0; k < pixel_batch; k++) cx[k] = column_centre(i + k);
    cover(cx, v);
    int64_t n = min_i64(pixel_batch, i1 - i).v;
    for (int64_t k = 0; k < n; k++, element += 4) {
      F32 c = clip.at<Plain>(cx[k]);
      if (c > 0.0f) {
        Rgba s = sample(cx[k], v[k], c);
        target.blend(element, s.r, s.g, s.b, s.a);
      }
    }
  }
}

// shade_batched_run with the pixel loop's variant for the clip chosen here, once per run.
template <class Target, class Cover, class Sample>
void shade_batched_run(bool plain, const Target& target, const ClipRow& clip, int64_t j, int64_t i0, int64_t i1,
                       const Cover& cover, const Sample& sample) {
  if (plain)
    shade_batched_run<true>(target, clip, j, i0, i1, cover, sample);
  else
    shade_batched_run<false>(target, clip, j, i0, i1, cover, sample);
}
