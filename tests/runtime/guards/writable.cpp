// Must not link: a written global is writable data in the image.
#include "support/mem.h"
int counter;
extern "C" int64_t task_main(Mem m) { return ++counter; }
