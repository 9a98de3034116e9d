// Must be refused: fused multiply-adds in vector form, from a loop the compiler vectorises. Built as
// the fused_vector guard with -O3 (on x86-64 also -mfma -mavx2, as a careless -march would) and as the
// fused_wide guard for the widest forms (SVE on AArch64, AVX-512 with FMA on x86-64).
#include "support/mem.h"
extern "C" int64_t task_main(Mem m) {
  float* a = reinterpret_cast<float*>(m.base + 64);
  float* b = a + 1024;
  float* c = b + 1024;
  for (int i = 0; i < 1024; i++) c[i] = __builtin_fmaf(a[i], b[i], c[i]);
  return 0;
}
