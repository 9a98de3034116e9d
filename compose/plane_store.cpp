/*
 * Takes and returns planes by moving a single top mark, without tracking individual planes.
 */
#include "compose/plane_store.h"

int64_t take_plane(Mem m, I64 pixels) {
  PlaneState& p = owner<PlaneState>(m);
  if (pixels < 0) trap();
  if (!plane_store_fits(p.plane_store_top, pixels)) return 1;
  // Released pixels keep their old values, so a reused area must be cleared.
  __builtin_memset(plane_store_base(m) + p.plane_store_top * 16, 0, uint64_t((pixels * 16).v));
  p.plane_store_top = (I64(p.plane_store_top) + pixels).v;
  return 0;
}

void release_plane(Mem m, I64 base) {
  PlaneState& p = owner<PlaneState>(m);
  if (base < 0 || base > p.plane_store_top) trap();
  p.plane_store_top = base.v;
}
