/*
 * Tests the conversion of image buffer nodes to images and back, for nodes of plain pixels and
 * nodes of encoded bytes. Each test builds a node, makes an image from it, inspects the image's
 * buffer and saves to a node again, where the flag selects pure or display pixels.
 */
#include "loading/conversions/ImageConversion.h"

#include <gtest/gtest.h>

#include "components/ComponentDoubles.h"
#include "media/buffers/ImageBufferTestSupport.h"
#include "zmfile/image/ImageTrans.h"

namespace {

using namespace imagebuffertest;

TEST(ImageConversionTest, PurePixelNodesInstallPixelsAndSettings)
{
    CNullHost host;
    CCFImageBufferNode node;
    node.SetDimensions(2, 1);
    node.AdoptPixels({200, 10}, 1);  // grey
    node.SetLossless(1);
    node.SetCompressionType(kImageCompressionLossless);
    node.SetCompressionA(60.0f);
    node.SetCompressionB(50.0f);
    auto image = CFToImage(node, &host, CGUID(), nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetPresentation(), &host);
    std::vector<uint8_t> pixels;
    ImagePixelFormat format;
    image->GetImageBuffer()->GetPureBuffer(pixels, format);
    // Each grey byte becomes three equal colour bytes followed by 255, so the 10 reads back as 10,
    // 10, 10, 255.
    EXPECT_EQ(pixels, (std::vector<uint8_t>{200, 200, 200, 255, 10, 10, 10, 255}));
    EXPECT_TRUE(format.luminance);
    const ImageCompressionSettings settings = image->GetImageBuffer()->GetCompressedRecord()->Settings();
    EXPECT_EQ(settings.type, kImageCompressionLossless);
    EXPECT_EQ(settings.quality, 60.0f);
    EXPECT_EQ(settings.size, 50.0f);

    // Back to a node of pure pixels: the fewest bytes the flags allow.
    auto back = CFImageBufferNodeFromBuffer(*image, true);
    // The pixels were read out at four bytes each, but grey needs only one, so the saved node is
    // back at format 1.
    EXPECT_EQ(back->GetPixelFormat(), 1);
    EXPECT_EQ(back->IsLossless(), 1);
    EXPECT_EQ(back->GetCompressionB(), 50.0f);
}

TEST(ImageConversionTest, EncodedNodesShareACachedComponentsDataOrInstallTheirOwn)
{
    CNullHost host;
    const std::vector<uint8_t> block = FileBlock(PngFile(20, 10), kImageCodecPngFile);
    CGUID content;
    // The id is computed from the same bytes that the cached image and the node both hold, so it
    // truly names their content.
    ComputeMD5ContentID(block.data(), static_cast<uint32_t>(block.size()), content);
    CImage cached;
    cached.GetImageBuffer()->SetCompressedData(static_cast<int32_t>(block.size()), block.data(), &content);

    CCFImageBufferNode node;
    node.AdoptEncoded(std::vector<uint8_t>(block));
    node.SetLossless(0);
    // Given a cached image, the new one shares its record; given nullptr, as below, it holds equal
    // bytes in a record of its own.
    auto shared = CFToImage(node, &host, content, &cached);
    EXPECT_TRUE(
        shared->GetImageBuffer()->GetCompressedRecord().SharesWith(cached.GetImageBuffer()->GetCompressedRecord()));

    auto own = CFToImage(node, &host, content, nullptr);
    EXPECT_EQ(own->GetImageBuffer()->GetCompressedRecord()->GetBytes(), block);
    EXPECT_FALSE(
        own->GetImageBuffer()->GetCompressedRecord().SharesWith(cached.GetImageBuffer()->GetCompressedRecord()));

    // Display pixels: the decoded picture at its power-of-two size.
    auto display = CFImageBufferNodeFromBuffer(*own, false);
    int32_t width = 0, height = 0;
    display->GetSize(width, height);
    // Each side goes up to the next power of two: 20 to 32 and 10 to 16.
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 16);
    EXPECT_EQ(display->IsLossless(), 0);
}

}  // namespace
