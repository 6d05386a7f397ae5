// Pictures and encoded files for the image buffer, loader and image tests.
#pragma once

#include <cstdint>
#include <vector>

#include "media/buffers/ImageBuffer.h"
#include "zmfile/image/ImageBlockHeader.h"
#include "zmfile/image/JpegCodec.h"
#include "zmfile/image/PngCodec.h"

namespace imagebuffertest {

inline ImagePixelFormat Rgba(int32_t width, int32_t height)
{
    ImagePixelFormat format;
    format.formatCode = kImageFormatRGBA;
    format.width = width;
    format.height = height;
    format.pitch = width * 4;
    return format;
}

// Smooth ramps (so that JPEG stays close), opaque unless alpha says otherwise.
inline std::vector<uint8_t> Ramp(int32_t width, int32_t height, uint8_t alpha = 255)
{
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            pixels.push_back(static_cast<uint8_t>(20 + x * 200 / width));
            pixels.push_back(static_cast<uint8_t>(20 + y * 200 / height));
            pixels.push_back(static_cast<uint8_t>(60 + (x + y) * 120 / (width + height)));
            pixels.push_back(alpha);
        }
    return pixels;
}

// Whole files, as a server would send them.
inline std::vector<uint8_t> PngFile(int32_t width, int32_t height)
{
    const std::vector<uint8_t> pixels = Ramp(width, height);
    return EncodePngStream(pixels.data(), width, height, 4);
}

inline std::vector<uint8_t> JpegFile(int32_t width, int32_t height, int32_t quality = 90)
{
    const std::vector<uint8_t> pixels = Ramp(width, height);
    std::vector<uint8_t> out;
    AppendJpegStream(out, pixels.data(), width, height, 4, 0, 3, quality);
    return out;
}

// An image data block around a whole file, as the loader makes it.
inline std::vector<uint8_t> FileBlock(const std::vector<uint8_t>& file, int32_t codec)
{
    std::vector<uint8_t> block(kImageBlockHeaderBytes, 0);
    const uint32_t words[4] = {56, kImageBlockTag, kImageBlockVersion, static_cast<uint32_t>(codec)};
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            block[static_cast<size_t>(i * 4 + b)] = static_cast<uint8_t>(words[i] >> (8 * b));
    block.insert(block.end(), file.begin(), file.end());
    return block;
}

}  // namespace imagebuffertest
