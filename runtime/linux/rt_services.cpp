// The Linux runtime services: checked read and write, the trap, and the services the task does not
// call (argument access, open, close, decimal printing, byte comparison). Each is a raw system call
// with its argument checks; none keeps state.
#include "runtime/io_checks.h"
#include "runtime/services.h"

#if defined(__aarch64__)
#include "runtime/aarch64/syscall.h"
#elif defined(__x86_64__)
#include "runtime/x86_64/syscall.h"
#else
#error "unsupported architecture"
#endif

using namespace io_checks;

namespace {
constexpr int64_t eintr = -4;
// Linux signal number of SIGPIPE, raised when a process writes to a pipe with no reader left.
constexpr int64_t sigpipe = 13;
constexpr int64_t at_fdcwd = -100;
constexpr int64_t o_rdonly_cloexec = 0x80000;
}  // namespace

// Placed right after the runtime routines by the linker script.
extern "C" __attribute__((section(".vosh.trapmsg"), used, visibility("hidden"))) const char rt_trap_message[44] =
    "vosh: task failed (I/O, range or overflow)\n";

// Writes 43 of the 44 message bytes, leaving out the terminating NUL. The write's result is
// ignored, so the process ends with status 2 even when standard error is closed.
extern "C" [[noreturn]] void rt_trap() {
  sys::call3(sys::nr_write, 2, int64_t(rt_trap_message), 43);
  sys::exit_group(2);
}

// Repeats the write until the whole count is out: if 4 of 10 bytes go out, the next call starts 4
// bytes further with 6 remaining. An error after partial progress returns only the error code, not
// the bytes already written.
extern "C" int64_t rt_write_all(int64_t fd, const uint8_t* address, int64_t count) {
  if (!fd_valid(fd)) return ebadf;
  uint64_t remaining = uint64_t(count);
  for (;;) {
    int64_t r = sys::call3(sys::nr_write, fd, int64_t(address), int64_t(remaining));
    if (r == eintr) continue;
    if (r < 0) return r;
    // Tested before the zero case so that a count of 0 succeeds; a zero result with bytes
    // remaining would otherwise loop forever.
    if (uint64_t(r) == remaining) return count;
    if (r == 0) return eio;
    address += r;
    remaining -= uint64_t(r);
  }
}

// The range check precedes the descriptor check, so a request that is wrong in both ways gives
// -22. Writes are carried through to the full count, while a read returns after its first
// uninterrupted call and may be short.
extern "C" int64_t rt_checked_io(int64_t write, int64_t fd, uint8_t* buffer, int64_t capacity, int64_t offset,
                                 int64_t count) {
  int64_t bad = check_range(uint64_t(buffer), capacity, offset, count);
  if (bad) return bad;
  uint8_t* at = buffer + offset;
  if (!fd_valid(fd)) return ebadf;
  if (write) return rt_write_all(fd, at, count);
  for (;;) {
    int64_t r = sys::call3(sys::nr_read, fd, int64_t(at), count);
    if (r != eintr) return r;
  }
}

extern "C" int64_t rt_read(int64_t fd, uint8_t* buffer, int64_t capacity, int64_t offset, int64_t count) {
  return rt_checked_io(0, fd, buffer, capacity, offset, count);
}

extern "C" int64_t rt_write(int64_t fd, const uint8_t* buffer, int64_t capacity, int64_t offset, int64_t count) {
  return rt_checked_io(1, fd, const_cast<uint8_t*>(buffer), capacity, offset, count);
}

// With the signal ignored, a write to a closed pipe returns an error instead of killing the
// process. The last argument, 8, is the byte size of the kernel's signal mask.
extern "C" int64_t rt_ignore_sigpipe() {
  // Kernel layout of struct sigaction: handler, flags, restorer, mask.
  uint64_t action[4] = {1 /* SIG_IGN */, 0, 0, 0};
  return sys::call4(sys::nr_rt_sigaction, sigpipe, int64_t(action), 0, 8);
}

extern "C" int64_t rt_arg_count() { return int64_t(sys::start_stack()[0]); }

// The starting stack holds the argument count in word 0 and the argument pointers from word 1. The
// length is measured before anything is copied, so a result of -7 leaves the destination
// untouched. The copy gets no terminating NUL, so a 3-byte argument fits a capacity of 3.
extern "C" int64_t rt_arg_copy(int64_t index, uint8_t* destination, int64_t capacity) {
  uint64_t* start = sys::start_stack();
  if (uint64_t(index) >= start[0]) return einval;
  if (capacity < 0) return einval;
  if (uint64_t(destination) + uint64_t(capacity) < uint64_t(destination)) return einval;
  const uint8_t* arg = reinterpret_cast<const uint8_t*>(start[1 + uint64_t(index)]);
  int64_t length = 0;
  while (arg[length] != 0) {
    if (length >= capacity) return e2big;
    length++;
  }
  for (int64_t i = 0; i < length; i++) destination[i] = arg[i];
  return length;
}

extern "C" int64_t rt_open_read(const uint8_t* path, int64_t capacity, int64_t length) {
  if (capacity < 0) return einval;
  if (uint64_t(length) > uint64_t(capacity)) return einval;
  if (uint64_t(path) + uint64_t(capacity) < uint64_t(path)) return einval;
  if (length == 0) return einval;
  // Leaves room for the NUL in the 4096-byte copy.
  if (length > 4095) return enametoolong;
  uint8_t copy[4096];
  for (int64_t i = 0; i < length; i++) {
    // The kernel would stop at an embedded NUL and open a shorter path than the one given.
    if (path[i] == 0) return einval;
    copy[i] = path[i];
  }
  copy[length] = 0;
  for (;;) {
    int64_t r = sys::call4(sys::nr_openat, at_fdcwd, int64_t(copy), o_rdonly_cloexec, 0);
    if (r != eintr) return r;
  }
}

// An interrupted close is not repeated: Linux has already released the descriptor by then, and the
// number may be in use again.
extern "C" int64_t rt_close(int64_t fd) {
  if (!fd_valid(fd)) return ebadf;
  return sys::call3(sys::nr_close, fd, 0, 0);
}

extern "C" int64_t rt_print_i64(int64_t fd, int64_t value) {
  uint8_t frame[48];
  int64_t at = 48;
  // Digits of the magnitude by unsigned division, so the most negative value prints correctly.
  uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
  // Digits fill the frame from its end; the loop runs at least once, so 0 prints one digit. For
  // -42, the digits land at 47 and 46, the sign at 45, and n is 3.
  do {
    frame[--at] = uint8_t('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) frame[--at] = '-';
  int64_t n = 48 - at;
  int64_t r = rt_write_all(fd, frame + at, n);
  return r < 0 ? r : n;
}

extern "C" int64_t rt_print_byte(int64_t fd, int64_t value) {
  if (uint64_t(value) > 255) return einval;
  uint8_t byte = uint8_t(value);
  int64_t r = rt_write_all(fd, &byte, 1);
  return r < 0 ? r : 1;
}

extern "C" int64_t rt_bytes_equal(const uint8_t* a, int64_t capacity_a, int64_t length_a, const uint8_t* b,
                                  int64_t length_b) {
  if (uint64_t(length_a) > uint64_t(capacity_a)) rt_trap();
  if (length_a != length_b) return 0;
  for (int64_t i = 0; i < length_a; i++)
    if (a[i] != b[i]) return 0;
  return 1;
}
