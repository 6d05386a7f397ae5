/*
 * Checks the image buffer from pixels to texture: taking pixels in, encoding them, decoding them
 * for display, and the settings, sharing and locks around that. Pure pixels are the picture as
 * given, the compressed record is its encoded block, and raw pixels are what GetRawBuffer hands
 * out for display. Most tests put in a picture made by Ramp or a block made by FileBlock and read
 * one of the other forms back. Many clear the dirty flag first, because a new buffer is already
 * dirty.
 */
#include "media/buffers/ImageBuffer.h"

#include <gtest/gtest.h>

#include <vector>

#include <thread>

#include "foundation/ThrownCode.h"
#include "foundation/bytes/DataStream.h"
#include "foundation/bytes/MemoryIOStream.h"
#include "media/buffers/BufferTestSupport.h"
#include "media/buffers/ImageBufferTestSupport.h"
#include "zmfile/image/ImageCompressor.h"
#include "zmfile/image/ImageErrors.h"

namespace {

// Takes the pitch apart from the width, unlike Rgba, so that a test can ask for a row that is too
// short.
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
    EXPECT_TRUE(buffer.IsDirty());
    // Cleared so that the write below is what sets the flag again.
    buffer.SetDirty(false);
    const std::vector<uint8_t> pixels(2 * 3 * 4, 9);
    buffer.WriteRawPixels(Shape(2, 3, 8), pixels.data());
    EXPECT_TRUE(buffer.IsDirty());
    EXPECT_EQ(buffer.GetWidth(), 2);
    EXPECT_EQ(buffer.GetHeight(), 3);

    // Each format breaks one rule. A width of 2 needs a pitch of 8, so 7 is short. 70000 x 70000
    // has a fitting pitch of 280000 and fails for its size alone; its 4.9 billion pixels do not
    // fit in 32 bits, and only 24 bytes stand behind the pointer, so the check has to come before
    // any copying.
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

    // The copy has its own pixels and its own unique id: emptying the first buffer further down
    // leaves the copy's width at 2.
    CImageBuffer copy(buffer);
    std::vector<uint8_t> copied;
    ImagePixelFormat format;
    copy.GetRawBuffer(copied, format);
    EXPECT_EQ(copied, pixels);
    EXPECT_EQ(format, buffer.GetRawFormat());
    EXPECT_NE(*copy.GetUniqueID(), *buffer.GetUniqueID());

    // Null pixels are accepted here because the format is empty too; the pair clears the buffer.
    // With a 2 x 3 format they were refused above.
    buffer.WriteRawPixels(ImagePixelFormat{}, nullptr);
    EXPECT_EQ(buffer.GetWidth(), 0);
    EXPECT_EQ(copy.GetWidth(), 2);
}

using namespace imagebuffertest;

// Asks for the raw pixels only to have them built, since the format is known once that is done.
// The pixels are dropped.
ImagePixelFormat RawFormatOf(CImageBuffer& buffer)
{
    std::vector<uint8_t> pixels;
    ImagePixelFormat format;
    buffer.GetRawBuffer(pixels, format);
    return format;
}

TEST(ImageBufferTest, DisplayPixelsArePowersOfTwoFrom8To2048)
{
    // Sides go up to the next power of two, each for itself, and stay within 8 and 2048: 300 gives
    // 512, 100 gives 128, 5 gives 8, while 3000 and 4096 stop at 2048. The proportions of the
    // picture are not kept.
    const struct {
        int32_t width, height, displayWidth, displayHeight;
    } cases[] = {{300, 100, 512, 128}, {5, 3000, 8, 2048}, {256, 256, 256, 256}, {4096, 9, 2048, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        CImageBuffer buffer;
        const std::vector<uint8_t> pixels = Ramp(c.width, c.height);
        buffer.SetPixels(Rgba(c.width, c.height), pixels.data(), true);
        const ImagePixelFormat format = RawFormatOf(buffer);
        EXPECT_EQ(format.width, c.displayWidth);
        EXPECT_EQ(format.height, c.displayHeight);
        EXPECT_EQ(format.pitch, c.displayWidth * 4);
        EXPECT_TRUE(buffer.IsDirty());
    }
}

TEST(ImageBufferTest, ASquarePowerOfTwoKeepsItsDecodedPixelsUnresampled)
{
    CImageBuffer buffer;
    const std::vector<uint8_t> pixels = Ramp(256, 256);
    buffer.SetPixels(Rgba(256, 256), pixels.data(), true);
    // A new buffer compresses as JPEG, which would change the pixel values and make the exact
    // comparison below fail.
    buffer.SetCompressionSettings({kImageCompressionLossless, 75.0f, 100.0f, 0, 1, {}});
    std::vector<uint8_t> raw;
    ImagePixelFormat format;
    buffer.GetRawBuffer(raw, format);
    EXPECT_EQ(raw, pixels);  // lossless and not resampled: exactly the pure pixels
}

TEST(ImageBufferTest, AnEmptyBufferShowsTransparentBlackAndAGradientPlaceholderIsOpaque)
{
    CImageBuffer buffer;
    buffer.SetDirty(false);
    std::vector<uint8_t> raw;
    ImagePixelFormat format;
    buffer.GetRawBuffer(raw, format);
    EXPECT_EQ(format.width, 16);
    EXPECT_EQ(format.height, 16);
    EXPECT_EQ(format.pitch, 64);
    EXPECT_TRUE(format.alpha);
    // 16 x 16 pixels of four bytes, 1024 zeros: black with alpha 0.
    EXPECT_EQ(raw, std::vector<uint8_t>(1024, 0));
    // The flag was cleared before the read, so asking an empty buffer for its pixels is itself
    // what marks it.
    EXPECT_TRUE(buffer.IsDirty());

    buffer.MakePlaceholder(true);
    buffer.GetRawBuffer(raw, format);
    EXPECT_FALSE(format.alpha);
    // Second row, fourth pixel: (16 + 3) * 4 is byte 76.
    const uint8_t* row1col3 = &raw[(16 + 3) * 4];
    EXPECT_EQ(row1col3[0], 16);
    EXPECT_EQ(row1col3[1], 240);
    EXPECT_EQ(row1col3[2], 48);
    EXPECT_EQ(row1col3[3], 255);
}

TEST(ImageBufferTest, BadPixelFormatsAreRefusedAndKeepTheOldPixels)
{
    CImageBuffer buffer;
    const std::vector<uint8_t> pixels = Ramp(4, 4);
    buffer.SetPixels(Rgba(4, 4), pixels.data(), false);
    ImagePixelFormat reserved = Rgba(4, 4);
    reserved.extra[3] = 1;
    ImagePixelFormat format1 = Rgba(4, 4);
    format1.formatCode = kImageFormatRGB;
    // Each case changes one thing in a valid 4 x 4 format. A non-zero reserved word gives the
    // settings error, although it stands in a pixel format.
    const struct {
        const char* what;
        ImagePixelFormat format;
        uint32_t code;
    } cases[] = {
        {"width 0", Rgba(0, 4), kErrorImageBadFormat},
        {"format 1", format1, kErrorImageBadFormat},
        {"last reserved word", reserved, kErrorImageBadSettings},
    };
    // 64 bytes fill 4 x 4 pixels, and their value differs from the ramp, so a refused call that
    // had already copied them would show in the comparison at the end.
    const std::vector<uint8_t> other(64, 7);
    for (const auto& c : cases)
        EXPECT_EQ(ThrownCode([&] { buffer.SetPixels(c.format, other.data(), false); }), c.code) << c.what;
    std::vector<uint8_t> pure;
    ImagePixelFormat format;
    buffer.GetPureBuffer(pure, format);
    EXPECT_EQ(pure, pixels);
}

TEST(ImageBufferTest, TheFlagScanFindsGreyIntensityAndAlpha)
{
    // Two pixels a case. Luminance needs equal red, green and blue; luminanceIsAlpha also needs
    // alpha to equal them, in both pixels. Opaque white meets that with 255 throughout and still
    // has no alpha, while opaque grey fails it, 9 against 255. One alpha of 254 is enough to set
    // alpha.
    const struct {
        const char* what;
        std::vector<uint8_t> pixels;
        bool grey, intensity, alpha;
    } cases[] = {
        {"opaque grey", {9, 9, 9, 255, 40, 40, 40, 255}, true, false, false},
        {"white", {255, 255, 255, 255, 255, 255, 255, 255}, true, true, false},
        {"intensity", {9, 9, 9, 9, 40, 40, 40, 40}, true, true, true},
        {"one translucent colour pixel", {1, 2, 3, 255, 1, 2, 3, 254}, false, false, true},
    };
    for (const auto& c : cases) {
        CImageBuffer buffer;
        buffer.SetPixels(Rgba(2, 1), c.pixels.data(), true);
        std::vector<uint8_t> pure;
        ImagePixelFormat format;
        buffer.GetPureBuffer(pure, format);
        EXPECT_EQ(format.luminance, c.grey) << c.what;
        EXPECT_EQ(format.luminanceIsAlpha, c.intensity) << c.what;
        EXPECT_EQ(format.alpha, c.alpha) << c.what;
    }
}

TEST(ImageBufferTest, CompressionSettingsAreCheckedAndUnchangedOnesChangeNothing)
{
    CImageBuffer buffer;
    const std::vector<uint8_t> pixels = Ramp(64, 64);
    buffer.SetPixels(Rgba(64, 64), pixels.data(), true);
    const ImageCompressionSettings before = buffer.GetCompressionSettings();
    EXPECT_EQ(before.type, kImageCompressionJpeg);
    // Asking for the settings gives the size of the encoded block as well, so the picture has been
    // compressed by the time the call returns.
    EXPECT_GT(before.compressedBytes, 0);

    ImageCompressionSettings bad = before;
    bad.quality = 100.5f;
    EXPECT_EQ(ThrownCode([&] { buffer.SetCompressionSettings(bad); }), kErrorImageBadSettings);
    // Starts again from the good settings, so that the reserved word is the only thing wrong in
    // the second call.
    bad = before;
    bad.reserved[2] = 1;
    EXPECT_EQ(ThrownCode([&] { buffer.SetCompressionSettings(bad); }), kErrorImageBadSettings);

    ImageCompressionSettings same = before;
    // The byte count is a result and not a setting: differing in it alone is no change, and the 1
    // must not be stored.
    same.compressedBytes = 1;
    buffer.SetCompressionSettings(same);
    EXPECT_EQ(buffer.GetCompressionSettings(), before);
}

TEST(ImageBufferTest, EncodingHonoursTheSizePercentAndTheSideCap)
{
    // Half of 400 x 300 is 200 x 150. In the second case 3000 is cut to 2048 while the height
    // stays 10, so the cap works on each side alone; keeping the proportions would give about 7.
    const struct {
        int32_t width, height;
        float size;
    } cases[] = {{400, 300, 50.0f}, {3000, 10, 100.0f}};
    for (const auto& c : cases) {
        CImageBuffer buffer;
        const std::vector<uint8_t> pixels = Ramp(c.width, c.height);
        buffer.SetPixels(Rgba(c.width, c.height), pixels.data(), true);
        buffer.SetCompressionSettings({kImageCompressionJpeg, 75.0f, c.size, 0, 1, {}});
        ImageCompressionSettings settings;
        const std::vector<uint8_t> block = buffer.GetCompressedData(settings);
        // The next lines read 64 bytes from the block, so a shorter one has to stop the test here.
        ASSERT_GE(block.size(), 64u);
        ImagePixelFormat encoded;
        CMemoryStream memory;
        // ReadFormat gets the header and none of the image data, so the sizes checked below are
        // those the header records.
        memory.GetOutputStream()->Write(block.data(), 64);
        CDataInputStream in(memory.GetInputStream());
        ImageCompressor().ReadFormat(in, encoded);
        EXPECT_EQ(encoded.width, c.size == 50.0f ? 200 : 2048) << c.width;
        EXPECT_EQ(encoded.height, c.size == 50.0f ? 150 : 10) << c.width;
    }
}

TEST(ImageBufferTest, TheReportTextsGiveSizesAndCompression)
{
    CImageBuffer buffer;
    const std::vector<uint8_t> pixels = Ramp(640, 480);
    buffer.SetPixels(Rgba(640, 480), pixels.data(), false);
    // Called for its effect: the picture is encoded now, before the byte count is overwritten.
    // 20480 bytes divided by 1024 then read as 20.0k.
    buffer.GetCompressionSettings();
    // The info text reports the record's byte count: give it the example's.
    buffer.GetCompressedRecord()->Settings().compressedBytes = 20480;
    EXPECT_EQ(buffer.GetCompressionInfoText(), CString(u"20.0k 640x480 JPEG-75"));
    EXPECT_EQ(buffer.GetPureSizeText(), CString(u"640x480"));
    CString html;
    buffer.WriteReportHTML(html);
    EXPECT_EQ(html, CString(u"\r\n<div class='imagebuffer'>Original Size: 640x480<br>\r\nCompression Info: "
                            u"20.0k 640x480 JPEG-75<br>\r\n</div>"));
}

TEST(ImageBufferTest, SetCompressedDataKeepsTheFirstBlockAsBackup)
{
    CImageBuffer buffer;
    const std::vector<uint8_t> first = FileBlock(PngFile(20, 10), kImageCodecPngFile);
    const std::vector<uint8_t> second = FileBlock(JpegFile(40, 30), kImageCodecJpegFile);
    buffer.SetCompressedData(static_cast<int32_t>(first.size()), first.data(), nullptr);
    // The display width tells which block is in use: 20 goes up to 32 and 40 to 64.
    EXPECT_EQ(RawFormatOf(buffer).width, 32);
    buffer.SetCompressedData(static_cast<int32_t>(second.size()), second.data(), nullptr);
    EXPECT_EQ(RawFormatOf(buffer).width, 64);
    EXPECT_TRUE(buffer.HasCompressedBackup());
    // The second block replaced the current one but not the backup. Restoring must bring back the
    // first block's bytes and also have the display pixels built anew from them.
    EXPECT_TRUE(buffer.RestoreCompressedBackup());
    EXPECT_EQ(RawFormatOf(buffer).width, 32);
    EXPECT_EQ(buffer.GetCompressedRecord()->GetBytes(), first);
}

TEST(ImageBufferTest, ABlockThatFailsToDecodeRaisesAndLeavesTheBufferUnchanged)
{
    CImageBuffer buffer;
    std::vector<uint8_t> broken = FileBlock(PngFile(20, 10), kImageCodecPngFile);
    // Starts 16 bytes into the file, past the PNG signature and the first chunk's length and type.
    // The file can still be told to be a PNG, and the failure comes from decoding it.
    for (size_t i = 64 + 16; i < broken.size(); ++i)
        broken[i] ^= 0x5A;
    // Does not throw: the block is stored undecoded, and the damage shows only when pixels are
    // asked for.
    buffer.SetCompressedData(static_cast<int32_t>(broken.size()), broken.data(), nullptr);
    std::vector<uint8_t> raw;
    ImagePixelFormat format;
    EXPECT_EQ(ThrownCode([&] { buffer.GetRawBuffer(raw, format); }), kErrorPngCodec);
    EXPECT_TRUE(raw.empty());
    // The lock was released: another thread can still take it.
    std::thread other([&] {
        // Tried on a second thread because the answer on this one would prove nothing: a recursive
        // lock can be taken again by its holder, and a plain std::mutex must not be tried by it.
        EXPECT_TRUE(buffer.GetPixelLock().try_lock());
        buffer.GetPixelLock().unlock();
    });
    other.join();
    // A second request fails in the same way, so the first failure is not remembered as a
    // finished, empty picture.
    EXPECT_EQ(ThrownCode([&] { buffer.GetRawBuffer(raw, format); }), kErrorPngCodec);
}

TEST(ImageBufferTest, EqualContentSharesTheSourceAssetsRecord)
{
    // Declared before the buffers that get its address, so it is destroyed after them.
    CRecordingBufferHost host;
    const std::vector<uint8_t> block = FileBlock(PngFile(8, 8), kImageCodecPngFile);
    CGUID content;
    // Hashes the file without its 64 header bytes, as the loader does for a download.
    ComputeMD5ContentID(block.data() + 64, static_cast<uint32_t>(block.size() - 64), content);
    CImageBuffer source, copy;
    source.SetEventHost(&host);
    copy.SetEventHost(&host);
    source.SetCompressedData(static_cast<int32_t>(block.size()), block.data(), &content);
    host.AddSourceAsset(*source.GetUniqueID(), &source);
    // The order matters. The host records whoever asks first as the owner of the content, here
    // source. When copy asks, the host finds that owner among the source assets and hands out its
    // buffer. Had copy asked first, it would have become the owner itself.
    const CGUID sourceRecord = source.GetCompressedDataID();  // registers the content for its owner
    copy.SetCompressedData(static_cast<int32_t>(block.size()), block.data(), &content);
    EXPECT_EQ(copy.GetCompressedDataID(), sourceRecord);
    EXPECT_TRUE(copy.GetCompressedRecord().SharesWith(source.GetCompressedRecord()));
    CTextImageBuffer text;
    // A text image answers with its own unique id, and another buffer cannot share its data.
    EXPECT_EQ(text.GetCompressedDataID(), *text.GetUniqueID());
    EXPECT_EQ(ThrownCode([&] { copy.ShareCompressedData(text, content); }), kErrorGeneric);
}

TEST(ImageBufferTest, TextureSettingsMarkWhatTheyChange)
{
    CImageBuffer buffer;
    buffer.SetDirty(false);
    buffer.SetTextureParamsChanged(false);
    // 0 is already the bias, so setting it must not mark the texture parameters as changed.
    buffer.SetMipMapLODBias(0.0f);
    EXPECT_FALSE(buffer.GetTextureParamsChanged());
    buffer.SetMipMapMode(2);
    EXPECT_TRUE(buffer.IsDirty());  // leaving mode 0 rebuilds the texture
    EXPECT_TRUE(buffer.GetTextureParamsChanged());
    // Cleared again, so that going from mode 2 to 3 can be told from leaving mode 0: it must not
    // set the flag.
    buffer.SetDirty(false);
    buffer.SetMipMapMode(3);
    EXPECT_FALSE(buffer.IsDirty());
    buffer.SetAnisotropyDegree(4);
    EXPECT_EQ(buffer.GetAnisotropyDegree(), 4);
}

TEST(ImageBufferTest, AlphaFromLuminanceAndBumpMapsRewriteThePurePixels)
{
    CImageBuffer buffer;
    // Grey levels 100 and 200 in the first row, 0 and 50 in the second, all opaque. For grey
    // pixels the luminance is the level itself, so the new alphas should be 100 and 200, give or
    // take one for rounding.
    const std::vector<uint8_t> pixels = {100, 100, 100, 255, 200, 200, 200, 255, 0, 0, 0, 255, 50, 50, 50, 255};
    buffer.SetPixels(Rgba(2, 2), pixels.data(), true);
    buffer.MakeAlphaFromLuminance();
    std::vector<uint8_t> pure;
    ImagePixelFormat format;
    buffer.GetPureBuffer(pure, format);
    EXPECT_TRUE(format.alpha);
    EXPECT_NEAR(pure[3], 100, 1);
    EXPECT_NEAR(pure[7], 200, 1);
    buffer.MakeBumpMap();
    buffer.GetPureBuffer(pure, format);
    // The slopes are kept as signed bytes: 100 - 200 is stored as 156 and has to be cast back to
    // read as -100. Downwards it is 100 - 0.
    EXPECT_NEAR(static_cast<int8_t>(pure[0]), -100, 1);  // L(self) - L(right) at the left edge
    EXPECT_NEAR(static_cast<int8_t>(pure[1]), 100, 1);   // L(self) - L(next row) at the first row
    EXPECT_EQ(pure[8], 0);                               // the second half is zeroed
    // The buffer began with JPEG as its type, so making the bump map is what switched it to
    // lossless.
    EXPECT_EQ(buffer.GetCompressedRecord()->Settings().type, kImageCompressionLossless);
    CImageBuffer empty;
    EXPECT_EQ(ThrownCode([&] { empty.MakeBumpMap(); }), kErrorImageBadFormat);
}

TEST(ImageBufferTest, AssigningTwoBuffersToEachOtherOnTwoThreadsEnds)
{
    CImageBuffer a, b;
    const std::vector<uint8_t> pixels = Ramp(32, 32);
    a.SetPixels(Rgba(32, 32), pixels.data(), true);
    // Each thread needs the locks of both buffers, in opposite roles. If Assign locked its own
    // buffer first and the other one second, the two could wait for each other, and the test would
    // hang at a join instead of failing.
    std::thread one([&] {
        for (int i = 0; i < 200; ++i)
            a.Assign(b);
    });
    std::thread two([&] {
        for (int i = 0; i < 200; ++i)
            b.Assign(a);
    });
    one.join();
    two.join();
    // Both sides are the same buffer here, so Assign must not wait for a lock it already holds.
    a.Assign(a);
    // b starts empty, so the common width may be 32 or 0 depending on which thread came first.
    // Only equality is certain, because the last assignment leaves both the same.
    EXPECT_EQ(a.GetPureWidth(), b.GetPureWidth());
}

}  // namespace
