// Range checks shared by every read and write service (Linux runtime, Windows host, hosted tests):
// the requested byte range must lie inside the caller's buffer before anything is transferred.
#pragma once
#include <stdint.h>

namespace io_checks {

constexpr int64_t einval = -22;
constexpr int64_t ebadf = -9;
constexpr int64_t eio = -5;
constexpr int64_t e2big = -7;
constexpr int64_t enametoolong = -36;
constexpr int64_t enospc_host = -28;

// 0 when buffer[offset .. offset + count) lies inside a buffer of `capacity` bytes at `address`,
// else -22. The checks run in a fixed order; the first that fails decides.
inline int64_t check_range(uint64_t address, int64_t capacity, int64_t offset, int64_t count) {
  if (capacity < 0) return einval;
  uint64_t cap = uint64_t(capacity);
  if (address + cap < address) return einval;  // address + capacity overflows
  if (uint64_t(offset) > cap) return einval;    // also rejects a negative offset
  if (uint64_t(count) > cap - uint64_t(offset)) return einval;
  return 0;
}

// A descriptor is valid when, as an unsigned value, it is below 2^31.
inline bool fd_valid(int64_t fd) { return uint64_t(fd) < (uint64_t(1) << 31); }

}  // namespace io_checks
