// A bump map as an image buffer holds one after its bump-map conversion:
// du/dv pairs of signed bytes packed two bytes a pixel at the start of its
// 4-byte pixels, the rest zero, kept losslessly so that the display pixels
// carry the same bytes.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "media/buffers/ImageBuffer.h"

using DuDvPair = std::pair<int8_t, int8_t>;

// The 4-byte pixels of side x side pairs, rows in the buffer's order (bottom up).
inline std::vector<uint8_t> DuDvImagePixels(int32_t side, const std::vector<DuDvPair>& pairs)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(side) * static_cast<size_t>(side) * 4, 0);
    for (size_t i = 0; i < pairs.size() && i * 2 + 1 < pixels.size(); ++i) {
        pixels[i * 2] = static_cast<uint8_t>(pairs[i].first);
        pixels[i * 2 + 1] = static_cast<uint8_t>(pairs[i].second);
    }
    return pixels;
}

inline void SetDuDvPixels(CImageBuffer& buffer, int32_t side, const std::vector<DuDvPair>& pairs)
{
    const std::vector<uint8_t> pixels = DuDvImagePixels(side, pairs);
    ImageCompressionSettings lossless;
    lossless.type = kImageCompressionLossless;
    lossless.quality = 75.0f;
    lossless.size = 100.0f;
    lossless.scaleFactor = 1;
    buffer.SetCompressionSettings(lossless);
    ImagePixelFormat format;
    format.formatCode = kImageFormatRGBA;
    format.width = format.height = side;
    format.pitch = side * 4;
    buffer.SetPixels(format, pixels.data(), true);
}
