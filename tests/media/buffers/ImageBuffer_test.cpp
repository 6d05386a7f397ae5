#include "media/buffers/ImageBuffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/ThrownCode.h"

namespace {

ImagePixelFormat Shape(int32_t width, int32_t height, int32_t pitch)
{
    ImagePixelFormat format;
    format.formatCode = kImageFormatRGBA;
    format.width = width;
    format.height = height;
    format.pitch = pitch;
    return format;
}

TEST(ImageBufferTest, WritesAreCopiedMarkedAndCheckedBeforeTheyChangeAnything)
{
    CImageBuffer buffer(kBufferKindTextImage);
    EXPECT_EQ(buffer.GetKind(), kBufferKindTextImage);
    EXPECT_FALSE(buffer.IsDirty());
    const std::vector<uint8_t> pixels(2 * 3 * 4, 9);
    buffer.WriteRawPixels(Shape(2, 3, 8), pixels.data());
    EXPECT_TRUE(buffer.IsDirty());
    EXPECT_EQ(buffer.GetWidth(), 2);
    EXPECT_EQ(buffer.GetHeight(), 3);

    const struct {
        const char* what;
        ImagePixelFormat format;
        const uint8_t* pixels;
    } refused[] = {
        {"pitch below four bytes a pixel", Shape(2, 3, 7), pixels.data()},
        {"above the image cap", Shape(70000, 70000, 280000), pixels.data()},
        {"no pixels", Shape(2, 3, 8), nullptr},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(ThrownCode([&] { buffer.WriteRawPixels(c.format, c.pixels); }), kErrorGeneric) << c.what;
        EXPECT_EQ(buffer.GetWidth(), 2) << c.what;
    }

    CImageBuffer copy(buffer);
    std::vector<uint8_t> copied;
    ImagePixelFormat format;
    copy.GetRawBuffer(copied, format);
    EXPECT_EQ(copied, pixels);
    EXPECT_EQ(format, buffer.GetRawFormat());
    EXPECT_NE(*copy.GetUniqueID(), *buffer.GetUniqueID());

    buffer.WriteRawPixels(ImagePixelFormat{}, nullptr);
    EXPECT_EQ(buffer.GetWidth(), 0);
    EXPECT_EQ(copy.GetWidth(), 2);
}

}  // namespace
