// The host context: ten 64-bit words at the base of the module's linear memory. The task's own
// memory starts 72 bytes in, so the last word overlaps the first 8 task bytes, which the task never
// uses. Words 0-3 are valid only while the module runs.
#pragma once
#include <stdint.h>

namespace host_context {

constexpr int native_stack = 0;    // host stack pointer at the module call (restored on return or trap)
constexpr int trap_return = 1;     // host_trap_return
constexpr int read_service = 2;    // host_read_service
constexpr int write_service = 3;   // host_write_service
constexpr int input_address = 4;
constexpr int input_length = 5;
constexpr int input_position = 6;  // bytes already delivered to the task
constexpr int output_address = 7;
constexpr int output_capacity = 8;
constexpr int output_length = 9;   // bytes written by the task
constexpr int words = 10;

constexpr uint64_t task_memory_offset = 72;
constexpr uint64_t task_memory_bytes = 18977992;  // the small profile's linear memory
constexpr uint64_t module_memory_bytes = task_memory_offset + task_memory_bytes;
constexpr uint64_t input_buffer_bytes = 5308493;  // one more than the largest valid small-profile stream
constexpr uint64_t output_buffer_bytes = 4194304;  // the small-profile framebuffer

}  // namespace host_context
