// The Windows console host: reads all of standard input into memory, checks the embedded task
// module, enters it with the host context at the base of its linear memory, serves its reads and
// writes from the memory buffers and writes the collected image only after the task returned 0.
// No C runtime: the entry point is host_start and the only imports are the five kernel32 calls.
#include <stdint.h>

#include "host_windows/host_context.h"
#include "runtime/crc32c.h"
#include "runtime/io_checks.h"
#include "support/profile.h"
#include "task_module.h"  // generated with the module: the CRC length and the memory size

static_assert(host_context::task_memory_bytes == uint64_t(profile::linear_memory_bytes),
              "the module carries the small-profile task");
static_assert(VOSH_MODULE_MEMORY_BYTES == host_context::module_memory_bytes, "module memory size");

// The module's read and write stubs jump to the services with the task's own calling convention:
// System V on x86-64 (the task is built by the Linux compiler); on AArch64 both conventions agree.
#if defined(__x86_64__)
#define HOST_SERVICE_ABI __attribute__((sysv_abi))
#else
#define HOST_SERVICE_ABI
#endif

extern "C" {
__declspec(dllimport) void* GetStdHandle(uint32_t which);
__declspec(dllimport) int32_t ReadFile(void* file, void* buffer, uint32_t count, uint32_t* done, void* overlapped);
__declspec(dllimport) int32_t WriteFile(void* file, const void* buffer, uint32_t count, uint32_t* done,
                                        void* overlapped);
__declspec(dllimport) uint32_t GetLastError();
[[noreturn]] __declspec(dllimport) void ExitProcess(uint32_t status);

// The embedded module (module_blob.S) and the module call (host_call.S).
extern const uint8_t host_module[];
uint32_t host_call_module(uint64_t* context);

uint32_t host_module_intact();
int32_t host_stdio_transfer(uint32_t direction, uint8_t* buffer, uint32_t count);
uint32_t host_run();
HOST_SERVICE_ABI int64_t host_read_service(int64_t fd, uint8_t* buffer, int64_t capacity, int64_t offset,
                                           int64_t count);
HOST_SERVICE_ABI int64_t host_write_service(int64_t fd, const uint8_t* buffer, int64_t capacity, int64_t offset,
                                            int64_t count);
}

namespace {

constexpr uint32_t std_input_handle = uint32_t(-10);
constexpr uint32_t std_output_handle = uint32_t(-11);
constexpr uint32_t error_broken_pipe = 109;

void copy_bytes(uint8_t* to, const uint8_t* from, uint64_t n) {
  for (uint64_t i = 0; i < n; i++) to[i] = from[i];
}

constexpr uint64_t page = 4096;
// The module memory is placed so that the task's memory (72 bytes into it) starts on a page
// boundary, as a Linux mapping does.
constexpr uint64_t module_memory_at =
    (host_context::input_buffer_bytes + host_context::task_memory_offset + page - 1) / page * page -
    host_context::task_memory_offset;

}  // namespace

// Input buffer, module memory and output buffer, in this order, zero-filled: the program's one
// writable object (the PE check looks it up by name).
struct alignas(4096) HostBuffers {
  uint8_t input[host_context::input_buffer_bytes];
  uint8_t gap[module_memory_at - host_context::input_buffer_bytes];
  uint8_t module_memory[host_context::module_memory_bytes];
  uint8_t output[host_context::output_buffer_bytes];
};
extern "C" HostBuffers host_buffers;
HostBuffers host_buffers;

namespace {
uint64_t* context() { return reinterpret_cast<uint64_t*>(host_buffers.module_memory); }
}  // namespace

extern "C" {

// 1 when the module bytes from its header through the trailer magic match the stored CRC-32C.
uint32_t host_module_intact() {
  const uint8_t* crc = host_module + VOSH_MODULE_CRC_LENGTH;
  uint32_t stored = uint32_t(crc[0]) | uint32_t(crc[1]) << 8 | uint32_t(crc[2]) << 16 | uint32_t(crc[3]) << 24;
  return crc32c(host_module, VOSH_MODULE_CRC_LENGTH) == stored ? 1 : 0;
}

// Direction 0 reads standard input, any other writes standard output. Returns the bytes moved, 0 at
// end of input (also when the writer of an input pipe has closed it), -1 on failure.
int32_t host_stdio_transfer(uint32_t direction, uint8_t* buffer, uint32_t count) {
  uint32_t done = 0;
  if (direction == 0) {
    if (!ReadFile(GetStdHandle(std_input_handle), buffer, count, &done, nullptr))
      return GetLastError() == error_broken_pipe ? 0 : -1;
  } else {
    if (!WriteFile(GetStdHandle(std_output_handle), buffer, count, &done, nullptr)) return -1;
  }
  if (done > count) return -1;
  return int32_t(done);
}

uint32_t host_run() {
  uint64_t got = 0;
  for (;;) {
    uint64_t space = host_context::input_buffer_bytes - got;
    if (space == 0) return 2;  // the stream fills the buffer: too large
    int32_t r = host_stdio_transfer(0, host_buffers.input + got, uint32_t(space));
    if (r < 0) return 2;
    if (r == 0) break;
    got += uint64_t(r);
  }
  uint64_t* c = context();
  c[host_context::input_address] = uint64_t(host_buffers.input);
  c[host_context::input_length] = got;
  c[host_context::output_address] = uint64_t(host_buffers.output);
  c[host_context::output_capacity] = host_context::output_buffer_bytes;

  uint32_t s = host_call_module(c);
  if (s != 0) return s;
  uint64_t n = c[host_context::output_length];
  if (n > host_context::output_buffer_bytes) return 2;
  uint64_t written = 0;
  while (written < n) {
    int32_t r = host_stdio_transfer(1, host_buffers.output + written, uint32_t(n - written));
    if (r <= 0) return 2;
    written += uint64_t(r);
  }
  return 0;
}

[[noreturn]] void host_start() { ExitProcess(host_run()); }

// The module's rt_read: the same argument checks, then bytes from the input buffer.
HOST_SERVICE_ABI int64_t host_read_service(int64_t fd, uint8_t* buffer, int64_t capacity, int64_t offset,
                                           int64_t count) {
  int64_t r = io_checks::check_range(uint64_t(buffer), capacity, offset, count);
  if (r != 0) return r;
  if (fd != 0) return io_checks::ebadf;
  uint64_t* c = context();
  uint64_t length = c[host_context::input_length], position = c[host_context::input_position];
  if (io_checks::check_range(c[host_context::input_address], int64_t(length), int64_t(position), 0) != 0)
    return io_checks::einval;
  uint64_t n = uint64_t(count);
  if (n > length - position) n = length - position;
  copy_bytes(buffer + offset, reinterpret_cast<const uint8_t*>(c[host_context::input_address]) + position, n);
  c[host_context::input_position] = position + n;
  return int64_t(n);
}

// The module's rt_write: the same argument checks, then bytes appended to the output buffer; -28
// when they do not fit (the task then traps).
HOST_SERVICE_ABI int64_t host_write_service(int64_t fd, const uint8_t* buffer, int64_t capacity, int64_t offset,
                                            int64_t count) {
  int64_t r = io_checks::check_range(uint64_t(buffer), capacity, offset, count);
  if (r != 0) return r;
  if (fd != 1) return io_checks::ebadf;
  uint64_t* c = context();
  uint64_t cap = c[host_context::output_capacity], length = c[host_context::output_length];
  if (io_checks::check_range(c[host_context::output_address], int64_t(cap), int64_t(length), 0) != 0)
    return io_checks::einval;
  if (uint64_t(count) > cap - length) return io_checks::enospc_host;
  copy_bytes(reinterpret_cast<uint8_t*>(c[host_context::output_address]) + length, buffer + offset, uint64_t(count));
  c[host_context::output_length] = length + uint64_t(count);
  return count;
}

}  // extern "C"
