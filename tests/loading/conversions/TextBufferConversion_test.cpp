/*
 * Checks how text images pass between a CCFTextBufferNode and a CText. Loading drops the pixels in
 * the node, and saving writes whatever the image buffer holds at that moment, which is nothing
 * until something has been drawn into it.
 */
#include "loading/conversions/TextBufferConversion.h"

#include <gtest/gtest.h>

#include "components/ComponentDoubles.h"

namespace {

CNullHost g_Host;

TEST(TextBufferConversionTest, BytesPerPixelFollowTheFormatCode)
{
    const struct {
        int32_t formatCode;
        int32_t bytes;
    } cases[] = {{1, 3}, {2, 4}, {24, 4}, {11, 1}, {22, 1}, {12, 2}, {0, 4}, {99, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(TextBufferBytesPerPixel(c.formatCode), c.bytes) << c.formatCode;
}

TEST(TextBufferConversionTest, LoadingIgnoresTheNodesPixelsAndSavingWritesTheCurrentImage)
{
    CCFTextBufferNode stored;
    stored.m_Width = 2;
    stored.m_Height = 1;
    // 2 * 1 * 4 gives the 8 bytes assigned below, so the node is consistent and its pixels are not
    // dropped for being malformed.
    stored.m_BytesPerPixel = 4;
    stored.m_Pixels.assign(8, 0xEE);
    std::unique_ptr<CText> text = CFToText(stored, &g_Host);
    EXPECT_EQ(text->GetImageBuffer()->GetWidth(), 0);

    // Never rendered: no pixels at all.
    const std::unique_ptr<CCFTextBufferNode> empty = CFTextBufferNodeFromBuffer(*text);
    EXPECT_EQ(empty->m_Width, 0);
    EXPECT_TRUE(empty->m_Pixels.empty());

    ImagePixelFormat format;
    format.formatCode = kImageFormatRGBA;
    format.width = 3;
    format.height = 2;
    // 3 pixels of 4 bytes make a row of 12, and two rows make 24.
    format.pitch = 12;
    std::vector<uint8_t> pixels(24);
    // The values 1 to 24 all differ, so swapped rows or channels would show.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i + 1);
    text->GetImageBuffer()->WriteRawPixels(format, pixels.data());
    const std::unique_ptr<CCFTextBufferNode> saved = CFTextBufferNodeFromBuffer(*text);
    EXPECT_EQ(saved->m_Width, 3);
    EXPECT_EQ(saved->m_Height, 2);
    EXPECT_EQ(saved->m_BytesPerPixel, 4);
    EXPECT_EQ(saved->m_Pixels, pixels);
}

}  // namespace
