// Must be refused: a fused multiply-add in the task.
#include "support/mem.h"
extern "C" int64_t task_main(Mem m) {
  volatile float a = 1.5f, b = 2.5f, c = 0.25f;
  float r = __builtin_fmaf(a, b, c);
  return r > 4.0f ? 0 : 64;
}
