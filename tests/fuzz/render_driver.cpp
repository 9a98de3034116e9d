// The renderer as a hosted program of the sanitizer build: task_main over the sanitizer linear memory
// with read and write services on the process's standard input and output. It behaves as the Linux
// programs do (statuses, the trap message, output only on success, a closed output pipe traps), so
// the end-to-end tests can run it beside them; a sanitizer report ends it with a status of its own.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "runtime/io_checks.h"
#include "runtime/services.h"
#include "support/mem.h"
#include "tests/fuzz/fuzz_memory.h"

extern "C" int64_t task_main(Mem m);

namespace {
const char trap_message[] = "vosh: task failed (I/O, range or overflow)\n";
}

extern "C" int64_t rt_read(int64_t fd, uint8_t* buffer, int64_t capacity, int64_t offset, int64_t count) {
  int64_t bad = io_checks::check_range(uint64_t(buffer), capacity, offset, count);
  if (bad) return bad;
  if (!io_checks::fd_valid(fd)) return io_checks::ebadf;
  for (;;) {
    ssize_t r = read(int(fd), buffer + offset, size_t(count));
    if (r >= 0) return r;
    if (errno != EINTR) return -errno;
  }
}

extern "C" int64_t rt_write(int64_t fd, const uint8_t* buffer, int64_t capacity, int64_t offset, int64_t count) {
  int64_t bad = io_checks::check_range(uint64_t(buffer), capacity, offset, count);
  if (bad) return bad;
  if (!io_checks::fd_valid(fd)) return io_checks::ebadf;
  const uint8_t* at = buffer + offset;
  int64_t remaining = count;
  while (remaining > 0) {
    ssize_t r = write(int(fd), at, size_t(remaining));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -errno;
    if (r == 0) return io_checks::eio;
    at += r;
    remaining -= r;
  }
  return count;
}

extern "C" [[noreturn]] void rt_trap() {
  ssize_t ignored = write(2, trap_message, sizeof(trap_message) - 1);
  (void)ignored;
  _exit(2);
}

int main() {
  signal(SIGPIPE, SIG_IGN);  // a closed output pipe fails the write, which traps
  Mem m{fuzz_memory::base()};
  int64_t status = task_main(m);
  if (status != 0 && status != 64) {
    fprintf(stderr, "render_asan: task_main returned %lld\n", (long long)status);
    abort();
  }
  return int(status);
}
