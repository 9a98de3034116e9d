// A probe program linked with the real Linux runtime in place of the task: it calls the runtime
// services with the argument cases named by its first argument and prints each result on its own
// line, so that the end-to-end tests can check the services on both architectures.
#include "runtime/services.h"
#include "support/mem.h"

namespace {

void line(int64_t v) {
  rt_print_i64(1, v);
  rt_print_byte(1, '\n');
}

bool arg_is(int64_t index, const char* word) {
  uint8_t buf[64];
  int64_t n = rt_arg_copy(index, buf, 64);
  if (n < 0) return false;
  int64_t len = 0;
  while (word[len]) len++;
  return rt_bytes_equal(buf, 64, n, reinterpret_cast<const uint8_t*>(word), len) == 1;
}

void io_cases(Mem m) {
  uint8_t* buf = m.base + 64;
  line(rt_read(0, buf, -1, 0, 0));                                        // capacity < 0
  line(rt_read(0, reinterpret_cast<uint8_t*>(~uint64_t(0) - 4), 8, 0, 1)); // address + capacity overflows
  line(rt_read(0, buf, 16, 17, 0));                                       // offset > capacity
  line(rt_read(0, buf, 16, -1, 0));                                       // negative offset
  line(rt_read(0, buf, 16, 8, 9));                                        // count > capacity - offset
  line(rt_read(-1, buf, 16, 0, 1));                                       // negative fd
  line(rt_read(int64_t(1) << 31, buf, 16, 0, 1));                         // fd of 2^31
  line(rt_read(int64_t(1) << 31, buf, 16, 17, 1));                        // the range check comes first
  line(rt_write(1, buf, 16, 0, 0));                                       // count 0
  line(rt_read(0, buf, 16, 0, 16));                                       // short read: the input holds 5 bytes
  line(rt_read(0, buf, 16, 0, 16));                                       // end of input
  line(rt_write(1, buf, 16, 0, 5));                                       // the bytes read
  rt_print_byte(1, '\n');
}

void arg_cases() {
  line(rt_arg_count());
  uint8_t buf[8];
  line(rt_arg_copy(rt_arg_count(), buf, 8));            // index past the last argument
  line(rt_arg_copy(-1, buf, 8));                        // negative index (unsigned: huge)
  line(rt_arg_copy(1, buf, -1));                        // negative capacity
  line(rt_arg_copy(3, buf, 3));                         // "abcd": longer than the capacity
  line(rt_arg_copy(3, buf, 4));                         // fits exactly
  rt_write(1, buf, 8, 0, 4);
  rt_print_byte(1, '\n');
  line(rt_arg_copy(4, buf, 0));                         // the empty argument
}

void open_cases() {
  uint8_t path[4100];
  int64_t n = rt_arg_copy(2, path, 4100);  // a path of 4,095 bytes naming an existing file
  line(n);
  int64_t fd = rt_open_read(path, 4100, n);
  line(fd >= 0 ? 1 : fd);
  line(rt_close(fd));
  path[n] = 'x';
  line(rt_open_read(path, 4100, n + 1));   // 4,096 bytes
  line(rt_open_read(path, 4100, 0));       // empty
  line(rt_open_read(path, -1, 1));         // negative capacity
  line(rt_open_read(path, 10, 11));        // length > capacity
  path[5] = 0;
  line(rt_open_read(path, 4100, 10));      // a NUL inside
  line(rt_open_read(reinterpret_cast<const uint8_t*>(~uint64_t(0) - 4), 8, 1));  // overflowing address
  line(rt_close(-1));
  line(rt_close(int64_t(1) << 31));
}

void print_cases() {
  line(rt_print_i64(1, int64_t(uint64_t(1) << 63)));
  line(rt_print_i64(1, 0));
  line(rt_print_i64(1, 9223372036854775807));
  line(rt_print_i64(1, -42));
  line(rt_print_byte(1, 'A'));
  line(rt_print_byte(1, 256));
  line(rt_print_byte(1, -1));
  line(rt_print_i64(-1, 5));
  line(rt_print_byte(int64_t(1) << 31, 'A'));
  line(rt_write(-5, reinterpret_cast<const uint8_t*>("x"), 1, 0, 1));
}

void equal_cases() {
  const uint8_t* a = reinterpret_cast<const uint8_t*>("abcdef");
  const uint8_t* b = reinterpret_cast<const uint8_t*>("abcdeg");
  line(rt_bytes_equal(a, 6, 6, b, 6));
  line(rt_bytes_equal(a, 6, 5, b, 5));
  line(rt_bytes_equal(a, 6, 5, b, 4));
  line(rt_bytes_equal(a, 6, 0, b, 0));
  line(rt_bytes_equal(a, 6, 7, b, 7));  // length beyond capacity: traps
}

// How far this frame's stack pointer lies below the process's starting one (kept in x28 / r15).
int64_t stack_depth() {
  uint64_t start, sp;
#if defined(__aarch64__)
  asm volatile("mov %0, x28\n\tmov %1, sp" : "=r"(start), "=r"(sp));
#else
  asm volatile("mov %%r15, %0\n\tmov %%rsp, %1" : "=r"(start), "=r"(sp));
#endif
  return int64_t(start - sp);
}

}  // namespace

extern "C" int64_t task_main(Mem m) {
  if (arg_is(1, "io")) io_cases(m);
  else if (arg_is(1, "args")) arg_cases();
  else if (arg_is(1, "open")) open_cases();
  else if (arg_is(1, "print")) print_cases();
  else if (arg_is(1, "equal")) equal_cases();
  else if (arg_is(1, "status")) return 300;  // above 255: the start-up code traps
  else if (arg_is(1, "stack")) line(stack_depth());
  else if (arg_is(1, "write")) line(rt_write(1, m.base, 64, 0, 64));  // returns 64 or traps on a closed pipe
  else return 64;
  return 0;
}
