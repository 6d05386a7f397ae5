/*
 * Converts image nodes to 32-bit pixel blocks and back, and copies compression settings into and
 * out of a node. Expansion turns one to four bytes a pixel into four and records the source layout
 * in the format's flags; packing reads the flags to choose the node's layout again. Refused
 * conversions are also checked for what they leave behind: the pixel block or the node must be as
 * it was before the call.
 */
#include "zmfile/image/ImageTrans.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/ThrownCode.h"
#include "zmfile/AllocationWatch.h"
#include "zmfile/cf/CanonicalException.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Describes a block of expanded pixels. The format code 2 is the one packing accepts, and the
// default shape of 2 x 1 fits the two-pixel blocks of the cases below.
ImagePixelFormat Flags(bool intensity, bool grey, bool alpha, int32_t width = 2, int32_t height = 1)
{
    ImagePixelFormat format;
    format.formatCode = 2;
    format.width = width;
    format.height = height;
    // The pitch counts four bytes a pixel whatever the flags say, because they tell of the node's
    // layout and not of the expanded block: a width of 2 gives 8.
    format.pitch = width * 4;
    format.luminanceIsAlpha = intensity;
    format.luminance = grey;
    format.alpha = alpha;
    return format;
}

TEST(ImageTrans, NodesExpandToFourBytesAndTheFlagsOfTheirLayout)
{
    struct Case {
        int32_t bytesPerPixel;
        Bytes node;
        Bytes pixels;
        ImagePixelFormat format;
    };
    // A layout without alpha gets 255: the grey byte 200 becomes 200, 200, 200, 255, while the
    // grey and alpha pair 9, 7 becomes 9, 9, 9, 7. Colour bytes keep their order.
    const Case cases[] = {
        {1, {200, 7}, {200, 200, 200, 255, 7, 7, 7, 255}, Flags(true, true, false)},
        {2, {9, 7, 1, 2}, {9, 9, 9, 7, 1, 1, 1, 2}, Flags(false, true, true)},
        {3, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 255, 4, 5, 6, 255}, Flags(false, false, false)},
        {4, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, Flags(false, false, true)},
    };
    for (const Case& c : cases) {
        CCFImageBufferNode node;
        node.SetDimensions(2, 1);
        node.AdoptPixels(c.node, c.bytesPerPixel);
        ImagePixelFormat format;
        Bytes pixels;
        CImageTrans::CFImageToPixels(node, format, pixels);
        EXPECT_EQ(pixels, c.pixels) << c.bytesPerPixel;
        EXPECT_EQ(format, c.format) << c.bytesPerPixel;

        // The layout's flags give the layout back.
        ImagePixelFormat channels;
        CImageTrans::SetChannelsForFormat(c.bytesPerPixel, channels);
        EXPECT_EQ(CImageTrans::BytesPerPixelForFormat(channels), c.bytesPerPixel);
    }
}

TEST(ImageTrans, NodesWithoutPixelsOrTooLargeToExpandAreRefused)
{
    ImagePixelFormat format;
    // The single byte is a marker: a refused call must not clear or resize the caller's block.
    Bytes pixels{1};
    CCFImageBufferNode empty;
    empty.SetDimensions(4, 4);
    EXPECT_THROW(CImageTrans::CFImageToPixels(empty, format, pixels), Zevro::CCanonicalException);

    // 64 MiB of grey is a node within the cap; four bytes a pixel would pass it.
    CCFImageBufferNode grey;
    // 8192 x 8193 is one row more than 64 MiB. Expanded it would take 268,468,224 bytes, 32,768
    // more than 256 MiB.
    grey.SetDimensions(8192, 8193);
    grey.AllocGrey();
    // The watch starts after the node has its own pixels, so those do not count. The limit of 1
    // MiB then shows that the shape is refused before the large output block is allocated.
    CAllocationWatch watch;
    EXPECT_THROW(CImageTrans::CFImageToPixels(grey, format, pixels), Zevro::CCanonicalException);
    EXPECT_LT(watch.Largest(), size_t{1} << 20);
    EXPECT_EQ(pixels, Bytes{1});
}

TEST(ImageTrans, PixelsPackToTheFewestBytesTheFlagsAllow)
{
    // All eight bytes differ, so the result shows which were taken: grey packs the first byte of
    // each pixel (10, 11), grey with alpha the first and fourth (10, 40, 11, 41). Either luminance
    // flag is enough to make it grey.
    const Bytes pixels{10, 20, 30, 40, 11, 21, 31, 41};
    struct Case {
        ImagePixelFormat format;
        int32_t bytesPerPixel;
        Bytes node;
    };
    // The flags decide, whatever the pixels hold.
    const Case cases[] = {
        {Flags(false, false, false), 3, {10, 20, 30, 11, 21, 31}},
        {Flags(false, false, true), 4, pixels},
        {Flags(false, true, false), 1, {10, 11}},
        {Flags(true, false, false), 1, {10, 11}},
        {Flags(false, true, true), 2, {10, 40, 11, 41}},
        {Flags(true, true, true), 2, {10, 40, 11, 41}},
    };
    for (const Case& c : cases) {
        CCFImageBufferNode node;
        CImageTrans::PixelsToCFImage(pixels, c.format, node);
        EXPECT_EQ(node.GetPixelFormat(), c.bytesPerPixel);
        EXPECT_EQ(Bytes(node.GetPixelData(), node.GetPixelData() + node.GetDataSize()), c.node);
    }

    // Refusals leave the node as it was.
    CCFImageBufferNode node;
    // A node of one grey pixel with the value 5, which must outlast the three refusals below.
    node.SetDimensions(1, 1);
    node.AdoptPixels({5}, 1);
    ImagePixelFormat rgb = Flags(false, false, false);
    rgb.formatCode = 1;
    EXPECT_EQ(ThrownFailure([&] { CImageTrans::PixelsToCFImage(pixels, rgb, node); }),
              "0x80004005: pixels other than 32-bit");
    // A width of 3 needs 3 x 1 x 4 = 12 bytes and the block has 8.
    EXPECT_EQ(ThrownFailure([&] { CImageTrans::PixelsToCFImage(pixels, Flags(false, false, false, 3), node); }),
              "0x80004005: fewer pixel bytes than their shape");
    EXPECT_THROW(CImageTrans::PixelsToCFImage(pixels, Flags(false, false, false, 0), node), Zevro::CCanonicalException);
    EXPECT_EQ(node.GetPixelFormat(), 1);
    EXPECT_EQ(*node.GetPixelData(), 5);
}

TEST(ImageTrans, CompressionSettingsOfLosslessAndJpegOnly)
{
    CCFImageBufferNode node;
    ImageCompressionSettings settings;
    settings.type = 1;
    settings.quality = 75.0f;
    settings.size = 50.0f;
    settings.compressedBytes = 1234;
    CImageTrans::SetCFImageInfo(settings, node);
    EXPECT_EQ(node.GetCompressionType(), 1);
    EXPECT_EQ(node.GetCompressionA(), 75.0f);
    EXPECT_EQ(node.GetCompressionB(), 50.0f);

    ImageCompressionSettings described;
    // A stale value that must be gone afterwards: describing a node sets the whole structure, not
    // just the fields the node knows. The compressed size of 1234 given above does not come back
    // either, as the node does not carry it.
    described.reserved[2] = 9;
    CImageTrans::DescribeCFImage(node, described);
    ImageCompressionSettings expected;
    expected.type = 1;
    expected.quality = 75.0f;
    expected.size = 50.0f;
    expected.scaleFactor = 1;
    EXPECT_EQ(described, expected);

    // Palette and uncompressed settings cannot go into a node, nor come out.
    for (int32_t type : {2, -1}) {
        settings.type = type;
        EXPECT_THROW(CImageTrans::SetCFImageInfo(settings, node), Zevro::CCanonicalException) << type;
        // Still 1 from the first call, so the type is checked before it is stored.
        EXPECT_EQ(node.GetCompressionType(), 1);
    }
    // The node's own setter takes a palette type; the check sits in the conversion.
    node.SetCompressionType(2);
    EXPECT_THROW(CImageTrans::DescribeCFImage(node, described), Zevro::CCanonicalException);
}

}  // namespace
