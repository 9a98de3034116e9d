// Fuzz target: one input is one whole stream on standard input of task_main, run over the
// sanitizer build of the task sources with services over memory buffers. The trap ends the input
// (through a jump back here). A run that breaks one of the promises below aborts:
//   - task_main returns 0 or 64. The services never fail, so a trap means that a run-time check of
//     the task failed on the stream (VOSH_FUZZ_ALLOW_TRAP=1 counts it as an outcome instead);
//   - status 0 writes 4 * width * height bytes once, after all input was read, and only for a stream
//     whose blocks, declared records and payloads fill the input exactly; 64 and 2 write nothing;
//   - the task reads only standard input and writes only standard output;
//   - no byte outside a store, or beyond the part of a bulk store that the stream declares, is
//     touched (AddressSanitizer poison); the backdrop pyramid and its resample taps are limited to
//     what the stream's backdrop filters set up;
//   - the run-wide work budget stays within its cap;
//   - the run's time stays within a generous rate per charged work unit and input byte (work that
//     escapes the budget), on top of libFuzzer's -timeout for a run that does not end.
#include <sanitizer/asan_interface.h>
#include <math.h>
#include <setjmp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "runtime/io_checks.h"
#include "runtime/services.h"
#include "stream/state/work_budget.h"
#include "support/mem.h"
#include "support/profile.h"
#include "tests/fuzz/fuzz_memory.h"
#include "tests/fuzz/stream_layout.h"

extern "C" int64_t task_main(Mem m);

namespace {

// Longest single transfer of the read service: bulk reads of the task must loop over short reads.
constexpr size_t read_chunk_bytes = 32771;

const uint8_t* input = nullptr;
size_t input_size = 0;
fuzz_stream::Layout input_layout;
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

// VOSH_FUZZ_KEEP_DIR: where the slowest input and the input with the most work of this process are
// kept (slowest-<pid>.vs, most-work-<pid>.vs), for timing them on the native programs.
const char* keep_dir = nullptr;
bool allow_trap = false;

void keep_input(const char* what) {
  if (!keep_dir) return;
  char path[4096], part[4200];
  snprintf(path, sizeof path, "%s/%s-%d.vs", keep_dir, what, int(getpid()));
  snprintf(part, sizeof part, "%s.part", path);
  FILE* f = fopen(part, "wb");
  if (!f) return;
  bool ok = fwrite(input, 1, input_size, f) == input_size;
  if (fclose(f) == 0 && ok) rename(part, path);
}

[[noreturn]] void fail(const char* what, long long a = 0, long long b = 0) {
  fprintf(stderr, "vosh fuzz: %s (%lld, %lld)\n", what, a, b);
  abort();
}

// What the stream's backdrop filters may use: the task reads its input ahead of the records it runs,
// so the limits hold for the whole stream (the most any one filter sets up).
struct BackdropUse {
  uint64_t pyramid_bytes;  // the pyramid buffer
  uint64_t tap_columns;    // resample-tap x entries, final y entries (frame rows), pass y entries (level rows)
  uint64_t tap_rows;
  uint64_t tap_level_rows;
};

bool within(uint64_t v, int64_t lo, int64_t hi) { return int64_t(v) >= lo && int64_t(v) <= hi; }

// The blur radius depth d stands for (1.58 ... 156.2), as the backdrop set-up defines it.
float backdrop_sigma(int d) {
  static const float sigma[] = {158.0f / 100.0f, 453.0f / 100.0f, 962.0f / 100.0f, 1951.0f / 100.0f,
                                3915.0f / 100.0f, 7836.0f / 100.0f, 15620.0f / 100.0f};
  return sigma[d < 6 ? d : 6];
}

// The level-0 size of the pyramid a backdrop-filter record at `at` builds in a width x height frame,
// written into n0; false when it builds none (an invalid field, an empty source region, a size out of
// range). Each step is the set-up's float32 operation.
bool backdrop_level0_size(const uint8_t* data, size_t at, int64_t width, int64_t height, int64_t n0[2]) {
  using fuzz_stream::record_field;
  for (int k : {0, 1, 2, 3, 16}) {
    float v = record_field(data, at, k);
    if (!(v >= -1000000.0f && v <= 1000000.0f)) return false;  // the record is rejected
  }
  float r = record_field(data, at, 16);
  int n = 1;
  while (n < 6 && r > backdrop_sigma(n)) n++;
  float hi = backdrop_sigma(n);
  float margin = ((r < hi ? r : hi) * 3.0f) + 2.0f;
  float step = float(2 << n);
  for (int a = 0; a < 2; a++) {
    float pos = record_field(data, at, a), extent = record_field(data, at, a + 2);
    float start = pos - margin;
    start = 0.0f > start ? 0.0f : start;
    float end = (pos + extent) + margin;
    float frame = float(a == 0 ? width : height);
    end = frame < end ? frame : end;
    if (end <= start) return false;
    float origin = floorf(start / step) * step;
    int64_t size = -int64_t(floorf((origin - end) / 128.0f)) * 64;
    if (size < 64 || size > profile::max_pyramid_side) return false;
    n0[a] = size;
  }
  return true;
}

// What the stream's backdrop filters may use, the most of any one filter.
BackdropUse backdrop_use(const fuzz_stream::Layout& l, int64_t width, int64_t height) {
  BackdropUse g{0, 0, 0, 0};
  for (const fuzz_stream::RecordAt& r : l.records) {
    int kind = fuzz_stream::record_kind(input, r.at);
    int64_t n0[2];
    if (kind != 13 || !backdrop_level0_size(input, r.at, width, height, n0)) continue;
    uint64_t area = uint64_t(n0[0] * n0[1]);
    uint64_t bytes = 8 * (2 * area + area / 4);  // the three slots: A0, A0 / 4 and A0 texels
    if (bytes > g.pyramid_bytes) g.pyramid_bytes = bytes;
    uint64_t columns = uint64_t(5 * n0[0]) > uint64_t(width) ? uint64_t(5 * n0[0]) : uint64_t(width);
    if (columns > g.tap_columns) g.tap_columns = columns;
    g.tap_rows = uint64_t(height);
    if (uint64_t(n0[1]) > g.tap_level_rows) g.tap_level_rows = uint64_t(n0[1]);
  }
  return g;
}

// Whether a layer plane of the stream may be wider than the frame: in a whole-frame replay a layer
// takes its rect from the bounds table, which grows a blurred layer by its pad, gives an own-rect
// layer its own rect (up to 4096 x 4096) and a transformed layer a rect in its own space. Planes of
// plain layers, and every plane of a banded replay, lie within the frame.
bool wide_planes(const fuzz_stream::Layout& l) {
  for (const fuzz_stream::RecordAt& r : l.records) {
    if (fuzz_stream::record_kind(input, r.at) != 8) continue;
    float blur = fuzz_stream::record_field(input, r.at, 18), mode = fuzz_stream::record_field(input, r.at, 19);
    float rotation = fuzz_stream::record_field(input, r.at, 13);
    if (!(blur == 0.0f) || !(mode == 0.0f) || !(rotation == 0.0f)) return true;
  }
  return false;
}

// Limits the bulk stores to what the stream declares, read from the input independently of the
// task: the frame, the mask atlas, the textures, and the record count for the replay buffer, the
// payload store and the layer bounds table; the pyramid buffer and the resample taps to what the
// stream's backdrop filters set up. Sizes outside the profile's limits allow nothing (the
// stream is rejected before such a store is used).
void limit_stores_to_stream() {
  using namespace fuzz_memory;
  input_layout = fuzz_stream::parse(input, input_size);
  const fuzz_stream::Layout& l = input_layout;
  uint64_t count = l.count, atlas = 0, texels = 0;
  if (l.header && l.revision.magic && within(l.atlas_width, 1, profile::max_atlas_side) &&
      within(l.atlas_height, 1, profile::max_atlas_side))
    atlas = uint64_t(l.atlas_width) * l.atlas_height;
  for (const fuzz_stream::Texture& t : l.textures) texels += 4 * uint64_t(t.width) * t.height;
  bool frame_ok = l.header && within(l.width, 1, profile::max_image_side) && within(l.height, 1, profile::max_image_side);
  int64_t width = frame_ok ? l.width : 0, height = frame_ok ? l.height : 0;
  limit_store(framebuffer, uint64_t(4 * width * height));
  limit_store(mask_atlas, atlas);
  limit_store(texture_store, texels);
  if (count > uint64_t(profile::max_records)) count = 0;
  limit_store(replay_buffer, 128 * count);
  limit_store(payload_store, 80 * count);
  limit_store(layer_bounds_table, 16 * count);
  BackdropUse b = backdrop_use(l, width, height);
  limit_store(pyramid_buffer, b.pyramid_bytes);
  limit_resample_taps(b.tap_columns, b.tap_rows, b.tap_level_rows);
  limit_mask_image_columns(wide_planes(l) ? uint64_t(profile::max_image_side) : uint64_t(width));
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
  keep_dir = getenv("VOSH_FUZZ_KEEP_DIR");
  if (const char* v = getenv("VOSH_FUZZ_ALLOW_TRAP")) allow_trap = v[0] == '1';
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
  if (work > most_work) {
    most_work = work;
    keep_input("most-work");
  }
  if (seconds > slowest_seconds) {
    slowest_seconds = seconds;
    slowest_work = work;
    keep_input("slowest");
  }
  double allowed = base_seconds + 1e-9 * (ns_per_unit * double(work) + ns_per_input_byte * double(size));
  if (seconds > allowed) fail("run took longer than its work budget allows (ms, units)", (long long)(1e3 * seconds), work);

  if (status == 0) {
    rendered_runs++;
    const fuzz_stream::Layout& l = input_layout;
    if (!l.header) fail("image written for a stream shorter than its header");
    if (writes != 1 || written_bytes != 4 * int64_t(l.width) * l.height)
      fail("status 0 without exactly one write of the framebuffer", writes, written_bytes);
    if (input_position != input_size) fail("status 0 before the end of the input", input_position, input_size);
    if (!l.blocks_ok || l.records.size() != l.count || l.end != size)
      fail("status 0 for a stream whose blocks and records do not fill it (records, end)",
           (long long)l.records.size(), (long long)l.end);
  } else if (status == 64 || status == 2) {
    (status == 64 ? rejected_runs : trapped_runs)++;
    if (status == 2 && !allow_trap) fail("the run trapped: a run-time check failed on this stream");
    if (writes != 0) fail("output written on a failed run", status, written_bytes);
  } else {
    fail("task_main returned a status other than 0 or 64", status);
  }
  input = nullptr;
  return 0;
}
