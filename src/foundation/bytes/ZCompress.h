// Whole-block compression with zlib (stream format with header and checksum).
#pragma once

#include <cstdint>

// ceil(n x 0.2) + n + 12: the destination size to allocate for ZCompress.
// Saturates at the largest 32-bit count instead of wrapping.
uint32_t ZCompressBound(uint32_t n);

// Compresses at level 9 into a destination of destinationLength bytes and sets
// destinationLength to the bytes written. True on success. A null destination
// (or a null source with a length) raises CZVExceptionClass (generic failure).
bool ZCompress(uint32_t sourceLength, const void* source, uint32_t& destinationLength, void* destination);

// Uncompresses into a destination of destinationLength bytes and sets
// destinationLength to the bytes produced. True when the stream ends cleanly
// (whatever its length), or, with a non-zero expectedSize, when the destination
// was filled with exactly expectedSize bytes before the stream's end: stored
// data may hold a longer stream of which only the first bytes are wanted. A
// stream that zlib finds corrupt (bad data or checksum) fails even then. A null
// destination (or a null source with a length) raises CZVExceptionClass.
bool ZUncompress(uint32_t sourceLength, const void* source, uint32_t& destinationLength, void* destination,
                 uint32_t expectedSize);
