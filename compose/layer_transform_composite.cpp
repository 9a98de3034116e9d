/*
 * Draws a closing layer's plane through its transform by walking target pixels and sampling the
 * plane backwards. transformed_composite_area comes first: it sets up the transform and works out
 * which pixels can be touched. composite_transformed_area then takes the inverse map from that
 * state, and for each sample position maps back, interpolates four plane pixels and blends the
 * weighted result. composite_layer_pixel_transformed follows the same path for one pixel, but
 * through plane-store loads and the shared MappedPoint instead of a resolved pointer and local
 * values.
 */
#include "compose/layer_transform_composite.h"

#include "compose/blend.h"
#include "compose/clip.h"
#include "compose/composite.h"
#include "compose/layer_stack.h"
#include "compose/layer_transform.h"
#include "compose/plane_store.h"
#include "support/record_field.h"

namespace {

// The closing layer's plane as a bilinear source: a corner outside the layer rect reads as 0.
template <bool Clamped>
struct BilinearSource {
  const uint8_t* base;  // the plane's first pixel
  int64_t x0, y0;       // layer rect origin
  int64_t width, height;
  F32 fx0, fy0;  // the origin as float32
  F32 fw, fh;    // the size as float32

  static F32 channel(const uint8_t* p, int64_t c) {
    F32 v = load_f32(p + 4 * c);
    // Clamping acts on single plane pixels, before interpolation. With values 3 and 0 halfway
    // between, limiting to 1 first gives 0.5, while limiting the result would give 1.
    return Clamped ? clamp_unit(v) : v;
  }

  // The four channels of plane pixel (i, j) (relative to the layer rect), or zeros outside the plane.
  void corner(int64_t i, int64_t j, F32 out[4]) const {
    // The unsigned casts make a negative index huge, so one comparison per axis rejects both
    // sides.
    if (uint64_t(i) >= uint64_t(width) || uint64_t(j) >= uint64_t(height)) {
      for (int64_t c = 0; c < 4; c++) out[c] = 0.0f;
      return;
    }
    const uint8_t* p = base + 16 * (j * width + i);
    for (int64_t c = 0; c < 4; c++) out[c] = channel(p, c);
  }

  // The layer-space point (mx, my) sampled into rgba; false when it lies outside the plane (one pixel
  // of transparent margin around it is still inside) or its alpha is 0 or less.
  bool sample(F32 mx, F32 my, F32 rgba[4]) const {
    // Pixel centres lie at half positions, so subtracting 0.5 makes whole numbers fall on centres:
    // a point 2.5 pixels from the origin gives u = 2, which is pixel 2 with fraction 0.
    F32 u = (mx - fx0) - 0.5f;
    F32 v = (my - fy0) - 0.5f;
    // Points up to half a pixel outside the rect still count, which fades the edges. At u = -0.25
    // the left index is -1 and fx is 0.75, so pixel 0 contributes three quarters and the
    // transparent margin the rest.
    if (u <= -1.0f || v <= -1.0f || u >= fw || v >= fh) return false;
    F32 fu = floor_f32(u), fv = floor_f32(v);
    int64_t i = i64_from_f32(fu).v, j = i64_from_f32(fv).v;
    F32 fx = u - fu, fy = v - fv;
    F32 c00[4], c10[4], c01[4], c11[4];
    // The limit is width - 1 because the right neighbour is read as well. A plane one pixel wide
    // gives a limit of 0, so it always takes the checked path below.
    if (uint64_t(i) < uint64_t(width - 1) && uint64_t(j) < uint64_t(height - 1)) {
      // All four corners inside the plane (width and height are at least 1 here).
      const uint8_t* p00 = base + 16 * (j * width + i);
      const uint8_t* p01 = p00 + 16 * width;
      for (int64_t c = 0; c < 4; c++) {
        c00[c] = channel(p00, c);
        c10[c] = channel(p00 + 16, c);
        c01[c] = channel(p01, c);
        c11[c] = channel(p01 + 16, c);
      }
    } else {
      corner(i, j, c00);
      corner(i + 1, j, c10);
      corner(i, j + 1, c01);
      corner(i + 1, j + 1, c11);
    }
    // Alpha is computed first so that transparent samples leave before the colour channels are
    // interpolated.
    F32 a = lerp_f32(lerp_f32(c00[3], c10[3], fx), lerp_f32(c01[3], c11[3], fx), fy);
    if (a <= 0.0f) return false;
    for (int64_t c = 0; c < 3; c++) rgba[c] = lerp_f32(lerp_f32(c00[c], c10[c], fx), lerp_f32(c01[c], c11[c], fx), fy);
    rgba[3] = a;
    return true;
  }
};

template <bool Clamped>
BilinearSource<Clamped> bilinear_source(Mem m, int64_t n) {
  const LayerStack& ls = owner<LayerStack>(m);
  int64_t d = layer_index(n);
  I64 first = ls.layer_plane_base[d];
  I64 w = I64(ls.layer_rect_x1[d]) - ls.layer_rect_x0[d];
  I64 h = I64(ls.layer_rect_y1[d]) - ls.layer_rect_y0[d];
  // The whole plane is checked once, before the pointer is formed, because sample reads through
  // that pointer with no store check of its own.
  if (w < 0 || h < 0 || !plane_store_fits(first, w * h)) trap();
  return BilinearSource<Clamped>{plane_store_base(m) + (first * 16).v,
                                 ls.layer_rect_x0[d],
                                 ls.layer_rect_y0[d],
                                 w.v,
                                 h.v,
                                 f32_from_i64(I64(ls.layer_rect_x0[d])),
                                 f32_from_i64(I64(ls.layer_rect_y0[d])),
                                 f32_from_i64(w),
                                 f32_from_i64(h)};
}

// The area drawn with the target, map, source, clip and mask resolved for the whole layer.
template <class Map>
void composite_mapped(Mem m, int64_t n, const Map& map, const CompositeArea& a) {
  const ClipState& clip = owner<ClipState>(m);
  RadialMask mask = radial_mask_of_record(m);
  F32 opacity = record_field(m, 11);
  // The clamping argument carries its flag in its type, so the choice is made at compile time and
  // the sampling loop has no branch for it.
  with_composite_target(m, n, [&](const auto& t, auto clamping) {
    BilinearSource<decltype(clamping)::value> s = bilinear_source<decltype(clamping)::value>(m, n);
    walk_composite_area(t, clip, mask, opacity, a, [&](int64_t) {
      return [&](int64_t d, int64_t, F32 cx, F32 cy, F32 weight) {
        MappedPoint p;
        F32 rgba[4];
        if (!map.map(cx, cy, p)) return;
        if (!s.sample(p.mapped_point_x, p.mapped_point_y, rgba)) return;
        // Alpha is scaled by the same weight as the colours, so partial coverage keeps their
        // proportion.
        t.blend(d, rgba[0] * weight, rgba[1] * weight, rgba[2] * weight, rgba[3] * weight);
      };
    });
  });
}


}  // namespace

// Converts absolute frame coordinates to a byte offset. For a rect from (10, 20) to (14, 24) with
// plane base 100, pixel (12, 21) is number 1 * 4 + 2 = 6 in the plane, giving (100 + 6) * 16 =
// 1696.
int64_t plane_pixel_offset_or_none(Mem m, int64_t plane, int64_t x, int64_t y) {
  const LayerStack& ls = owner<LayerStack>(m);
  int64_t d = layer_index(plane);
  if (x < ls.layer_rect_x0[d] || y < ls.layer_rect_y0[d] || x >= ls.layer_rect_x1[d] || y >= ls.layer_rect_y1[d])
    return -1;
  I64 w = I64(ls.layer_rect_x1[d]) - ls.layer_rect_x0[d];
  I64 pixel = (I64(y) - ls.layer_rect_y0[d]) * w + (I64(x) - ls.layer_rect_x0[d]);
  return ((I64(ls.layer_plane_base[d]) + pixel) * 16).v;
}

F32 plane_load_or_zero(Mem m, int64_t offset, int64_t channel_byte, int64_t clamp) {
  // The test must come before the channel byte is added: -1 + 12 would look like a valid offset.
  if (offset < 0) return 0.0f;
  return plane_load_channel(m, I64(offset) + channel_byte, I64(clamp));
}

// Blends along x in both rows and then along y, the same order as BilinearSource::sample; another
// order could round differently.
F32 plane_sample_bilinear(Mem m, int64_t o00, int64_t o10, int64_t o01, int64_t o11, int64_t channel_byte,
                          int64_t clamp, F32 fx, F32 fy) {
  F32 top = lerp_f32(plane_load_or_zero(m, o00, channel_byte, clamp), plane_load_or_zero(m, o10, channel_byte, clamp), fx);
  F32 bottom =
      lerp_f32(plane_load_or_zero(m, o01, channel_byte, clamp), plane_load_or_zero(m, o11, channel_byte, clamp), fx);
  return lerp_f32(top, bottom, fy);
}

// The plane is read at depth n, while the result goes to the target of the current depth. Returns
// 0 when the point has no image, misses the plane or is transparent; otherwise returns the result
// of the blend.
int64_t composite_layer_pixel_transformed(Mem m, int64_t n, int64_t mode, int64_t x, int64_t y, F32 cx, F32 cy,
                                          F32 weight) {
  if (!map_pixel_to_layer(m, mode, cx, cy)) return 0;
  const LayerStack& ls = owner<LayerStack>(m);
  int64_t d = layer_index(n);
  const MappedPoint& p = mapped_point(m);
  F32 u = (p.mapped_point_x - f32_from_i64(I64(ls.layer_rect_x0[d]))) - 0.5f;
  F32 v = (p.mapped_point_y - f32_from_i64(I64(ls.layer_rect_y0[d]))) - 0.5f;
  if (u <= -1.0f || v <= -1.0f || u >= f32_from_i64(I64(ls.layer_rect_x1[d]) - ls.layer_rect_x0[d]) ||
      v >= f32_from_i64(I64(ls.layer_rect_y1[d]) - ls.layer_rect_y0[d]))
    return 0;
  F32 fu = floor_f32(u), fv = floor_f32(v);
  int64_t ix = (I64(ls.layer_rect_x0[d]) + i64_from_f32(fu)).v;
  int64_t iy = (I64(ls.layer_rect_y0[d]) + i64_from_f32(fv)).v;
  F32 fx = u - fu, fy = v - fv;
  // Neighbours outside the rect get -1 here and read as zero later, so the edge needs no separate
  // case.
  int64_t o00 = plane_pixel_offset_or_none(m, n, ix, iy);
  int64_t o10 = plane_pixel_offset_or_none(m, n, ix + 1, iy);
  int64_t o01 = plane_pixel_offset_or_none(m, n, ix, iy + 1);
  int64_t o11 = plane_pixel_offset_or_none(m, n, ix + 1, iy + 1);
  int64_t k = ls.layer_additive[d];
  F32 a = plane_sample_bilinear(m, o00, o10, o01, o11, 12, k, fx, fy);
  if (a <= 0.0f) return 0;
  int64_t e = pixel_element_index(m, ls.layer_target[layer_index(ls.layer_depth)], x, y);
  F32 r = plane_sample_bilinear(m, o00, o10, o01, o11, 0, k, fx, fy);
  F32 g = plane_sample_bilinear(m, o00, o10, o01, o11, 4, k, fx, fy);
  F32 b = plane_sample_bilinear(m, o00, o10, o01, o11, 8, k, fx, fy);
  return blend_into_target(m, e, r * weight, g * weight, b * weight, a * weight);
}

// Returns 0 with the area untouched when the layer cannot be drawn, so the caller must not use it
// then.
int64_t transformed_composite_area(Mem m, int64_t n, int64_t mode, CompositeArea& a) {
  if (!setup_layer_transform(m, mode)) return 0;  // singular or unrepresentable: dropped
  const LayerStack& ls = owner<LayerStack>(m);
  int64_t d = layer_index(n);
  int64_t p = layer_index(ls.layer_depth);
  // The rect is widened by one pixel on each side because sampling accepts points up to half a
  // pixel beyond it; the bare rect would cut off the faded edge.
  if (!transformed_rect_bbox(m, mode, 0, f32_from_i64(I64(ls.layer_rect_x0[d]) - 1),
                             f32_from_i64(I64(ls.layer_rect_y0[d]) - 1), f32_from_i64(I64(ls.layer_rect_x1[d]) + 1),
                             f32_from_i64(I64(ls.layer_rect_y1[d]) + 1)))
    return 0;
  const ScratchBox b = scratch_box(m);
  F32 px0 = f32_from_i64(I64(ls.layer_rect_x0[p])), py0 = f32_from_i64(I64(ls.layer_rect_y0[p]));
  F32 px1 = f32_from_i64(I64(ls.layer_rect_x1[p])), py1 = f32_from_i64(I64(ls.layer_rect_y1[p]));
  // Each side is clamped to the parent rect while still a float, which keeps huge values out of
  // the integer conversion. Lower sides round down and upper sides round up through the negated
  // floor: 2.75 becomes 2 and 7.25 becomes 8. A box wholly outside collapses to nothing: 50..60
  // against a parent of 0..20 gives 20..20.
  a = CompositeArea{floor_to_i64(max_f32(px0, min_f32(px1, b.scratch_box_x0))).v,
                    floor_to_i64(max_f32(py0, min_f32(py1, b.scratch_box_y0))).v,
                    (-floor_to_i64(-min_f32(px1, max_f32(px0, b.scratch_box_x1)))).v,
                    (-floor_to_i64(-min_f32(py1, max_f32(py0, b.scratch_box_y1)))).v};
  return 1;
}

// Needs the mode that transformed_composite_area was just given, since the map is read from the
// state it set. Picking the map type here gives each kind its own compiled loop, with no mode test
// per sample.
void composite_transformed_area(Mem m, int64_t n, int64_t mode, const CompositeArea& a) {
  if (mode == 2)
    composite_mapped(m, n, rotation_inverse_map(m), a);
  else if (mode == 3)
    composite_mapped(m, n, affine_inverse_map(m), a);
  else
    composite_mapped(m, n, projective_inverse_map(m), a);
}
