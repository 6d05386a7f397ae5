/*
 * Covers the single data block of an image buffer node, which holds either pixels or encoded
 * bytes. Dimensions are set first; the Alloc methods and AdoptPixels then size the block from
 * them, and the pixel format, which is also the number of bytes per pixel, decides how GetPixel
 * addresses it. Format 0 means there are no addressable pixels. A failed allocation or adoption
 * leaves the node in that state and does not bring back the earlier block.
 */
#include <gtest/gtest.h>

#include <vector>

#include "zmfile/cf/CanonicalException.h"
#include "zmfile/payloads/CFImageBufferNode.h"

namespace {

using Zevro::CCanonicalException;

TEST(CFImageBufferNode, NewNodeHoldsNothingWithItsDefaults)
{
    CCFImageBufferNode node;
    EXPECT_EQ(node.GetType(), kCFNodeImageBuffer);
    EXPECT_EQ(node.GetPixelFormat(), 0);
    EXPECT_EQ(node.GetCompressionType(), 0);
    EXPECT_EQ(node.GetCompressionA(), 100.0f);
    EXPECT_EQ(node.GetCompressionB(), 100.0f);
    EXPECT_EQ(node.IsLossless(), 0);
    EXPECT_EQ(node.GetEncodedSize(), 0);
    EXPECT_EQ(node.GetPixelData(), nullptr);
    EXPECT_EQ(node.GetPixelCount(), 0);
}

TEST(CFImageBufferNode, AllocSetsTheFormatAndAddressesPixelsByItsWidth)
{
    // A pointer to a member function lets one loop run the four Alloc methods. With 5 x 3 pixels,
    // pixel 14 is the last; in RGB it begins at byte 42 of 45.
    struct Case {
        void (CCFImageBufferNode::*alloc)();
        int32_t bytesPerPixel;
    };
    for (const Case& c : {Case{&CCFImageBufferNode::AllocGrey, 1}, Case{&CCFImageBufferNode::AllocGreyAlpha, 2},
                          Case{&CCFImageBufferNode::AllocRGB, 3}, Case{&CCFImageBufferNode::AllocRGBA, 4}}) {
        CCFImageBufferNode node;
        node.SetDimensions(5, 3);
        (node.*c.alloc)();
        EXPECT_EQ(node.GetPixelFormat(), c.bytesPerPixel);
        EXPECT_EQ(node.GetPixelCount(), 15);
        EXPECT_EQ(node.GetDataSize(), 15 * c.bytesPerPixel);
        EXPECT_EQ(node.GetPixel(14) - node.GetPixelData(), 14 * c.bytesPerPixel);
        EXPECT_THROW(node.GetPixel(15), CCanonicalException);
        EXPECT_THROW(node.GetPixel(-1), CCanonicalException);
    }
}

TEST(CFImageBufferNode, ShapesThatCannotHoldPixelsRaiseAndLeaveNoPixels)
{
    // In -2 x -3 the product is a positive 6, so each side has to be checked and not just the
    // product. The last shape has 2^28 pixels, or 2^30 bytes at four per pixel: that still fits an
    // int32_t and is refused all the same.
    for (auto [width, height] : {std::pair{0, 5}, {5, 0}, {-2, -3}, {1 << 14, 1 << 14}}) {
        CCFImageBufferNode node;
        // Gives the node real pixels first, so that the checks after the failure show the old
        // block was dropped and not merely never made.
        node.SetDimensions(2, 2);
        node.AllocRGB();
        node.SetDimensions(width, height);
        EXPECT_THROW(node.AllocRGBA(), CCanonicalException) << width << " x " << height;
        EXPECT_EQ(node.GetPixelFormat(), 0);
        EXPECT_EQ(node.GetPixelData(), nullptr);
        EXPECT_EQ(node.GetPixelCount(), 0);
        EXPECT_THROW(node.GetPixel(0), CCanonicalException);
    }
}

TEST(CFImageBufferNode, AdoptPixelsChecksTheFormatAndTheBlockSize)
{
    CCFImageBufferNode node;
    node.SetDimensions(2, 2);
    // Four pixels of two bytes need 8, so the ninth byte goes. Pixel 3 then starts at byte 6, and
    // its second byte is 8.
    node.AdoptPixels({1, 2, 3, 4, 5, 6, 7, 8, 9}, 2);  // one spare byte is cut
    EXPECT_EQ(node.GetPixelFormat(), 2);
    EXPECT_EQ(node.GetDataSize(), 8);
    EXPECT_EQ(node.GetPixel(3)[1], 8);

    // 20 bytes would be enough for four pixels of 5 bytes, so it is the format that is refused
    // here: 1 to 4 are the valid ones. The 11 bytes further down fail on size alone.
    EXPECT_THROW(node.AdoptPixels(std::vector<uint8_t>(20), 5), CCanonicalException);
    EXPECT_THROW(node.AdoptPixels(std::vector<uint8_t>(20), 0), CCanonicalException);
    EXPECT_THROW(node.AdoptPixels(std::vector<uint8_t>(11), 3), CCanonicalException);  // needs 12
    EXPECT_EQ(node.GetPixelFormat(), 0);
    EXPECT_EQ(node.GetPixelData(), nullptr);
}

TEST(CFImageBufferNode, AnEncodedBlockHasNoPixels)
{
    CCFImageBufferNode node;
    node.SetDimensions(4, 4);
    node.AllocRGB();
    // Encoded bytes take the place of the pixels in the same block, so GetPixelData is not null
    // although GetPixel throws. Code that wants pixels has to look at the format or the pixel
    // count, not at the pointer.
    node.AdoptEncoded({9, 8, 7});
    node.SetEncodedSize(3);
    EXPECT_EQ(node.GetPixelFormat(), 0);
    EXPECT_EQ(node.GetPixelCount(), 0);
    EXPECT_EQ(node.GetPixelData()[0], 9);
    EXPECT_EQ(node.GetEncodedSize(), 3);
    EXPECT_THROW(node.GetPixel(0), CCanonicalException);
}

TEST(CFImageBufferNode, CopyLuminanceToAlphaOnlyTouchesFormatsWithAlpha)
{
    CCFImageBufferNode greyAlpha;
    greyAlpha.SetDimensions(2, 1);
    // In each pixel the first byte is copied over the second, so 10, 0 becomes 10, 10. The RGBA
    // pixel below has its alpha go from 4 to 1, and RGB, having no alpha, must keep its third
    // byte.
    greyAlpha.AdoptPixels({10, 0, 20, 0}, 2);
    greyAlpha.CopyLuminanceToAlpha();
    EXPECT_EQ(std::vector<uint8_t>(greyAlpha.GetPixelData(), greyAlpha.GetPixelData() + 4),
              (std::vector<uint8_t>{10, 10, 20, 20}));

    CCFImageBufferNode rgba;
    rgba.SetDimensions(1, 1);
    rgba.AdoptPixels({1, 2, 3, 4}, 4);
    rgba.CopyLuminanceToAlpha();
    EXPECT_EQ(rgba.GetPixel(0)[3], 1);

    CCFImageBufferNode rgb;
    rgb.SetDimensions(1, 1);
    rgb.AdoptPixels({1, 2, 3}, 3);
    rgb.CopyLuminanceToAlpha();
    EXPECT_EQ(rgb.GetPixel(0)[2], 3);
}

}  // namespace
