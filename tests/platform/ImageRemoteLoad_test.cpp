// Remote images over real HTTP: the image buffer's loader against the
// loopback server, through the curl transport.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <future>

#include "WaitUntil.h"
#include "media/buffers/ImageBuffer.h"
#include "media/buffers/ImageBufferLoader.h"
#include "media/buffers/ImageBufferTestSupport.h"
#include "platform/CurlHttpTransport.h"
#include "platform/LoopbackHttpServer.h"
#include "platform/SlowLookup.h"

namespace {

using namespace imagebuffertest;
using namespace std::chrono_literals;

// Keeps the events in order of arrival, so a test can check that the right one came and that it
// came exactly once.
class CResultSink : public IImageSink {
public:
    void OnRemoteLoadResult(int32_t eventId) override { results.push_back(eventId); }
    std::vector<int32_t> results;
};

// Built from the iterator range, so zero bytes inside an image survive on the way into the
// server's string body.
std::string Text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class ImageRemoteLoadTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Keeps a proxy named in the environment from taking the requests meant for the loopback
        // server.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        SetHttpTransport(CreateCurlHttpTransport({}));
    }
    // Runs before the fixture's members are destroyed, so the transport is uninstalled while the
    // server is still up.
    void TearDown() override { SetHttpTransport(nullptr); }
    CString URL(const std::string& target) { return CString::FromAnsi(server.URL(target).c_str()); }

    CLoopbackHttpServer server;
};

TEST_F(ImageRemoteLoadTest, TheTypeComesFromTheExtensionOrTheContentType)
{
    // The first answer has only its upper-case extension to go by and the second only its content
    // type. The third holds PNG bytes under a GIF name and type, and must fail.
    server.Answer("/photo.JPG", 200, Text(JpegFile(24, 16)));
    server.Answer("/picture", 200, Text(PngFile(20, 10)), {"Content-Type: image/png"});
    server.Answer("/anim.gif", 200, Text(PngFile(20, 10)), {"Content-Type: image/gif"});
    const struct {
        const char* target;
        int32_t result;
        int32_t codec;
        // Width of the raw buffer, not of the picture: the sources are 24 and 20 pixels wide, and
        // both are expected as 32.
        int32_t displayWidth;
    } cases[] = {
        {"/photo.JPG", kEventIdBuffered, kImageCodecJpegFile, 32},
        {"/picture", kEventIdBuffered, kImageCodecPngFile, 32},
        {"/anim.gif", kEventIdMediaError, 0, 0},
        {"/missing.png", kEventIdMediaError, 0, 0},
    };
    for (const auto& c : cases) {
        CImageBuffer buffer;
        CResultSink sink;
        buffer.AddSink(&sink);
        buffer.LoadRemoteSource(URL(c.target));
        buffer.WaitForRemoteLoad();
        EXPECT_EQ(sink.results, std::vector<int32_t>{c.result}) << c.target;
        const std::vector<uint8_t>& block = buffer.GetCompressedRecord()->GetBytes();
        // Codec 0 marks the rows that fail: they must leave no compressed bytes, and there is
        // nothing to decode.
        if (c.codec == 0) {
            EXPECT_TRUE(block.empty()) << c.target;
            continue;
        }
        // Asserted rather than expected, because the next check reads byte 12 of the block.
        ASSERT_GE(block.size(), 64u) << c.target;
        EXPECT_EQ(block[12], c.codec) << c.target;
        std::vector<uint8_t> pixels;
        ImagePixelFormat format;
        buffer.GetRawBuffer(pixels, format);
        EXPECT_EQ(format.width, c.displayWidth) << c.target;
    }
}

TEST_F(ImageRemoteLoadTest, ANewAddressWhileLoadingStartsNothingAndDestroyingTheBufferAbortsTheDownload)
{
    std::atomic<bool> handlerEnded{false};
    server.Route("/slow.png", [&](const CReceivedRequest&, CReplyChannel& reply) {
        // Promises 100000 bytes but sends four, so the download stays unfinished for as long as
        // the gate is shut.
        reply.SendHead(200, {"Content-Length: 100000"});
        reply.Send("\x89PNG");
        server.WaitForGate(30s);
        handlerEnded = true;
    });
    server.Answer("/other.png", 200, Text(PngFile(4, 4)));
    auto buffer = std::make_unique<CImageBuffer>();
    buffer->LoadRemoteSource(URL("/slow.png"));
    EXPECT_TRUE(buffer->IsRemoteLoading());
    buffer->LoadRemoteSource(URL("/other.png"));
    EXPECT_EQ(buffer->GetRemoteSource(), URL("/slow.png"));
    // The loader holds the buffer: destroying it must end the download, not
    // wait for the server.
    buffer.reset();
    // Still false here means that the reset returned while the handler was waiting at the gate.
    EXPECT_FALSE(handlerEnded);  // the server still holds the answer back
    server.OpenGate();
    for (const CReceivedRequest& request : server.Requests())
        EXPECT_NE(request.target, "/other.png");
}

// A picture whose server's name takes minutes to look up: destroying the
// buffer ends its load at once, without waiting for the lookup.
TEST_F(ImageRemoteLoadTest, DestroyingTheBufferDuringASlowLookupEndsAtOnce)
{
    // With every host exempt from proxies, curl has to look the name up itself instead of handing
    // it to a proxy.
    setenv("no_proxy", "*", 1);
    CSlowLookups lookups;
    auto buffer = std::make_unique<CImageBuffer>();
    buffer->LoadRemoteSource(CString::FromAnsi((std::string("http://") + CSlowLookups::kHost + "/p.png").c_str()));
    // Without this wait the buffer could be destroyed before the lookup starts, and the test would
    // pass without showing anything.
    ASSERT_TRUE(WaitUntil([&] { return lookups.Started() > 0; })) << "the lookup never began";
    // The reset runs on another thread so that the test can time it out instead of hanging in it.
    std::future<void> ended = std::async(std::launch::async, [&] { buffer.reset(); });
    ASSERT_EQ(ended.wait_for(kTestPatience), std::future_status::ready) << "the end waited for the lookup";
}

}  // namespace
