// Read, write and trap services of the hosted test build: standard input comes from a memory buffer
// (optionally in small chunks), writes to fd 1 are collected, and the trap jumps back to the test.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include "runtime/io_checks.h"
#include "runtime/services.h"
#include "stream/state/read_ahead_state.h"
#include "tests/hosted/hosted.h"

namespace {
std::vector<uint8_t> input_bytes;
size_t input_position = 0;
size_t read_limit = 0;  // 0: a read delivers all it may
uint64_t read_state = 0;
bool held_open = false;
bool waited = false;
std::vector<uint8_t> output_bytes;
jmp_buf trap_jump;
bool trap_armed = false;
// The linear memories handed out, used in turn: each call remaps the oldest with fresh zero pages, so
// the last memories_held calls never share a byte and only the pages a test touched are resident.
uint8_t* memories[hosted::memories_held] = {};
int next_memory = 0;
}  // namespace

namespace hosted {

Mem fresh_memory() {
  uint8_t*& slot = memories[next_memory];
  next_memory = (next_memory + 1) % memories_held;
  void* p = mmap(slot, size_t(profile::linear_memory_bytes), PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | (slot ? MAP_FIXED : 0), -1, 0);
  if (p == MAP_FAILED) abort();
  slot = static_cast<uint8_t*>(p);
  return Mem{slot};
}

// Arming lets rt_trap jump through the buffer, so the caller must fill it before anything can
// trap.
jmp_buf* trap_target() {
  trap_armed = true;
  return &trap_jump;
}

void set_input(const std::vector<uint8_t>& input) {
  input_bytes = input;
  input_position = 0;
  output_bytes.clear();
  read_limit = 0;
  held_open = false;
  waited = false;
  // A new input is a new stream: what the task read ahead of the last one is gone.
  for (uint8_t* memory : memories)
    if (memory) {
      ReadAheadState& ra = owner<ReadAheadState>(Mem{memory});
      ra.next = ra.end = 0;
    }
}

const std::vector<uint8_t>& output() { return output_bytes; }

void set_short_reads(size_t max_bytes, uint64_t seed) {
  read_limit = max_bytes;
  read_state = seed | 1;
}

void set_held_open(bool open) { held_open = open; }

bool input_waited() { return waited; }

RunResult run_task(const std::vector<uint8_t>& input) {
  set_input(input);
  Mem m = fresh_memory();
  // Status 2 stands unless task_main returns; output written before a trap is still copied.
  RunResult result{2, {}};
  int64_t status = 0;
  if (!traps([&] { status = task_main(m); })) result.status = int(status);
  result.out = output_bytes;
  return result;
}

}  // namespace hosted

extern "C" int64_t rt_read(int64_t fd, uint8_t* buffer, int64_t capacity, int64_t offset, int64_t count) {
  int64_t bad = io_checks::check_range(uint64_t(buffer), capacity, offset, count);
  if (bad) return bad;
  if (fd != 0) return io_checks::ebadf;
  size_t n = input_bytes.size() - input_position;
  if (n == 0 && count > 0 && held_open) {  // a pipe held open: this read would wait
    waited = true;
    rt_trap();
  }
  if (size_t(count) < n) n = size_t(count);
  if (read_limit > 0) {
    read_state ^= read_state << 13;
    read_state ^= read_state >> 7;
    read_state ^= read_state << 17;
    size_t most = 1 + size_t(read_state % read_limit);
    if (n > most) n = most;
  }
  if (n) memcpy(buffer + offset, input_bytes.data() + input_position, n);
  input_position += n;
  return int64_t(n);
}

extern "C" int64_t rt_write(int64_t fd, const uint8_t* buffer, int64_t capacity, int64_t offset, int64_t count) {
  int64_t bad = io_checks::check_range(uint64_t(buffer), capacity, offset, count);
  if (bad) return bad;
  if (fd != 1) return io_checks::ebadf;
  output_bytes.insert(output_bytes.end(), buffer + offset, buffer + offset + count);
  return count;
}

extern "C" [[noreturn]] void rt_trap() {
  if (!trap_armed) {
    fputs("hosted: trap outside a guarded call\n", stderr);
    exit(2);
  }
  // The value 1 makes setjmp in traps() return nonzero, so f() is not run again and trapped stays
  // true.
  longjmp(trap_jump, 1);
}
