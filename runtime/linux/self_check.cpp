// The CRC of the start-up self-check, called by rt_start before anything else happens: the image from
// its first byte up to (not including) the stored CRC, sixteen bytes at a time from constant tables.
// Code and tables sit with the entry code, between rt_start and the trailer (tools/image.ld).
#include "runtime/crc32c.h"

namespace {
__attribute__((section(".vosh.selfcheck.tables"))) constexpr Crc32cTables tables = make_crc32c_tables();
}

extern "C" __attribute__((section(".vosh.selfcheck"), visibility("hidden"))) uint32_t rt_self_check_crc(
    const uint8_t* begin, const uint8_t* end) {
  return crc32c_sliced(tables, begin, uint64_t(end - begin));
}
