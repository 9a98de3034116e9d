// Work budget: the cap is inclusive, refusals leave the counter alone, negative arguments are refused,
// overflow traps, and the counter lives at its slot in the linear memory.
#include <stdint.h>

#include "stream/state/work_budget.h"
#include "tests/hosted/hosted.h"
#include "tests/unit/check.h"

namespace {

constexpr int64_t cap = 134217728;  // 2^27

int64_t used(Mem m) {
  int64_t v;
  __builtin_memcpy(&v, m.base + layout::work_budget, 8);
  return v;
}

void starts_at_zero_and_accumulates() {
  Mem m = hosted::fresh_memory();
  CHECK_EQ(used(m), 0);
  CHECK_EQ(charge_work_budget(m, 4096, 4096), 0);  // a full large frame: one eighth of the cap
  CHECK_EQ(used(m), 16777216);
  CHECK_EQ(charge_work_budget(m, 3, 7), 0);
  CHECK_EQ(used(m), 16777216 + 21);
}

void the_cap_is_inclusive() {
  Mem m = hosted::fresh_memory();
  CHECK_EQ(charge_work_budget(m, 8192, 16384), 0);  // exactly 2^27
  CHECK_EQ(used(m), cap);
  CHECK_EQ(charge_work_budget(m, 1, 1), 1);
  CHECK_EQ(used(m), cap);
  // Nothing is left, but work of zero units is always accepted.
  CHECK_EQ(charge_work_budget(m, 0, 1000000), 0);
  CHECK_EQ(charge_work_budget(m, 1000000, 0), 0);
  CHECK_EQ(charge_work_budget(m, 0, 0), 0);
  CHECK_EQ(used(m), cap);

  // Reaching the cap in several charges, and one unit more in a single charge.
  m = hosted::fresh_memory();
  CHECK_EQ(charge_work_budget(m, cap - 10, 1), 0);
  CHECK_EQ(charge_work_budget(m, 11, 1), 1);
  CHECK_EQ(used(m), cap - 10);
  CHECK_EQ(charge_work_budget(m, 5, 2), 0);
  CHECK_EQ(used(m), cap);

  // A charge larger than the whole cap is refused from an empty counter.
  m = hosted::fresh_memory();
  CHECK_EQ(charge_work_budget(m, cap + 1, 1), 1);
  CHECK_EQ(charge_work_budget(m, 1, cap + 1), 1);
  CHECK_EQ(used(m), 0);
}

void negative_arguments_are_refused() {
  Mem m = hosted::fresh_memory();
  CHECK_EQ(charge_work_budget(m, 100, 1), 0);
  struct Case {
    int64_t count, cost;
  };
  // Refused before any product is formed, so even products that would overflow do not trap.
  const Case cases[] = {{-1, 1}, {1, -1}, {-1, -1}, {-1, 0}, {0, -1}, {INT64_MIN, -1}, {-1, INT64_MIN}};
  for (const Case& c : cases) CHECK_EQ(charge_work_budget(m, c.count, c.cost), 1);
  CHECK_EQ(used(m), 100);
}

void overflow_traps() {
  Mem m = hosted::fresh_memory();
  CHECK_TRAPS(charge_work_budget(m, int64_t(1) << 32, int64_t(1) << 31));  // product is 2^63
  CHECK_TRAPS(charge_work_budget(m, INT64_MAX, 2));
  CHECK_EQ(used(m), 0);
  // The product fits but the sum with the counter does not.
  CHECK_EQ(charge_work_budget(m, 2, 1), 0);
  CHECK_TRAPS(charge_work_budget(m, INT64_MAX - 1, 1));
  CHECK_EQ(used(m), 2);
  // A product that fits is refused, not trapped.
  CHECK_EQ(charge_work_budget(m, INT64_MAX - 2, 1), 1);
  CHECK_EQ(used(m), 2);
}

}  // namespace

int main() {
  starts_at_zero_and_accumulates();
  the_cap_is_inclusive();
  negative_arguments_are_refused();
  overflow_traps();
  return check::summary();
}
