// A picture a player view shows in place of the presentation (the error
// screen): 32-bit pixels, bytes blue, green, red, alpha, rows top down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct CViewImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bgra;

    CViewImage() = default;
    CViewImage(int32_t w, int32_t h) : width(w), height(h), bgra(static_cast<size_t>(w) * h * 4, 0) {}

    // The pixel at (x, y) as 0x00RRGGBB; (x, y) must lie inside.
    uint32_t RgbAt(int32_t x, int32_t y) const
    {
        const uint8_t* p = &bgra[(static_cast<size_t>(y) * width + x) * 4];
        return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
};
