// The task's linear memory for the sanitizer builds: one mapping of the profile's size between two
// inaccessible guard regions, with the bytes that no store owns poisoned for AddressSanitizer, so
// that a read or write that leaves its store into padding or past the end is reported.
#pragma once
#include <stdint.h>

namespace fuzz_memory {

// The linear memory, zero-filled on first use (mapped once per process).
uint8_t* base();

// Makes the whole linear memory read as zero again. The pages are dropped and refilled with zeros
// lazily, so the cost follows the pages the last run touched, not the profile's size.
void reset();

}  // namespace fuzz_memory
