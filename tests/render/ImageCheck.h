// RGB images of rendered frames, the PNGs kept beside the image checks, and
// the comparison with a tolerance that the OpenGL and the software checks
// share. Each check names the source folder that holds its PNGs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/buffers/ImageBuffer.h"
#include "zmfile/image/PngCodec.h"

namespace imagecheck {

using Rgb = std::array<int, 3>;

// R, G, B bytes, top row first.
struct CRgbImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;
    Rgb At(int32_t x, int32_t y) const
    {
        const size_t at = (static_cast<size_t>(y) * width + x) * 3;
        return {rgb[at], rgb[at + 1], rgb[at + 2]};
    }
};

inline void WritePng(const CRgbImage& image, const std::string& path)
{
    const std::vector<uint8_t> png = EncodePngStream(image.rgb.data(), image.width, image.height, 3);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// A PNG file of 8-bit RGB or palette colours; empty when absent.
inline CRgbImage ReadPngFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.empty())
        return {};
    CPngReader reader(bytes.data(), bytes.size());
    const PngStreamInfo info = reader.ReadInfo();
    const size_t rowBytes = reader.SetTransforms(kPngExpandLowBitDepths | kPngStrip16 | kPngPaletteToRgb);
    CRgbImage image{static_cast<int32_t>(info.width), static_cast<int32_t>(info.height), {}};
    image.rgb.resize(rowBytes * info.height);
    reader.ReadRows(image.rgb.data(), rowBytes);
    return image;
}

// A PNG of the source folder (relative to the source root, e.g.
// "tests/render/gl"); empty when absent.
inline CRgbImage ReadPng(const std::string& folder, const std::string& name)
{
    const char* root = std::getenv("ZM_TEST_SOURCE_DIR");
    if (root == nullptr)
        return {};
    return ReadPngFile(std::string(root) + "/" + folder + "/" + name);
}

// The part of the image inside the rectangle (which must lie in it).
inline CRgbImage Crop(const CRgbImage& image, int32_t left, int32_t top, int32_t width, int32_t height)
{
    CRgbImage part{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    for (int32_t y = 0; y < height; ++y)
        std::copy_n(image.rgb.begin() + ((static_cast<ptrdiff_t>(top) + y) * image.width + left) * 3, width * 3,
                    part.rgb.begin() + static_cast<ptrdiff_t>(y) * width * 3);
    return part;
}

// An RGB image as image-buffer display pixels: blue, green, red, alpha, the
// bottom row first.
inline std::vector<uint8_t> ToImagePixels(const CRgbImage& rgb)
{
    std::vector<uint8_t> bgra(static_cast<size_t>(rgb.width) * rgb.height * 4);
    for (int32_t y = 0; y < rgb.height; ++y)
        for (int32_t x = 0; x < rgb.width; ++x) {
            const Rgb c = rgb.At(x, rgb.height - 1 - y);
            uint8_t* out = &bgra[(static_cast<size_t>(y) * rgb.width + x) * 4];
            out[0] = static_cast<uint8_t>(c[2]), out[1] = static_cast<uint8_t>(c[1]);
            out[2] = static_cast<uint8_t>(c[0]), out[3] = 255;
        }
    return bgra;
}

// A PNG of the source folder loaded into an image buffer.
inline void LoadPixels(CImageBuffer& buffer, const std::string& folder, const std::string& name)
{
    const CRgbImage rgb = ReadPng(folder, name);
    ASSERT_GT(rgb.width, 0) << name;
    const std::vector<uint8_t> bgra = ToImagePixels(rgb);
    ImagePixelFormat format;
    format.formatCode = kImageFormatRGBA;
    format.width = rgb.width;
    format.height = rgb.height;
    format.pitch = rgb.width * 4;
    buffer.SetPixels(format, bgra.data(), true);
}

// At most allowedShare of the pixels may differ from the expected image by
// more than tolerance in a channel. A failure writes <stem>.actual.png and
// <stem>.diff.png (white where a pixel differs) into the working folder.
inline ::testing::AssertionResult MatchesImage(const CRgbImage& actual, const CRgbImage& expected,
                                               const std::string& stem, int tolerance, double allowedShare)
{
    if (expected.width != actual.width || expected.height != actual.height) {
        WritePng(actual, stem + ".actual.png");
        return ::testing::AssertionFailure()
               << "no expected " << stem << " of the frame's size; wrote " << stem << ".actual.png";
    }
    CRgbImage diff{actual.width, actual.height, std::vector<uint8_t>(actual.rgb.size(), 0)};
    int32_t differing = 0;
    for (size_t p = 0; p < actual.rgb.size(); p += 3) {
        bool differs = false;
        for (size_t c = 0; c < 3; ++c)
            differs = differs || std::abs(actual.rgb[p + c] - expected.rgb[p + c]) > tolerance;
        if (differs) {
            ++differing;
            diff.rgb[p] = diff.rgb[p + 1] = diff.rgb[p + 2] = 255;
        }
    }
    if (static_cast<double>(differing) / (actual.width * actual.height) <= allowedShare)
        return ::testing::AssertionSuccess();
    WritePng(actual, stem + ".actual.png");
    WritePng(diff, stem + ".diff.png");
    return ::testing::AssertionFailure() << differing << " pixels of " << stem << " differ by more than " << tolerance
                                         << "; wrote " << stem << ".actual.png and " << stem << ".diff.png";
}

// The same against the expected PNG of the source folder (<name> less ".png"
// is the stem of what a failure writes).
inline ::testing::AssertionResult MatchesExpected(const CRgbImage& actual, const std::string& folder,
                                                  const std::string& name, int tolerance, double allowedShare)
{
    return MatchesImage(actual, ReadPng(folder, name), name.substr(0, name.size() - 4), tolerance, allowedShare);
}

inline bool Near(const Rgb& actual, const Rgb& expected, int tolerance = 8)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(actual[c] - expected[c]) > tolerance)
            return false;
    return true;
}

inline std::string Show(const Rgb& c)
{
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

}  // namespace imagecheck
