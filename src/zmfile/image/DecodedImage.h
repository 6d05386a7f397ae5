// A whole image decoded from a PNG or JPEG file: RGBA pixels, 4 bytes each,
// row by row from the top.
#pragma once

#include <cstdint>
#include <vector>

struct CDecodedImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};
