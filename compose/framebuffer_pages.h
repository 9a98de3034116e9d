// Which 4 KiB pages of the framebuffer are known to be present.
//
// The framebuffer starts as pages that the system supplies on first access. A first access that
// reads (a blend reads its destination) gets a shared zero page, and the write after it faults a
// second time for a page of its own; a first access that writes faults once. So before a blend
// first reads a page, touch_framebuffer_page writes to it with an atomic OR of zero: a write access
// that changes no byte, whatever the page holds. The bit set then saves the next touch. The bits
// are a hint only: a page whose bit is clear may be present (the clear colour, for one, writes every
// page without setting bits), and touching it again changes nothing.
#pragma once
#include <stdint.h>
#include "support/mem.h"

struct FramebufferPages {
  static constexpr uint64_t slot = layout::framebuffer_pages;
  static constexpr uint64_t slot_bytes = layout::framebuffer_pages_bytes;

  uint8_t present[layout::framebuffer_bytes / 4096 / 8];
};

constexpr int64_t framebuffer_page_bytes = 4096;

// Page `page` of the framebuffer at fb made present by a write access, unless its bit is set.
inline void touch_framebuffer_page(uint8_t* fb, uint8_t* present, int64_t page) {
  uint8_t bit = uint8_t(1u << (page & 7));
  if (present[page >> 3] & bit) return;
  __atomic_fetch_or(reinterpret_cast<uint32_t*>(fb + page * framebuffer_page_bytes), 0u, __ATOMIC_RELAXED);
  present[page >> 3] |= bit;
}
