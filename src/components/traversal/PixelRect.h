// A rectangle of the presentation's view, in pixels; right and bottom are
// exclusive edges.
#pragma once

#include <cstdint>

struct CPixelRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    // In double: edges that come from files may lie far apart.
    double Width() const { return static_cast<double>(right) - left; }
    double Height() const { return static_cast<double>(bottom) - top; }
    // No pixel inside.
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const CPixelRect&) const = default;
};
