// The run-wide work budget: every bulk operation charges its work before it starts, and a charge that
// would take the run's total above the cap is refused (the operation's record fails, the run ends with
// status 64). The counter lives in the linear memory, starts at zero and is never reset.
#pragma once
#include <stdint.h>
#include "support/i64.h"
#include "support/mem.h"
#include "support/memory_layout.h"
#include "support/profile.h"

struct WorkBudget {
  static constexpr uint64_t slot = layout::work_budget;
  static constexpr uint64_t slot_bytes = layout::work_budget_bytes;

  int64_t work_budget_used;  // units charged so far, never above profile::work_budget_cap
};

// Adds count * cost units: 0 when charged, 1 when refused (negative count or cost, or the total would
// exceed the cap), leaving the counter unchanged. A product or sum that overflows traps.
int64_t charge_work_budget(Mem m, I64 count, I64 cost);
