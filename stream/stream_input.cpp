// Standard input for the stream reader, read in blocks (see stream_input.h).
#include "stream/stream_input.h"

#include "runtime/io_checks.h"
#include "runtime/services.h"
#include "stream/state/read_ahead_state.h"

int64_t read_stream_plain(uint8_t* buffer, int64_t capacity, int64_t offset, int64_t count) {
  int64_t r = rt_read(0, buffer, capacity, offset, count);
  if (r < 0) trap();
  return r;
}

int64_t read_stream(Mem m, uint8_t* buffer, int64_t capacity, int64_t offset, int64_t count) {
  ReadAheadState& ra = owner<ReadAheadState>(m);
  // A request for nothing reads nothing either way: the service's own answer, as on the plain path.
  if (ra.plain || count == 0) return read_stream_plain(buffer, capacity, offset, count);
  if (io_checks::check_range(uint64_t(buffer), capacity, offset, count)) trap();
  constexpr int64_t block = int64_t(layout::read_ahead_bytes);
  if (ra.next < 0 || ra.next > ra.end || ra.end > block) trap();
  uint8_t* ahead = store(m, layout::read_ahead);
  if (ra.next == ra.end) {
    if (count >= block) return read_stream_plain(buffer, capacity, offset, count);
    int64_t r = read_stream_plain(ahead, block, 0, block);
    if (r == 0) return 0;
    if (r > block) trap();
    ra.next = 0;
    ra.end = r;
  }
  int64_t n = ra.end - ra.next < count ? ra.end - ra.next : count;
  __builtin_memcpy(buffer + offset, ahead + ra.next, uint64_t(n));
  ra.next += n;
  return n;
}
