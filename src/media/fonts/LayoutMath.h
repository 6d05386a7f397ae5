// Pixel arithmetic of the text layout. Tracking, leading, scroll and box sizes
// come from scripts and glyph metrics from embedded fonts, so sums of them are
// taken in 64 bits and brought back into the 32-bit range at the end.
#pragma once

#include <cstdint>
#include <limits>

constexpr int32_t ClampToInt32(int64_t value)
{
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}
