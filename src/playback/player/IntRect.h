// A rectangle of window pixels as the player keeps it: left, top, right,
// bottom; width is right - left, height bottom - top.
#pragma once

#include <cstdint>

struct CIntRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    // Wide: edges far apart must not overflow.
    int64_t Width() const { return int64_t{right} - left; }
    int64_t Height() const { return int64_t{bottom} - top; }
    // No area: zero or negative width or height.
    bool IsEmpty() const { return Width() <= 0 || Height() <= 0; }
    bool operator==(const CIntRect&) const = default;
};
