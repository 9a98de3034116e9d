// Must not link: an array of pointers needs absolute relocations (.data.rel.ro).
#include "support/mem.h"
extern "C" int64_t task_main(Mem m);
static int64_t one(Mem) { return 1; }
static int64_t two(Mem) { return 2; }
typedef int64_t (*Fn)(Mem);
static Fn const table[] = {one, two};
extern "C" int64_t task_main(Mem m) { return table[m.base[0] & 1](m); }
