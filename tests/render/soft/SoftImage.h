// Frames of the software context as RGB images, and the shared image checks
// bound to the PNGs kept in tests/render/soft.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "playback/player/RenderContext.h"
#include "render/ImageCheck.h"

namespace softtest {

using imagecheck::CRgbImage;
using imagecheck::Near;
using imagecheck::Rgb;
using imagecheck::Show;
using imagecheck::ToImagePixels;
using imagecheck::WritePng;

inline constexpr const char* kPngFolder = "tests/render/soft";

// 32-bit ARGB rows, top row first, as an RGB image.
inline CRgbImage ArgbToRgb(const std::vector<uint32_t>& argb, int32_t width, int32_t height)
{
    CRgbImage image{width, height, std::vector<uint8_t>(argb.size() * 3)};
    for (size_t i = 0; i < argb.size(); ++i) {
        image.rgb[i * 3] = static_cast<uint8_t>(argb[i] >> 16);
        image.rgb[i * 3 + 1] = static_cast<uint8_t>(argb[i] >> 8);
        image.rgb[i * 3 + 2] = static_cast<uint8_t>(argb[i]);
    }
    return image;
}

// The context's last frame.
inline CRgbImage ReadFrame(CRenderContext& context, int32_t width, int32_t height)
{
    std::vector<uint32_t> argb(static_cast<size_t>(width) * height, 0);
    context.ReadPixels(argb.data(), 0, 0, width, height);
    return ArgbToRgb(argb, width, height);
}

// A PNG of tests/render/soft; empty when absent.
inline CRgbImage ReadPng(const std::string& name)
{
    return imagecheck::ReadPng(kPngFolder, name);
}

inline void LoadPixels(CImageBuffer& buffer, const std::string& name)
{
    imagecheck::LoadPixels(buffer, kPngFolder, name);
}

inline ::testing::AssertionResult MatchesExpected(const CRgbImage& actual, const std::string& name, int tolerance = 8,
                                                  double allowedShare = 0.01)
{
    return imagecheck::MatchesExpected(actual, kPngFolder, name, tolerance, allowedShare);
}

}  // namespace softtest
