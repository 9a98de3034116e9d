// The runtime services as the task and the tests see them. On Linux they are the freestanding
// runtime; in the Windows module read and write reach the host through the host context; in the
// hosted test build they work over memory buffers.
#pragma once
#include <stdint.h>

#pragma GCC visibility push(hidden)
extern "C" {
int64_t rt_read(int64_t fd, uint8_t* buffer, int64_t capacity, int64_t offset, int64_t count);
int64_t rt_write(int64_t fd, const uint8_t* buffer, int64_t capacity, int64_t offset, int64_t count);
[[noreturn]] void rt_trap();

// Present in the Linux runtime but not called by the task.
int64_t rt_arg_count();
int64_t rt_arg_copy(int64_t index, uint8_t* destination, int64_t capacity);
int64_t rt_open_read(const uint8_t* path, int64_t capacity, int64_t length);
int64_t rt_close(int64_t fd);
int64_t rt_print_i64(int64_t fd, int64_t value);
int64_t rt_print_byte(int64_t fd, int64_t value);
int64_t rt_bytes_equal(const uint8_t* a, int64_t capacity_a, int64_t length_a, const uint8_t* b, int64_t length_b);
int64_t rt_ignore_sigpipe();
int64_t rt_checked_io(int64_t write, int64_t fd, uint8_t* buffer, int64_t capacity, int64_t offset, int64_t count);
int64_t rt_write_all(int64_t fd, const uint8_t* address, int64_t count);
}
#pragma GCC visibility pop
