// The one way out of a failed run-time check: the runtime's trap service never returns.
#pragma once
#include <stdint.h>

#pragma GCC visibility push(hidden)
extern "C" [[noreturn]] void rt_trap();
#pragma GCC visibility pop

[[noreturn]] inline void trap() { rt_trap(); }
