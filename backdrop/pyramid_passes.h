// The passes of the backdrop blur pyramid: N + 1 down passes with a 13-tap filter (level 0 from the
// current target, level L from level L - 1), then N up passes with a 3 x 3 tent filter back to level 0,
// the first mixing the downsampled level N - 1 into the upsampled level N by the level blend. Levels are
// binary16 texels (R, G, B, A premultiplied linear, truncated on encode) in the pyramid buffer; a slot
// is the texel index where a level begins, slot -1 the current target at frame resolution.
//
// These are the plain functions, one channel of one texel at a time; pyramid_rows.h computes the
// same passes from decoded rows.
#pragma once
#include <stdint.h>
#include "support/mem.h"
#include "support/numeric.h"

struct PyramidBuffer {
  static constexpr uint64_t slot = layout::pyramid_buffer;
  static constexpr uint64_t slot_bytes = layout::pyramid_buffer_bytes;
  static constexpr int64_t texels = int64_t(slot_bytes / 8);

  uint8_t texel_bytes[slot_bytes];  // channel c of texel t in bytes 8t + 2c (low) and 8t + 2c + 1
};

inline uint8_t* pyramid_texel_bytes(Mem m) { return owner<PyramidBuffer>(m).texel_bytes; }

// Channel c of a target pixel as linear float: target 0 the framebuffer (element = byte offset; colour
// bytes through the decode table, alpha byte / 255), target p a plane (element index; the float as
// stored).
F32 target_load_channel(Mem m, int64_t target, int64_t element, int64_t channel);

// Channel c of texel j of the level in slot s; for s = -1, of frame pixel j = y * W + x of the current
// target (a plane reads 0 outside its layer rect).
F32 pyramid_source_channel(Mem m, int64_t slot, int64_t texel, int64_t channel);

F32 pyramid_sample_bilinear(Mem m, int64_t slot, int64_t x_entry, int64_t y_entry, int64_t channel);
// The entries passed are the centre taps (k = 2).
F32 pyramid_downsample_13tap(Mem m, int64_t slot, int64_t x_entry, int64_t y_entry, int64_t channel);
// The entries passed are the centre taps; blend slot -1 is none.
F32 pyramid_upsample_tent(Mem m, int64_t slot, int64_t x_entry, int64_t y_entry, int64_t channel,
                          int64_t blend_slot);

// The pass that writes level L from the source slot into the destination slot: 0 done, 1 refused by
// the work budget (charged before anything is written).
int64_t run_pyramid_pass(Mem m, int64_t level, int64_t source, int64_t destination, int64_t up, int64_t blend_slot);

// A pass with the arguments and statuses of run_pyramid_pass.
using PyramidPass = int64_t (*)(Mem m, int64_t level, int64_t source, int64_t destination, int64_t up,
                                int64_t blend_slot);

// Every pass of the set-up's pyramid, in order, through `pass` (the down passes, then the up passes,
// the first with level N - 1 as its blend source, in the slots of pyramid_slots); the slot of the
// level-0 result, or -1 when a pass was refused.
int64_t build_pyramid_with(Mem m, PyramidPass pass);

// build_pyramid_with(m, run_pyramid_pass).
int64_t build_backdrop_pyramid(Mem m);

// The three slots of the driver: level 0 and every even level at 0, odd levels at A0, the up passes
// alternating between the third slot and slot 0.
struct PyramidSlots {
  int64_t area;   // A0 = n0x * n0y
  int64_t third;  // A0 + A0 / 4
};
PyramidSlots pyramid_slots(Mem m);

// The pass's work charge: its destination texels times 13 (down), 9 (up) or 10 (up with a blend
// source); 0 charged, 1 refused. The pass range must be set.
int64_t charge_pyramid_pass(Mem m, int64_t up, int64_t blend);
