// Reading a block of bytes whose size came from outside input.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bytes/DataStream.h"

// Reads exactly count bytes, or raises CIOException when the stream ends
// first. Memory grows with the bytes actually read (in steps of at most
// 1 MiB), so a hostile count cannot make a huge allocation.
std::vector<uint8_t> ReadByteBlock(CDataInputStream& in, uint32_t count);
// The same, appending to bytes.
void AppendByteBlock(CDataInputStream& in, uint32_t count, std::vector<uint8_t>& bytes);
