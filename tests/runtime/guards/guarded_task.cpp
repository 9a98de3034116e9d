// A harmless task for the guard images that add one faulty piece beside it.
#include "support/mem.h"
extern "C" int64_t task_main(Mem m) { return 0; }
