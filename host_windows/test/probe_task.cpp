// A test task for the Windows host, linked into a module in place of the renderer: the first input
// byte picks a case that exercises the host's services, context, trap return and exit statuses, and
// the results are written through the host as little-endian 64-bit words.
#include "host_windows/host_context.h"
#include "runtime/services.h"
#include "support/mem.h"

namespace {

constexpr uint64_t scratch = 4096;  // byte offset of the probe's work area in the task memory
constexpr int64_t scratch_bytes = 16 * 1024 * 1024;
constexpr uint64_t words_at = 64;   // where results are collected before they are written
constexpr int64_t words_capacity = 2048;

uint64_t* context_of(Mem m) { return reinterpret_cast<uint64_t*>(m.base - host_context::task_memory_offset); }

void put_word(Mem m, int64_t* n, uint64_t v) {
  if (*n >= words_capacity / 8) trap();
  for (int k = 0; k < 8; k++) m.base[words_at + 8 * uint64_t(*n) + uint64_t(k)] = uint8_t(v >> (8 * k));
  *n += 1;
}

void write_words(Mem m, int64_t n) {
  if (rt_write(1, m.base + words_at, words_capacity, 0, 8 * n) != 8 * n) trap();
}

// Reads the rest of the input into the work area in chunks of an odd size; returns the byte count.
int64_t read_all(Mem m) {
  int64_t got = 0;
  for (;;) {
    int64_t want = scratch_bytes - got < 65537 ? scratch_bytes - got : 65537;
    int64_t r = rt_read(0, m.base + scratch, scratch_bytes, got, want);
    if (r < 0) trap();
    if (r == 0) return got;
    got += r;
  }
}

uint64_t context_register() {
  uint64_t v;
#if defined(__x86_64__)
  asm volatile("mov %%r15, %0" : "=r"(v));
#else
  asm volatile("mov %0, x28" : "=r"(v));
#endif
  return v;
}

uint64_t fp_control() {
#if defined(__x86_64__)
  uint32_t v;
  asm volatile("stmxcsr %0" : "=m"(v));
  return v;
#else
  uint64_t v;
  asm volatile("mrs %0, fpcr" : "=r"(v));
  return v;
#endif
}

uint64_t stack_pointer() {
  uint64_t v;
#if defined(__x86_64__)
  asm volatile("mov %%rsp, %0" : "=r"(v));
#else
  asm volatile("mov %0, sp" : "=r"(v));
#endif
  return v;
}

// What the task sees of its surroundings, before it writes anything.
int64_t state_case(Mem m) {
  uint64_t* c = context_of(m);
  int64_t n = 0;
  for (int i = 0; i < host_context::words; i++) put_word(m, &n, c[i]);
  put_word(m, &n, context_register());
  put_word(m, &n, uint64_t(c));
  put_word(m, &n, fp_control());
  put_word(m, &n, stack_pointer());
  write_words(m, n);
  return 0;
}

// The read and write services with their argument cases; the input after the case byte is "hello".
int64_t services_case(Mem m) {
  uint64_t* c = context_of(m);
  uint8_t* buf = m.base + scratch;
  uint8_t* wrap = reinterpret_cast<uint8_t*>(~uint64_t(0) - 4);
  int64_t n = 0;
  put_word(m, &n, uint64_t(rt_read(0, buf, -1, 0, 0)));      // capacity < 0
  put_word(m, &n, uint64_t(rt_read(0, wrap, 8, 0, 1)));      // address + capacity overflows
  put_word(m, &n, uint64_t(rt_read(0, buf, 16, 17, 0)));     // offset > capacity
  put_word(m, &n, uint64_t(rt_read(0, buf, 16, -1, 0)));     // negative offset
  put_word(m, &n, uint64_t(rt_read(0, buf, 16, 8, 9)));      // count > capacity - offset
  put_word(m, &n, uint64_t(rt_read(1, buf, 16, 0, 1)));      // read from fd 1
  put_word(m, &n, uint64_t(rt_read(-1, buf, 16, 17, 1)));    // the range check comes first
  put_word(m, &n, uint64_t(rt_write(0, buf, 16, 0, 1)));     // write to fd 0
  put_word(m, &n, uint64_t(rt_write(2, buf, 16, 0, 1)));     // write to fd 2
  put_word(m, &n, uint64_t(rt_write(1, buf, 16, 0, 17)));    // count > capacity
  put_word(m, &n, uint64_t(rt_read(0, buf, 16, 0, 0)));      // count 0
  put_word(m, &n, uint64_t(rt_read(0, buf, 16, 4, 12)));     // short: 5 bytes are left
  put_word(m, &n, uint64_t(rt_read(0, buf, 16, 0, 16)));     // end of input
  put_word(m, &n, c[host_context::input_position]);
  uint64_t length = c[host_context::input_length];
  c[host_context::input_position] = length + 1;               // an inconsistent input descriptor
  put_word(m, &n, uint64_t(rt_read(0, buf, 16, 0, 1)));
  c[host_context::input_position] = length;
  uint64_t capacity = c[host_context::output_capacity];
  c[host_context::output_length] = capacity + 1;              // an inconsistent output descriptor
  put_word(m, &n, uint64_t(rt_write(1, buf, 16, 0, 1)));
  c[host_context::output_length] = capacity - 3;              // three bytes of room left
  put_word(m, &n, uint64_t(rt_write(1, buf, 16, 0, 4)));
  put_word(m, &n, uint64_t(rt_write(1, buf, 16, 4, 3)));
  put_word(m, &n, c[host_context::output_length]);
  c[host_context::output_length] = 0;
  put_word(m, &n, uint64_t(rt_write(1, buf, 16, 0, 0)));     // count 0
  put_word(m, &n, c[host_context::output_length]);
  put_word(m, &n, uint64_t(buf[4]) | uint64_t(buf[5]) << 8 | uint64_t(buf[6]) << 16 | uint64_t(buf[7]) << 24 |
                      uint64_t(buf[8]) << 32);
  write_words(m, n);
  return 0;
}

// Reads exactly n bytes into the result area at `at`; traps when the input ends first.
void read_exact(Mem m, uint64_t at, int64_t n) {
  int64_t got = 0;
  while (got < n) {
    int64_t r = rt_read(0, m.base + words_at, words_capacity, int64_t(at) + got, n - got);
    if (r <= 0) trap();
    got += r;
  }
}

uint64_t word_at(Mem m, uint64_t at) {
  uint64_t v = 0;
  for (int k = 7; k >= 0; k--) v = v << 8 | m.base[words_at + at + uint64_t(k)];
  return v;
}

// The input bytes as one little-endian number modulo the prime 2^61 - 1 (Horner from the last byte).
uint64_t checksum(const uint8_t* bytes, int64_t n) {
  constexpr uint64_t p = (uint64_t(1) << 61) - 1;
  uint64_t h = 0;
  for (int64_t i = n - 1; i >= 0; i--) {
    h = ((h & ((uint64_t(1) << 53) - 1)) << 8) + (h >> 53) + bytes[i];  // h * 256 + byte, as 2^61 = 1
    if (h >= p) h -= p;
  }
  return h;
}

// The rest of the input: its length, its checksum and the length the host recorded, then the bytes
// themselves when `bytes` is set.
int64_t echo_case(Mem m, bool bytes) {
  int64_t got = read_all(m);
  uint64_t sum = checksum(m.base + scratch, got);
  int64_t n = 0;
  put_word(m, &n, uint64_t(got));
  put_word(m, &n, sum);
  put_word(m, &n, context_of(m)[host_context::input_length]);
  write_words(m, n);
  if (bytes && rt_write(1, m.base + scratch, scratch_bytes, 0, got) != got) trap();
  return 0;
}

// Writes `count` bytes of the pattern i & 255 in one request, then returns `result`.
int64_t pattern_case(Mem m, int64_t count, int64_t result) {
  for (int64_t i = 0; i < count && i < scratch_bytes; i++) m.base[scratch + uint64_t(i)] = uint8_t(i);
  if (rt_write(1, m.base + scratch, scratch_bytes, 0, count) != count) trap();
  return result;
}

// Uses `depth` frames of 4 KiB each, then traps or returns.
int64_t deep(Mem m, int64_t depth, bool trap_at_bottom) {
  volatile uint8_t frame[4096];
  frame[0] = uint8_t(depth);
  frame[4095] = uint8_t(depth);
  if (depth == 0) {
    if (trap_at_bottom) trap();
    return 0;
  }
  int64_t r = deep(m, depth - 1, trap_at_bottom);
  return r + frame[0] - frame[4095];
}

// Leaves every register the host relies on in disorder, then jumps to the trap.
[[noreturn]] void wrecked_trap() {
#if defined(__x86_64__)
  asm volatile(
      "mov $-1, %%rbx\n\tmov $-1, %%rbp\n\tmov $-1, %%r12\n\tmov $-1, %%r13\n\tmov $-1, %%r14\n\t"
      "mov $-1, %%rsi\n\tmov $-1, %%rdi\n\t"
      "pcmpeqd %%xmm6, %%xmm6\n\tpcmpeqd %%xmm7, %%xmm7\n\tpcmpeqd %%xmm8, %%xmm8\n\tpcmpeqd %%xmm9, %%xmm9\n\t"
      "pcmpeqd %%xmm10, %%xmm10\n\tpcmpeqd %%xmm11, %%xmm11\n\tpcmpeqd %%xmm12, %%xmm12\n\t"
      "pcmpeqd %%xmm13, %%xmm13\n\tpcmpeqd %%xmm14, %%xmm14\n\tpcmpeqd %%xmm15, %%xmm15\n\t"
      "push $0x6000\n\tldmxcsr (%%rsp)\n\tfldcw (%%rsp)\n\t"
      "mov $8, %%rsp\n\tjmp rt_trap"
      :
      :
      : "memory");
#else
  asm volatile(
      "mov x19, #-1\n\tmov x20, #-1\n\tmov x21, #-1\n\tmov x22, #-1\n\tmov x23, #-1\n\tmov x24, #-1\n\t"
      "mov x25, #-1\n\tmov x26, #-1\n\tmov x27, #-1\n\tmov x29, #-1\n\tmov x30, #-1\n\t"
      "movi v8.2d, #-1\n\tmovi v9.2d, #-1\n\tmovi v10.2d, #-1\n\tmovi v11.2d, #-1\n\t"
      "movi v12.2d, #-1\n\tmovi v13.2d, #-1\n\tmovi v14.2d, #-1\n\tmovi v15.2d, #-1\n\t"
      "mov x9, #0x00C00000\n\tmsr fpcr, x9\n\tmov x9, #16\n\tmov sp, x9\n\tb rt_trap"
      :
      :
      : "memory");
#endif
  __builtin_unreachable();
}

}  // namespace

// Cases by the first input byte:
//   x  the context words, x28 / r15, the context address, the FP control register, the stack pointer
//   s  the service argument cases (input "s" then "hello")
//   e  echo the rest of the input as length, checksum and recorded length;  E  the same and the bytes
//   t  trap at once;  w  trap with every register in disorder and the stack pointer wrecked
//   d, D  then 't' or 'r': trap or return 0 below 192 KiB / 768 KiB of stack frames
//   v  then 8 bytes: return that value
//   p  then 8 bytes count and 8 bytes result: write count pattern bytes, return result
extern "C" int64_t task_main(Mem m) {
  read_exact(m, 0, 1);
  switch (m.base[words_at]) {
    case 'x':
      return state_case(m);
    case 's':
      return services_case(m);
    case 'e':
      return echo_case(m, false);
    case 'E':
      return echo_case(m, true);
    case 't':
      trap();
    case 'w':
      wrecked_trap();
    case 'd':
    case 'D': {
      uint8_t depth_case = m.base[words_at];
      read_exact(m, 1, 1);
      return deep(m, depth_case == 'd' ? 48 : 192, m.base[words_at + 1] == 't');
    }
    case 'v':
      read_exact(m, 8, 8);
      return int64_t(word_at(m, 8));
    case 'p':
      read_exact(m, 8, 16);
      return pattern_case(m, int64_t(word_at(m, 8)), int64_t(word_at(m, 16)));
    default:
      return 64;
  }
}
