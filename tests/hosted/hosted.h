// Hosted build of the task: the same task sources linked with read, write and trap services over
// memory buffers, for unit tests on x86-64 and on AArch64 under qemu.
#pragma once
#include <setjmp.h>
#include <stddef.h>
#include <stdint.h>
#include <vector>
#include "support/mem.h"

extern "C" int64_t task_main(Mem m);

namespace hosted {

// A fresh zero-filled linear memory of the profile's size. The memories of the last memories_held
// calls are distinct, so a test may hold that many at once; the call after them gives the oldest
// one's address again, zero-filled anew.
constexpr int memories_held = 8;
Mem fresh_memory();

// Where rt_trap jumps while a guarded call runs.
jmp_buf* trap_target();

// Feeds `input` to the task's read service and collects its writes. The memories handed out forget
// what they had read ahead of the previous input.
void set_input(const std::vector<uint8_t>& input);
const std::vector<uint8_t>& output();

// Until the next set_input: every read delivers at most a pseudo-random 1 .. max_bytes of what it
// may (0: no limit), as a pipe that the input reaches slowly would.
void set_short_reads(size_t max_bytes, uint64_t seed);
// Until the next set_input: the input is a pipe held open, so a read at its end would wait for more
// instead of seeing the end of input. Such a read ends the guarded call as a trap does, and
// input_waited() then tells that it was a wait.
void set_held_open(bool open);
bool input_waited();

struct RunResult {
  int status;  // task_main's result, or 2 when it trapped
  std::vector<uint8_t> out;
};

// Runs task_main over fresh memory with the given input.
RunResult run_task(const std::vector<uint8_t>& input);

// Runs f(); true when it ended in rt_trap.
template <class F>
bool traps(F f) {
  jmp_buf here;
  jmp_buf* saved = trap_target();
  jmp_buf backup;
  __builtin_memcpy(&backup, saved, sizeof(jmp_buf));
  volatile bool trapped = true;
  if (setjmp(here) == 0) {
    __builtin_memcpy(saved, &here, sizeof(jmp_buf));
    f();
    trapped = false;
  }
  __builtin_memcpy(saved, &backup, sizeof(jmp_buf));
  return trapped;
}

}  // namespace hosted
