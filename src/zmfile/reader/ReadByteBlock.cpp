/*
 * Reads a block in steps, growing the vector just before each one: 2.5 MiB takes steps of 1, 1 and
 * 0.5 MiB.
 */
#include "zmfile/reader/ReadByteBlock.h"

#include <algorithm>

namespace {

constexpr uint32_t kStep = 1u << 20;

}  // namespace

void AppendByteBlock(CDataInputStream& in, uint32_t count, std::vector<uint8_t>& bytes)
{
    uint32_t left = count;
    while (left > 0) {
        const uint32_t step = std::min(left, kStep);
        // Kept as an offset because resize may move the bytes.
        const size_t at = bytes.size();
        bytes.resize(at + step);
        in.ReadExact(bytes.data() + at, static_cast<int32_t>(step));
        left -= step;
    }
}

std::vector<uint8_t> ReadByteBlock(CDataInputStream& in, uint32_t count)
{
    std::vector<uint8_t> bytes;
    AppendByteBlock(in, count, bytes);
    return bytes;
}
