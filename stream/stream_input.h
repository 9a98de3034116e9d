// Standard input for the stream reader: every read of the stream (header, extension, atlas, texels,
// records, payloads and the end-of-input probe) goes through read_stream.
//
// The plain path passes each request to the read service as it stands: one read call per record.
// The read-ahead path asks the read service for a whole block of the read-ahead store whenever a
// request finds the store empty, and serves requests from it until it is empty again; a request of
// at least a block's size that finds the store empty is read straight into its destination. Both
// deliver the same bytes in the same order and see the end of input at the same point. A read call
// is made only when the store is empty and the request needs at least one byte, that is when the
// plain path would read as well, and a read returns what is there without waiting for the rest of
// the block; so neither path waits for input that the other would decide without.
#pragma once
#include <stdint.h>
#include "support/mem.h"

// Delivers at most count bytes of the stream into buffer[offset ..] (a buffer of `capacity` bytes):
// the number delivered, at least 1, or 0 at the end of the input. A range outside the buffer traps
// before anything is read, as does a failed read.
int64_t read_stream(Mem m, uint8_t* buffer, int64_t capacity, int64_t offset, int64_t count);

// The reference path: the read service called with the request as it stands.
int64_t read_stream_plain(uint8_t* buffer, int64_t capacity, int64_t offset, int64_t count);
