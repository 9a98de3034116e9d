// The shape-record renderer: the padded record box, cut by the clip box of kinds 0 and 1 and clamped
// to the current layer rect, charged once, then drawn by the row loop of the record's kind.
#include "shapes/shape_record.h"

#include "compose/layer_stack.h"
#include "shapes/record_box.h"
#include "shapes/shape_pixel.h"
#include "shapes/shape_rows.h"
#include "support/reference_paths.h"

int64_t draw_shape_record(Mem m, int64_t kind) {
  if (reference_paths) return draw_shape_record_per_pixel(m, kind);
  RecordFields f;
  PixelRange r;
  int64_t status;
  if (!charge_record_pixels(m, kind, f, r, status)) return status;

  switch (kind) {
    case 0:
    case 4:
      draw_rounded_rect_rows(m, r, f, kind);
      return 0;
    case 1:
      draw_box_shadow_rows(m, r, f);
      return 0;
    case 3:
      draw_inset_shadow_rows(m, r, f);
      return 0;
    case 2:
      draw_mask_image_rows(m, r, f);
      return 0;
    case 6:
      draw_triangle_rows(m, r, f);
      return 0;
    case 11:
      draw_gradient_rows(m, r, f);
      return 0;
    case 5:
      draw_line_rows(m, r, f);
      return 0;
    case 7:
      return draw_textured_rect_rows(m, r, f);
    case 10:
      draw_decoration_rows(m, r, f);
      return 0;
    default:
      trap();  // execution lets only drawn kinds through
  }
}
