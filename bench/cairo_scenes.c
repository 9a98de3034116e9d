/* The comparison program of bench/compare.py: draws one of the renderer's bench scenes with cairo into
 * an image surface of the scene's size, converts it to the renderer's output layout (R, G, B, A bytes,
 * premultiplied) in place, as a user of cairo would have to, and writes the width * height * 4 bytes to
 * standard output.
 *
 *     cairo_scenes [--time] SCENE   draw SCENE (one of the names that `cairo_scenes --list` prints)
 *     cairo_scenes --empty SCENE    the same size and output, nothing drawn
 *
 * --time prints the drawing's own time (from the first drawing call until the surface is flushed) in
 * nanoseconds on standard error. The drawing cost cannot be taken as scene minus empty frame here: the
 * conversion of a surface that nothing was drawn into is the first touch of its pages and pays the
 * page faults that the drawing pays otherwise.
 *
 * Every scene is one function drawing the same geometry as the stream of the same name in
 * bench/compare.py (colours are given to cairo unpremultiplied; cairo blends in sRGB space, the
 * renderer in linear light, so the bytes differ, the work does not). A scene for a further record kind
 * is one more function and one more line in the table at the end.
 */
#include <cairo.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* Premultiplied colour components as the streams give them, handed to cairo unpremultiplied. */
static void source_premultiplied(cairo_t* cr, double r, double g, double b, double a) {
  if (a > 0)
    cairo_set_source_rgba(cr, r / a, g / a, b / a, a);
  else
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
}

static void rounded_rect_path(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

/* A rounded rect with a border of width `border` inside its outline: the fill, then the border as a
 * stroke along the outline moved in by half the border width. */
static void rounded_rect_with_border(cairo_t* cr, double x, double y, double w, double h, double r, double border,
                                     const double fill[4], const double edge[4]) {
  cairo_new_path(cr);
  rounded_rect_path(cr, x, y, w, h, r);
  source_premultiplied(cr, fill[0], fill[1], fill[2], fill[3]);
  cairo_fill(cr);
  if (border > 0) {
    double k = border / 2;
    rounded_rect_path(cr, x + k, y + k, w - border, h - border, r - k);
    source_premultiplied(cr, edge[0], edge[1], edge[2], edge[3]);
    cairo_set_line_width(cr, border);
    cairo_stroke(cr);
  }
}

/* bench/scenes.py: full_frame_rect(alpha). */
static void full_frame_rect(cairo_t* cr, int w, int h, double alpha) {
  double c = 0.4 * alpha;
  const double fill[4] = {c, c * 0.5, 0, alpha};
  const double edge[4] = {0, 0, 0.5 * alpha, alpha};
  rounded_rect_with_border(cr, 2, 2, w - 4, h - 4, 24, 6, fill, edge);
}

static void scene_full_frame_translucent(cairo_t* cr, int w, int h) { full_frame_rect(cr, w, h, 0.6); }
static void scene_full_frame_opaque(cairo_t* cr, int w, int h) { full_frame_rect(cr, w, h, 1.0); }

/* bench/compare.py: the same records twice, for the cost of a second pass over pages already present. */
static void scene_full_frame_translucent_twice(cairo_t* cr, int w, int h) {
  full_frame_rect(cr, w, h, 0.6);
  full_frame_rect(cr, w, h, 0.6);
}
static void scene_full_frame_opaque_twice(cairo_t* cr, int w, int h) {
  full_frame_rect(cr, w, h, 1.0);
  full_frame_rect(cr, w, h, 1.0);
}

/* bench/scenes.py: small_rects(). */
static void scene_small_rects(cairo_t* cr, int w, int h) {
  const double fill[4] = {0.3, 0.1, 0.05, 0.6};
  const double edge[4] = {0.0, 0.2, 0.4, 0.8};
  for (int i = 0; i < 1000; i++) {
    int x = (i * 97) % (256 - 40), y = (i * 61) % (256 - 40);
    rounded_rect_with_border(cr, x + 0.25, y + 0.5, 32, 24, 6, 2, fill, edge);
  }
}

/* bench/scenes.py: triangle_fan(), 64 triangles each drawn on its own. */
static void scene_triangle_fan(cairo_t* cr, int w, int h) {
  const int n = 64;
  const double cx = 512.0, cy = 512.0, r = 500.0;
  for (int k = 0; k < n; k++) {
    double a0 = 2 * M_PI * k / n, a1 = 2 * M_PI * (k + 1) / n;
    cairo_new_path(cr);
    cairo_move_to(cr, cx, cy);
    cairo_line_to(cr, cx + r * cos(a0), cy + r * sin(a0));
    cairo_line_to(cr, cx + r * cos(a1), cy + r * sin(a1));
    cairo_close_path(cr);
    source_premultiplied(cr, 0.2, 0.3, 0.1, 0.7);
    cairo_fill(cr);
  }
}

/* bench/layers_bench.py: layer_scene(1000, {}): a translucent layer holding a rounded rect. */
static void scene_plain_layer(cairo_t* cr, int w, int h) {
  cairo_push_group(cr);
  cairo_new_path(cr);
  rounded_rect_path(cr, 0, 0, w, h, 40);
  source_premultiplied(cr, 0.5, 0.25, 0.1, 0.8);
  cairo_fill(cr);
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, 0.9);
}

/* bench/scenes.py: glyph_atlas(): 16 glyph-like 8 x 12 cells side by side. */
static cairo_surface_t* glyph_atlas(void) {
  const int n = 16, w = 8 * n, h = 12;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int g = 0; g < n; g++)
    for (int y = 0; y < h; y++)
      for (int x = 0; x < 8; x++) {
        int v = 0;
        if (x == 1 || x == 2 || (g % 3 == 0 && (y == 1 || y == 2)) || (g % 2 && x == 5) || (x + y + g) % 7 == 0)
          v = 255;
        else if (x == 0 || x == 3 || y == 0 || y == 3)
          v = (37 * (x + 3 * y + g)) % 200;
        data[y * stride + 8 * g + x] = (unsigned char)v;
      }
  cairo_surface_mark_dirty(s);
  return s;
}

/* bench/scenes.py: text(mode): 3,000 glyph masks from the atlas, each its 8 x 12 cell of the atlas
 * painted through as a mask (a sub-surface per glyph, nothing drawn outside it). */
static void text(cairo_t* cr, int mode) {
  enum { nearest, bilinear, rotated };
  cairo_surface_t* atlas = glyph_atlas();
  cairo_surface_t* glyph[16];
  for (int g = 0; g < 16; g++) glyph[g] = cairo_surface_create_for_rectangle(atlas, 8 * g, 0, 8, 12);
  source_premultiplied(cr, 0.8, 0.8, 0.8, 1.0);
  for (int i = 0; i < 3000; i++) {
    int col = i % 22, row = (i / 22) % 10, g = (i * 7) % 16;
    double x = 8 * col + (mode != nearest ? 0.25 : 0.0), y = 12 * row + 2;
    cairo_save(cr);
    if (mode == rotated) {
      cairo_translate(cr, x + 4, y + 6);
      cairo_rotate(cr, 0.1 + 0.01 * (i % 50));
      cairo_translate(cr, -(x + 4), -(y + 6));
    }
    cairo_pattern_t* p = cairo_pattern_create_for_surface(glyph[g]);
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, -x, -y);
    cairo_pattern_set_matrix(p, &m);
    cairo_pattern_set_filter(p, mode == nearest ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    cairo_mask(cr, p);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
  }
  for (int g = 0; g < 16; g++) cairo_surface_destroy(glyph[g]);
  cairo_surface_destroy(atlas);
}

static void scene_glyphs_nearest(cairo_t* cr, int w, int h) { text(cr, 0); }
static void scene_glyphs_bilinear(cairo_t* cr, int w, int h) { text(cr, 1); }
static void scene_glyphs_rotated(cairo_t* cr, int w, int h) { text(cr, 2); }

struct scene {
  const char* name;
  int width, height;
  void (*draw)(cairo_t*, int, int);
};

static const struct scene scenes[] = {
    {"full_frame_translucent", 4096, 4096, scene_full_frame_translucent},
    {"full_frame_opaque", 4096, 4096, scene_full_frame_opaque},
    {"small_rects", 256, 256, scene_small_rects},
    {"triangle_fan", 1024, 1024, scene_triangle_fan},
    {"plain_layer", 1000, 1000, scene_plain_layer},
    {"glyphs_nearest", 176, 120, scene_glyphs_nearest},
    {"glyphs_bilinear", 176, 120, scene_glyphs_bilinear},
    {"glyphs_rotated", 176, 120, scene_glyphs_rotated},
    {"full_frame_translucent_twice", 4096, 4096, scene_full_frame_translucent_twice},
    {"full_frame_opaque_twice", 4096, 4096, scene_full_frame_opaque_twice},
};

/* Cairo's ARGB32 pixels (native-endian 32-bit words, premultiplied) rewritten in place as R, G, B, A
 * bytes, rows packed without the stride's padding. */
static unsigned char* to_rgba(cairo_surface_t* s, int w, int h) {
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; y++) {
    const uint32_t* in = (const uint32_t*)(data + (size_t)y * stride);
    unsigned char* out = data + (size_t)y * w * 4;
    for (int x = 0; x < w; x++) {
      uint32_t p = in[x];
      out[4 * x] = (unsigned char)(p >> 16);
      out[4 * x + 1] = (unsigned char)(p >> 8);
      out[4 * x + 2] = (unsigned char)p;
      out[4 * x + 3] = (unsigned char)(p >> 24);
    }
  }
  return data;
}

static int write_all(const unsigned char* p, size_t n) {
  while (n > 0) {
    ssize_t r = write(1, p, n);
    if (r <= 0) return 1;
    p += r;
    n -= (size_t)r;
  }
  return 0;
}

int main(int argc, char** argv) {
  int n = (int)(sizeof scenes / sizeof scenes[0]);
  if (argc == 2 && strcmp(argv[1], "--list") == 0) {
    for (int i = 0; i < n; i++) printf("%s %d %d\n", scenes[i].name, scenes[i].width, scenes[i].height);
    return 0;
  }
  int empty = argc == 3 && strcmp(argv[1], "--empty") == 0;
  int timed = argc == 3 && strcmp(argv[1], "--time") == 0;
  if (argc != 2 + empty + timed) {
    fprintf(stderr, "usage: cairo_scenes [--empty | --time] SCENE | --list\n");
    return 2;
  }
  const char* name = argv[argc - 1];
  const struct scene* sc = NULL;
  for (int i = 0; i < n; i++)
    if (strcmp(name, scenes[i].name) == 0) sc = &scenes[i];
  if (!sc) {
    fprintf(stderr, "cairo_scenes: no scene %s\n", name);
    return 2;
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sc->width, sc->height);
  cairo_t* cr = cairo_create(s);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return 1;
  struct timespec t0, t1;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  if (!empty) sc->draw(cr, sc->width, sc->height);
  cairo_surface_flush(s);
  clock_gettime(CLOCK_MONOTONIC, &t1);
  if (timed)
    fprintf(stderr, "%lld\n", (long long)(t1.tv_sec - t0.tv_sec) * 1000000000LL + (t1.tv_nsec - t0.tv_nsec));
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    fprintf(stderr, "cairo_scenes: %s\n", cairo_status_to_string(cairo_status(cr)));
    return 1;
  }
  cairo_destroy(cr);
  unsigned char* rgba = to_rgba(s, sc->width, sc->height);
  int failed = write_all(rgba, (size_t)sc->width * sc->height * 4);
  cairo_surface_destroy(s);
  return failed;
}
