// Reading one record into the staging buffer, validating it, and reading the colour-matrix payload
// that a backdrop-filter record may carry straight into its payload slot.
#include "stream/stream_blocks.h"
#include "stream/stream_input.h"
#include "stream/validate_record.h"
#include "support/numeric.h"
#include "support/record_field.h"

// Defined with the task's main routine.
int64_t read_exact(Mem m, int64_t n);

namespace {

constexpr int64_t payload_bytes = 80;
constexpr int64_t payload_values = 20;

// Reads the 80 payload bytes into slot `slot` of the payload store. The range is checked against the
// store's capacity, so a slot outside the store traps. 1 when all arrived,
// 0 when the input ended first.
int64_t read_payload(Mem m, I64 slot) {
  I64 first = slot * payload_bytes;
  I64 got = 0;
  while (got < payload_bytes) {
    int64_t r = read_stream(m, store(m, layout::payload_store), int64_t(layout::payload_store_bytes), (first + got).v,
                            (I64(payload_bytes) - got).v);
    if (r == 0) return 0;
    got += r;
  }
  return 1;
}

bool payload_is_valid(Mem m, I64 slot) {
  I64 first = slot * payload_bytes;
  check_byte_range(first, payload_bytes, i64_from_u64(layout::payload_store_bytes));
  const uint8_t* p = store(m, layout::payload_store) + first.v;
  for (int64_t i = 0; i < payload_values; i++) {
    F32 v = load_f32(p + 4 * i);
    if (!is_finite_f32(v) || abs_f32(v) > max_field_magnitude) return false;
  }
  return true;
}

}  // namespace

int64_t read_record(Mem m, int64_t payload_slot) {
  if (!read_exact(m, 128)) return 1;
  if (validate_record(m)) return 1;
  if (!(record_field(m, 17) == 13.0f && record_field(m, 18) != 0.0f)) return 0;
  if (!read_payload(m, payload_slot)) return 1;
  if (!payload_is_valid(m, payload_slot)) return 1;
  return 0;
}
