// What the player asks of its view rectangles.
#pragma once

#include <algorithm>
#include <cstdint>

#include "components/traversal/PixelRect.h"

// No area: zero or negative width or height.
inline bool IsEmptyRect(const CPixelRect& rect)
{
    return int64_t{rect.right} - rect.left <= 0 || int64_t{rect.bottom} - rect.top <= 0;
}

// The size in int32, saturated: edges far apart do not wrap.
inline int32_t RectWidth(const CPixelRect& rect)
{
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{rect.right} - rect.left, INT32_MIN, INT32_MAX));
}

inline int32_t RectHeight(const CPixelRect& rect)
{
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{rect.bottom} - rect.top, INT32_MIN, INT32_MAX));
}
