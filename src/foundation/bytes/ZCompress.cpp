#include "foundation/bytes/ZCompress.h"

#include <zlib.h>

#include <cmath>
#include <limits>

#include "foundation/errors/ZVException.h"

uint32_t ZCompressBound(uint32_t n)
{
    double bound = std::ceil(static_cast<double>(n) * 0.2) + n + 12;
    constexpr double kMax = std::numeric_limits<uint32_t>::max();
    return bound >= kMax ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(bound);
}

bool ZCompress(uint32_t sourceLength, const void* source, uint32_t& destinationLength, void* destination)
{
    ZV_CHECK(destination != nullptr, kErrorGeneric);
    ZV_CHECK(source != nullptr || sourceLength == 0, kErrorGeneric);
    uLongf length = destinationLength;
    int result = compress2(static_cast<Bytef*>(destination), &length, static_cast<const Bytef*>(source), sourceLength,
                           Z_BEST_COMPRESSION);
    destinationLength = static_cast<uint32_t>(length);
    return result == Z_OK;
}

bool ZUncompress(uint32_t sourceLength, const void* source, uint32_t& destinationLength, void* destination,
                 uint32_t expectedSize)
{
    ZV_CHECK(destination != nullptr, kErrorGeneric);
    ZV_CHECK(source != nullptr || sourceLength == 0, kErrorGeneric);
    uLongf length = destinationLength;
    int result = uncompress(static_cast<Bytef*>(destination), &length, static_cast<const Bytef*>(source), sourceLength);
    destinationLength = static_cast<uint32_t>(length);
    if (result == Z_OK)
        return true;
    // zlib reports a destination that filled up before the stream's end as a
    // buffer error; only that case may count as the wanted first bytes.
    // Corrupt data and checksum mismatches never pass.
    return result == Z_BUF_ERROR && expectedSize != 0 && destinationLength == expectedSize;
}
