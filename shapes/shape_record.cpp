// The shape-record renderer: the padded record box, cut by the clip box of kinds 0 and 1 and clamped
// to the current layer rect, charged once, then drawn by the row loop of the record's kind.
#include "shapes/shape_record.h"

#include "compose/layer_stack.h"
#include "shapes/record_box.h"
#include "shapes/shape_pixel.h"
#include "shapes/shape_rows.h"
#include "stream/state/work_budget.h"
#include "support/reference_paths.h"

int64_t draw_shape_record(Mem m, int64_t kind) {
  if (reference_paths) return draw_shape_record_per_pixel(m, kind);
  if (kind == 12) return 0;
  RecordFields f;
  load_record_fields(m, f);

  PixelRange r = record_pixel_range(m, f, kind);
  if (r.ix0 >= r.ix1 || r.iy0 >= r.iy1) return 0;
  if (charge_work_budget(m, I64(r.ix1) - I64(r.ix0), I64(r.iy1) - I64(r.iy0))) return 1;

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
