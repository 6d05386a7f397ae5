/*
 * Loads pictures from file addresses in a scratch directory and checks what arrives in the image
 * buffer. Most whole loads go through LoadRemoteSource and WaitForRemoteLoad, with the outcome
 * reported to a sink as an event id. Tests that need the exact error call Download on a loader
 * directly, so that the exception reaches them. A good file becomes a block of 64 header bytes
 * followed by the file itself; a refused one leaves the buffer without bytes.
 */
#include "media/buffers/ImageBufferLoader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "foundation/ScratchDirectory.h"
#include "foundation/ThrownCode.h"
#include "media/buffers/ImageBuffer.h"
#include "media/buffers/ImageBufferTestSupport.h"

namespace {

using namespace imagebuffertest;

// Keeps the event ids in the order they arrive. The vector has no lock, so the tests read it only
// after WaitForRemoteLoad has returned.
class CResultSink : public IImageSink {
public:
    void OnRemoteLoadResult(int32_t eventId) override { results.push_back(eventId); }
    std::vector<int32_t> results;
};

class ImageBufferLoaderTest : public ::testing::Test {
protected:
    // The stream is a temporary that ends with its statement, so the file is flushed and closed
    // before its address is handed out.
    CString FileURL(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(m_Scratch.Of(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return CString::FromAnsi(("file://" + m_Scratch.Of(name)).c_str());
    }
    // A FIFO without a writer: a blocking open of it would wait for ever.
    CString FifoURL(const std::string& name)
    {
        EXPECT_EQ(::mkfifo(m_Scratch.Of(name).c_str(), 0600), 0);
        return CString::FromAnsi(("file://" + m_Scratch.Of(name)).c_str());
    }
    CScratchDirectory m_Scratch;
};

TEST_F(ImageBufferLoaderTest, TheFileTypeComesFromTheExtensionOrTheContentType)
{
    // Type 0 marks a pair that must throw. Extensions match in any case, content types only in
    // lower case: .JPG is taken, IMAGE/PNG is not. An unknown extension alone does not fail, as
    // the content type can still decide.
    const struct {
        const char16_t* extension;
        const char16_t* contentType;
        int32_t type;
    } cases[] = {
        {u".JPG", u"", kImageCodecJpegFile},
        {u".jpeg", u"", kImageCodecJpegFile},
        {u".Jif", u"", kImageCodecJpegFile},
        {u".png", u"", kImageCodecPngFile},
        {u".x", u"image/png", kImageCodecPngFile},
        {u".x", u"image/jpeg", kImageCodecJpegFile},
        {u".x", u"IMAGE/PNG", 0},
        {u".gif", u"image/gif", 0},
    };
    for (const auto& c : cases) {
        const CString extension(c.extension), type(c.contentType);
        if (c.type == 0)
            EXPECT_EQ(ThrownCode([&] { CImageBufferLoader::FileTypeFor(extension, type); }), kErrorImageFileType);
        else
            EXPECT_EQ(CImageBufferLoader::FileTypeFor(extension, type), c.type);
    }
}

TEST_F(ImageBufferLoaderTest, ADownloadIsWrappedWithTheFilesDigestAndInstalled)
{
    const std::vector<uint8_t> file = JpegFile(24, 16);
    CImageBuffer buffer;
    CResultSink sink;
    buffer.AddSink(&sink);
    buffer.LoadRemoteSource(FileURL("picture.jpg", file));
    buffer.WaitForRemoteLoad();
    EXPECT_EQ(sink.results, std::vector<int32_t>{kEventIdBuffered});
    EXPECT_TRUE(buffer.IsRemoteLoaded());
    EXPECT_FALSE(buffer.IsRemoteLoading());
    const std::vector<uint8_t>& block = buffer.GetCompressedRecord()->GetBytes();
    const std::vector<uint8_t> expected = FileBlock(file, kImageCodecJpegFile);
    ASSERT_EQ(block.size(), expected.size());
    // FileBlock leaves header bytes 16 to 63 zero, so the comparison skips them and goes on at 64,
    // where the file begins.
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + 16, expected.begin()));  // size word, tag, version, type
    EXPECT_TRUE(std::equal(block.begin() + 64, block.end(), expected.begin() + 64));
    CGUID digest;
    // The content id is the MD5 of the file alone, without the 64 header bytes, so it does not
    // depend on how the block is made.
    ComputeMD5ContentID(file.data(), static_cast<uint32_t>(file.size()), digest);
    EXPECT_EQ(*buffer.GetCompressedRecord()->GetContentID(), digest);
    std::vector<uint8_t> pixels;
    ImagePixelFormat format;
    buffer.GetRawBuffer(pixels, format);
    // The picture is 24 wide; display pixels go up to the next power of two, 32.
    EXPECT_EQ(format.width, 32);

    // The same address again (in any case) starts nothing.
    CString upper = buffer.GetRemoteSource();
    upper.MakeUpper();
    // If this did start a load, the sink would get a second result, so the count of one below
    // shows that the address was recognised.
    buffer.LoadRemoteSource(upper);
    EXPECT_FALSE(buffer.IsRemoteLoading());
    buffer.WaitForRemoteLoad();
    EXPECT_EQ(sink.results.size(), 1u);
}

TEST_F(ImageBufferLoaderTest, FailuresInstallNothingAndReportAMediaError)
{
    // Real PNG bytes stand behind the names picture.gif and nodot, so those two are refused for
    // their names and not for their content.
    const std::vector<uint8_t> png = PngFile(8, 8);
    const struct {
        const char* what;
        CString url;
    } cases[] = {
        {"a GIF", FileURL("picture.gif", png)},
        {"no file", CString::FromAnsi(("file://" + m_Scratch.Of("missing.png")).c_str())},
        {"a FIFO", FifoURL("fifo.png")},
        {"a terminal", CString(u"file:///dev/ptmx")},
        {"no dot", FileURL("nodot", png)},
        {"another scheme", CString(u"mailto:someone")},
    };
    for (const auto& c : cases) {
        CImageBuffer buffer;
        CResultSink sink;
        buffer.AddSink(&sink);
        buffer.LoadRemoteSource(c.url);
        buffer.WaitForRemoteLoad();
        EXPECT_EQ(sink.results, std::vector<int32_t>{kEventIdMediaError}) << c.what;
        EXPECT_FALSE(buffer.GetCompressedRecord()->HasBytes()) << c.what;
        // Loaded means that the load has ended, not that it gave a picture; the missing bytes and
        // the event id tell of the failure.
        EXPECT_TRUE(buffer.IsRemoteLoaded()) << c.what;
    }
}

TEST_F(ImageBufferLoaderTest, AFileAboveTheCapStops)
{
    CImageBuffer buffer;
    const std::vector<uint8_t> png = PngFile(64, 64);
    // The cap is inclusive and counts the file without the block header: one byte less than the
    // file's size throws, exactly its size passes and gives a block 64 bytes longer.
    CImageBufferLoader loader(buffer, FileURL("big.png", png), static_cast<int64_t>(png.size()) - 1);
    std::vector<uint8_t> block;
    CGUID id;
    EXPECT_EQ(ThrownCode([&] { loader.Download(block, id); }), kErrorGeneric);
    CImageBufferLoader fits(buffer, FileURL("big.png", png), static_cast<int64_t>(png.size()));
    fits.Download(block, id);
    EXPECT_EQ(block.size(), png.size() + 64);
}

// A PNG's first bytes declaring a size, then filler.
std::vector<uint8_t> PngDeclaring(uint32_t width, uint32_t height, size_t filler)
{
    std::vector<uint8_t> file = PngFile(4, 4);
    file.resize(33);  // signature and header chunk
    // PNG stores its numbers high byte first, the width at 16 and the height at 20, after the
    // 8-byte signature and the chunk's length and type. A width of 4097 becomes 00 00 10 01. The
    // chunk's checksum stays that of the 4 x 4 picture, so Download has to accept these files
    // without verifying it.
    for (int i = 0; i < 4; ++i) {
        file[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
        file[20 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
    }
    file.insert(file.end(), filler, 0);
    return file;
}

// What a file's first bytes declare is judged before the rest is kept: too
// many pixels, no size at all, or bytes of another kind.
TEST_F(ImageBufferLoaderTest, AFileIsJudgedByTheImageItsFirstBytesDeclare)
{
    const std::vector<uint8_t> jpeg = JpegFile(8, 8);
    const std::vector<uint8_t> png = PngFile(8, 8);
    // The cap is on pixels, not on sides: 4096 x 4096 is 16777216 and passes, 1 x 16777217 is one
    // more and fails, 70000 x 1 passes. The cut file ends at byte 20, after the width and before
    // the height. An empty failure text means that nothing was thrown.
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        std::string failure;
    } cases[] = {
        {"4097 x 4096", PngDeclaring(4097, 4096, 100000), "0x80004005: remote image larger than the image cap"},
        {"4096 x 4096", PngDeclaring(4096, 4096, 1000), ""},
        {"70000 x 1", PngDeclaring(70000, 1, 10), ""},
        {"1 x 16777217", PngDeclaring(1, 16777217, 10), "0x80004005: remote image larger than the image cap"},
        {"cut before its size", std::vector<uint8_t>(png.begin(), png.begin() + 20),
         "0x80043C2C: remote image without its size"},
        {"a JPEG named .png", jpeg, "0x80043C2C: remote image not a file of its kind"},
    };
    for (const auto& c : cases) {
        CImageBuffer buffer;
        CImageBufferLoader loader(buffer, FileURL("judged.png", c.file));
        std::vector<uint8_t> block;
        CGUID id;
        EXPECT_EQ(ThrownFailure([&] { loader.Download(block, id); }), c.failure) << c.what;
    }
}

// The download takes its bytes from the presentation's media memory, and the
// installed file keeps them until the image lets it go; no room fails the
// load and keeps nothing.
TEST_F(ImageBufferLoaderTest, TheFileHoldsItsBytesInThePresentationsMediaMemory)
{
    const std::vector<uint8_t> file = PngFile(64, 64);
    const CString url = FileURL("held.png", file);
    auto loads = CMediaLoads::Make();
    {
        CImageBuffer buffer;
        buffer.LoadRemoteSource(url, loads);
        buffer.WaitForRemoteLoad();
        ASSERT_TRUE(buffer.GetCompressedRecord()->HasBytes());
        // At least the file's size, as the block holds a header besides the file.
        EXPECT_GE(loads->GetMemory()->GetHeld(), static_cast<int64_t>(file.size()));
    }
    EXPECT_EQ(loads->GetMemory()->GetHeld(), 0);

    // Half the file's size is allowed, so the load must run out of room and give back what it had
    // already taken.
    auto small = CMediaLoads::Make(static_cast<int64_t>(file.size()) / 2);
    CImageBuffer buffer;
    CResultSink sink;
    buffer.AddSink(&sink);
    buffer.LoadRemoteSource(url, small);
    buffer.WaitForRemoteLoad();
    EXPECT_EQ(sink.results, std::vector<int32_t>{kEventIdMediaError});
    EXPECT_FALSE(buffer.GetCompressedRecord()->HasBytes());
    EXPECT_EQ(small->GetMemory()->GetHeld(), 0);
}

}  // namespace
