/*
 * Forms the new total first and stores it only after the cap test; landing exactly on the cap
 * passes.
 */
#include "stream/state/work_budget.h"

int64_t charge_work_budget(Mem m, I64 count, I64 cost) {
  if (count < 0) return 1;
  if (cost < 0) return 1;
  WorkBudget& budget = owner<WorkBudget>(m);
  I64 total = I64(budget.work_budget_used) + count * cost;
  if (total > profile::work_budget_cap) return 1;
  budget.work_budget_used = total.v;
  return 0;
}
