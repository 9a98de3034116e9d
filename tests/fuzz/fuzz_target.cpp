// Fuzz target: one input is one whole stream on standard input of task_main, run over the
// sanitizer build of the task sources with services over memory buffers. The trap ends the input,
// not the fuzzer. Any other ending, or a run that breaks one of the promises below, aborts:
//   - task_main returns 0 or 64, or the run ends in the trap (status 2);
//   - status 0 writes 4 * width * height bytes once, after all input was read; 64 and 2 write nothing;
//   - the task reads only standard input and writes only standard output;
//   - no byte outside a store, or beyond the part of a bulk store that the stream declares, is
//     touched (AddressSanitizer poison);
//   - the run-wide work budget stays within its cap;
//   - the run's time stays within a generous rate per charged work unit and input byte (work that
//     escapes the budget), on top of libFuzzer's -timeout for a run that does not end.
#include <sanitizer/asan_interface.h>
#include <setjmp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "runtime/io_checks.h"
#include "runtime/services.h"
#include "stream/state/work_budget.h"
#include "support/mem.h"
#include "support/profile.h"
#include "tests/fuzz/fuzz_memory.h"

extern "C" int64_t task_main(Mem m);

namespace {

// Longest single transfer of the read service: bulk reads of the task must loop over short reads.
constexpr size_t read_chunk_bytes = 32771;

const uint8_t* input = nullptr;
size_t input_size = 0;
size_t input_position = 0;
int64_t writes = 0;
int64_t written_bytes = 0;
jmp_buf trap_jump;
bool trap_armed = false;

// Time allowed for one run: a base plus a rate per work unit and per input byte, far above what the
// sanitizer build needs (about 0.3 microseconds per unit of shape work). VOSH_FUZZ_NS_PER_UNIT
// overrides the rate.
constexpr double base_seconds = 10.0;
constexpr double default_ns_per_unit = 2000.0;
constexpr double ns_per_input_byte = 1000.0;
double ns_per_unit = default_ns_per_unit;

// Figures of the whole fuzzing process, printed when it ends.
double slowest_seconds = 0;
int64_t slowest_work = 0;
int64_t most_work = 0;
int64_t runs = 0, trapped_runs = 0, rejected_runs = 0, rendered_runs = 0;

[[noreturn]] void fail(const char* what, long long a = 0, long long b = 0) {
  fprintf(stderr, "vosh fuzz: %s (%lld, %lld)\n", what, a, b);
  abort();
}

uint32_t word(size_t k) {
  uint32_t w;
  memcpy(&w, input + 4 * k, 4);
  return w;
}

// True when the stream starts with one of the eleven magics.
bool has_magic() {
  static const char magics[11][5] = {"VSS1", "VSS2", "VSS3", "VSS4", "VSS5", "VSS6",
                                     "VSI1", "VSI2", "VSI3", "VSI4", "VSI5"};
  if (input_size < 4) return false;
  for (const char* m : magics)
    if (memcmp(input, m, 4) == 0) return true;
  return false;
}

// The image size the header declares: the words after a magic, else the first two.
bool declared_size(int64_t* width, int64_t* height) {
  if (input_size < 12) return false;
  bool magic = has_magic();
  *width = word(magic ? 1 : 0);
  *height = word(magic ? 2 : 1);
  return true;
}

uint32_t word_at(size_t offset) {
  uint32_t w = 0;
  if (offset + 4 <= input_size) memcpy(&w, input + offset, 4);
  return w;
}

bool within(uint64_t v, int64_t lo, int64_t hi) { return int64_t(v) >= lo && int64_t(v) <= hi; }

// Limits the bulk stores to what the stream declares, read from the input independently of the
// task: the frame, the mask atlas, the textures, and the record count for the replay buffer, the
// payload store and the layer bounds table. Sizes outside the profile's limits allow nothing (the
// stream is rejected before such a store is used).
void limit_stores_to_stream() {
  using namespace fuzz_memory;
  int64_t width = 0, height = 0;
  uint64_t count = 0, atlas = 0, texels = 0;
  if (declared_size(&width, &height)) {
    const char* tag = reinterpret_cast<const char*>(input);
    if (!has_magic()) {
      count = word(2);
    } else {
      count = word_at(12);
      uint64_t aw = word_at(16), ah = word_at(20);
      if (within(aw, 1, profile::max_atlas_side) && within(ah, 1, profile::max_atlas_side)) atlas = aw * ah;
      int digit = tag[3] - '0';
      bool s_family = tag[2] == 'S';
      bool texture_block = s_family ? digit >= 4 : digit >= 3;
      bool array = s_family ? digit == 6 : digit == 5;
      size_t at = 40 + size_t(atlas);
      if (texture_block && !array) {
        uint64_t tw = word_at(at), th = word_at(at + 4);
        if (within(tw, 1, profile::max_texture_side) && within(th, 1, profile::max_texture_side)) texels = 4 * tw * th;
      } else if (texture_block) {
        uint64_t n = word_at(at);
        at += 4;
        for (uint64_t i = 0; i < n && i < uint64_t(profile::max_array_textures); i++) {
          uint64_t tw = word_at(at), th = word_at(at + 4);
          if (!within(tw, 1, profile::max_texture_side) || !within(th, 1, profile::max_texture_side)) break;
          texels += 4 * tw * th;
          at += 8 + size_t(4 * tw * th);
        }
      }
    }
  }
  bool frame_ok = within(uint64_t(width), 1, profile::max_image_side) && within(uint64_t(height), 1, profile::max_image_side);
  limit_store(framebuffer, frame_ok ? uint64_t(4 * width * height) : 0);
  limit_store(mask_atlas, atlas);
  limit_store(texture_store, texels);
  if (count > uint64_t(profile::max_records)) count = 0;
  limit_store(replay_buffer, 128 * count);
  limit_store(payload_store, 80 * count);
  limit_store(layer_bounds_table, 16 * count);
}

double now_seconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

void print_figures() {
  if (runs == 0) return;  // the supervisor of -fork runs no input itself
  fprintf(stderr,
          "vosh fuzz: %lld runs: %lld rendered, %lld rejected, %lld trapped; most work %lld units; slowest run "
          "%.3f s with %lld units\n",
          (long long)runs, (long long)rendered_runs, (long long)rejected_runs, (long long)trapped_runs,
          (long long)most_work, slowest_seconds, (long long)slowest_work);
}

}  // namespace

extern "C" int64_t rt_read(int64_t fd, uint8_t* buffer, int64_t capacity, int64_t offset, int64_t count) {
  int64_t bad = io_checks::check_range(uint64_t(buffer), capacity, offset, count);
  if (bad) return bad;
  if (fd != 0) fail("read from a descriptor other than standard input", fd);
  size_t n = input_size - input_position;
  if (size_t(count) < n) n = size_t(count);
  if (n > read_chunk_bytes) n = read_chunk_bytes;
  if (n) memcpy(buffer + offset, input + input_position, n);
  input_position += n;
  return int64_t(n);
}

extern "C" int64_t rt_write(int64_t fd, const uint8_t* buffer, int64_t capacity, int64_t offset, int64_t count) {
  int64_t bad = io_checks::check_range(uint64_t(buffer), capacity, offset, count);
  if (bad) return bad;
  if (fd != 1) fail("write to a descriptor other than standard output", fd);
  if (__asan_region_is_poisoned(const_cast<uint8_t*>(buffer) + offset, size_t(count)))
    fail("write of bytes outside every store", offset, count);
  writes++;
  written_bytes += count;
  return count;
}

extern "C" [[noreturn]] void rt_trap() {
  if (!trap_armed) fail("trap outside a run");
  longjmp(trap_jump, 1);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_memory::base();
  if (const char* rate = getenv("VOSH_FUZZ_NS_PER_UNIT")) ns_per_unit = atof(rate);
  atexit(print_figures);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Mem m{fuzz_memory::base()};
  fuzz_memory::reset();
  input = data;
  input_size = size;
  input_position = 0;
  writes = 0;
  written_bytes = 0;
  limit_stores_to_stream();

  double start = now_seconds();
  volatile int64_t status = 2;
  trap_armed = true;
  if (setjmp(trap_jump) == 0) status = task_main(m);
  trap_armed = false;
  double seconds = now_seconds() - start;

  int64_t work = owner<WorkBudget>(m).work_budget_used;
  runs++;
  if (work < 0 || work > profile::work_budget_cap) fail("work budget outside 0..cap", work);
  if (work > most_work) most_work = work;
  if (seconds > slowest_seconds) {
    slowest_seconds = seconds;
    slowest_work = work;
  }
  double allowed = base_seconds + 1e-9 * (ns_per_unit * double(work) + ns_per_input_byte * double(size));
  if (seconds > allowed) fail("run took longer than its work budget allows (ms, units)", (long long)(1e3 * seconds), work);

  if (status == 0) {
    rendered_runs++;
    int64_t width = 0, height = 0;
    if (!declared_size(&width, &height)) fail("image written for a stream shorter than its header");
    if (writes != 1 || written_bytes != 4 * width * height)
      fail("status 0 without exactly one write of the framebuffer", writes, written_bytes);
    if (input_position != input_size) fail("status 0 before the end of the input", input_position, input_size);
  } else if (status == 64 || status == 2) {
    (status == 64 ? rejected_runs : trapped_runs)++;
    if (writes != 0) fail("output written on a failed run", status, written_bytes);
  } else {
    fail("task_main returned a status other than 0 or 64", status);
  }
  input = nullptr;
  return 0;
}

// Stream-aware mutations beside libFuzzer's own: most fields are float32 values that validation
// wants finite, small and often integral, and records are 128-byte blocks whose number the header
// declares. So a mutation either writes a plausible float at some offset, or duplicates or drops a
// 128-byte block and keeps the declared count in step; otherwise libFuzzer mutates as usual.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace {

struct Rng {
  uint64_t s;
  uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  uint64_t below(uint64_t n) { return n ? next() % n : 0; }
};

float plausible_float(Rng& r) {
  static const float values[] = {0.0f,  -0.0f, 0.5f,  1.0f,  -1.0f, 2.0f,    3.0f,       4.0f,     5.0f,     6.0f,
                                 7.0f,  8.0f,  9.0f,  10.0f, 11.0f, 12.0f,   13.0f,      0.25f,    0.75f,    1.5f,
                                 16.0f, 24.0f, 32.0f, 64.0f, 100.0f, 1000.0f, 1000000.0f, -1000000.0f, 65535.0f,
                                 65536.0f, 0.001f, 0.0005f, 1e-6f, 1e-12f, 3.14159265f, -3.0f, 4096.0f, 2048.0f};
  constexpr uint64_t n = sizeof(values) / sizeof(values[0]);
  switch (r.below(4)) {
    case 0:
    case 1:
      return values[r.below(n)];
    case 2:
      return float(int64_t(r.below(80)) - 16);  // small integers
    default:
      return float(r.below(1 << 20)) / 1024.0f;  // a fraction in [0, 1024)
  }
}

// The byte offset of the declared record count, or -1 when the stream is too short to have one.
long count_offset(const uint8_t* data, size_t size) {
  if (size < 12) return -1;
  static const char magics[11][5] = {"VSS1", "VSS2", "VSS3", "VSS4", "VSS5", "VSS6",
                                     "VSI1", "VSI2", "VSI3", "VSI4", "VSI5"};
  for (const char* m : magics)
    if (memcmp(data, m, 4) == 0) return size >= 16 ? 12 : -1;
  return 8;
}

void add_to_count(uint8_t* data, size_t size, int64_t delta) {
  long at = count_offset(data, size);
  if (at < 0) return;
  uint32_t c;
  memcpy(&c, data + at, 4);
  c = uint32_t(int64_t(c) + delta);
  memcpy(data + at, &c, 4);
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
  Rng r{uint64_t(seed) * 0x9E3779B97F4A7C15ull + 1};
  uint64_t choice = r.below(10);
  if (choice < 2 && size >= 16) {  // past the header: its words are sizes, not floats
    float v = plausible_float(r);
    size_t at = 12 + size_t(r.below(size - 15));
    if (r.below(2)) at &= ~size_t(3);  // streams without an atlas keep their fields word-aligned
    memcpy(data + at, &v, 4);
    return size;
  }
  if (choice == 4 && size >= 128 + 40 && size + 128 <= max_size) {
    size_t from = 12 + size_t(r.below(size - 128 - 11));
    size_t to = 12 + size_t(r.below(size - 11));
    uint8_t block[128];
    memcpy(block, data + from, 128);
    memmove(data + to + 128, data + to, size - to);
    memcpy(data + to, block, 128);
    add_to_count(data, size + 128, 1);
    return size + 128;
  }
  if (choice == 5 && size >= 128 + 40) {
    size_t at = 40 + size_t(r.below(size - 128 - 39));
    memmove(data + at, data + at + 128, size - at - 128);
    add_to_count(data, size - 128, -1);
    return size - 128;
  }
  return LLVMFuzzerMutate(data, size, max_size);
}
