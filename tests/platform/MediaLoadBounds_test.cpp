// Music streams and remote images against hostile servers over real HTTP: a
// fast one that never ends and a silent one. The presentation's media loads
// keep the threads and the bytes within their bounds, and a long stream still
// plays through.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "WaitUntil.h"
#include "media/buffers/ImageBuffer.h"
#include "media/buffers/ImageBufferLoader.h"
#include "media/buffers/ImageBufferTestSupport.h"
#include "media/stream/MediaLoads.h"
#include "media/stream/MediaStream.h"
#include "platform/CurlHttpTransport.h"
#include "platform/LoopbackHttpServer.h"
#include "platform/SilentServer.h"

namespace {

const char* const kStreamThreads = "CMediaStream";
const char* const kImageThreads = "CImageBufferLoa";

// Sends the head, then the filler after the start for as long as the client reads.
void SendWithoutEnd(CReplyChannel& reply, const std::string& start)
{
    if (!reply.SendHead(200, {}) || !reply.Send(start))
        return;
    const std::string filler(64 * 1024, '\x5A');
    while (reply.Send(filler)) {
    }
}

class MediaLoadBoundsTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        SetHttpTransport(CreateCurlHttpTransport({}));
        server.Route("/endless.mp3",
                     [](const CReceivedRequest&, CReplyChannel& reply) { SendWithoutEnd(reply, std::string()); });
        server.Route("/endless.png", [](const CReceivedRequest&, CReplyChannel& reply) {
            const std::vector<uint8_t> png = imagebuffertest::PngFile(100, 100);
            SendWithoutEnd(reply, std::string(png.begin(), png.begin() + 33));
        });
    }
    void TearDown() override { SetHttpTransport(nullptr); }
    CString URL(const std::string& target) { return CString::FromAnsi(server.URL(target).c_str()); }

    // Connections that never end, each served at once.
    CLoopbackHttpServer server{true};
    std::shared_ptr<CMediaLoads> loads = CMediaLoads::Make();
    // Music windows of a million bytes, to move less through the sanitizers,
    // and no cache files: the windows are what is bounded here.
    static constexpr int32_t kWindow = 1000 * 1000;
    std::shared_ptr<CMediaLoads> streamLoads =
        CMediaLoads::Make(CMediaLoads::kHeldBytes, CMediaLoads::kStreamThreads, CMediaLoads::kImageThreads, kWindow,
                          CMediaLoads::kVideoThreads, CMediaLoads::kVideoLoadThreads, 0);
};

// Eight streams from a server that sends as fast as it can and never ends
// hold one window each, on no more than the stream threads; one read on
// plays five windows' worth through its own.
TEST_F(MediaLoadBoundsTest, StreamsFromAFastEndlessServerHoldTheirWindowsAndPlayOn)
{
    constexpr int kStreams = 8;
    std::vector<std::unique_ptr<CMediaStream>> streams;
    for (int i = 0; i < kStreams; ++i) {
        streams.push_back(std::make_unique<CMediaStream>());
        streams.back()->SetMediaLoads(streamLoads);
        streams.back()->Open(URL("/endless.mp3"));
    }
    int mostThreads = 0;
    ASSERT_TRUE(WaitUntil([&] {
        mostThreads = std::max(mostThreads, ThreadsNamed(kStreamThreads));
        return std::all_of(streams.begin(), streams.end(), [](const auto& s) { return s->IsHeldBack(); });
    })) << "every stream's window full";
    EXPECT_LE(mostThreads, static_cast<int>(CMediaLoads::kStreamThreads));
    const std::shared_ptr<CMediaMemory>& memory = streamLoads->GetMemory();
    RecordProperty("most_stream_threads", mostThreads);
    RecordProperty("held_bytes", std::to_string(memory->GetHeld()));
    EXPECT_EQ(memory->GetHeld(), int64_t{kStreams} * kWindow);

    std::vector<uint8_t> buffer(CMediaStream::kMaxRead);
    int64_t played = 0;
    while (played < 5 * kWindow) {
        const int32_t read = streams[0]->Read(buffer.data(), CMediaStream::kMaxRead);
        ASSERT_GT(read, 0) << "after " << played << " bytes";
        played += read;
        ASSERT_LE(streams[0]->GetHeldBytes(), kWindow);
    }
    EXPECT_FALSE(streams[0]->HasError());
    EXPECT_LE(memory->GetHeld(), int64_t{kStreams} * kWindow);
    streams.clear();
    EXPECT_EQ(memory->GetHeld(), 0);
}

// Remote images that never end stop at the image cap, each failing on its
// own, on no more than the image threads and within the media memory.
TEST_F(MediaLoadBoundsTest, ImagesFromAFastEndlessServerStopAtTheirCap)
{
    constexpr int kImages = 8;
    std::vector<std::unique_ptr<CImageBuffer>> buffers;
    for (int i = 0; i < kImages; ++i) {
        buffers.push_back(std::make_unique<CImageBuffer>());
        buffers.back()->LoadRemoteSource(URL("/endless.png"), loads);
    }
    int mostThreads = 0;
    int64_t mostHeld = 0;
    ASSERT_TRUE(WaitUntil([&] {
        mostThreads = std::max(mostThreads, ThreadsNamed(kImageThreads));
        mostHeld = std::max(mostHeld, loads->GetMemory()->GetHeld());
        return std::none_of(buffers.begin(), buffers.end(), [](const auto& b) { return b->IsRemoteLoading(); });
    })) << "every image load ended";
    EXPECT_LE(mostThreads, static_cast<int>(CMediaLoads::kImageThreads));
    EXPECT_LE(mostHeld, CMediaLoads::kHeldBytes);
    RecordProperty("most_image_threads", mostThreads);
    RecordProperty("most_held_bytes", std::to_string(mostHeld));
    for (const auto& buffer : buffers)
        EXPECT_FALSE(buffer->GetCompressedRecord()->HasBytes());
    EXPECT_EQ(loads->GetMemory()->GetHeld(), 0);
}

// A server that never answers holds no more threads than its share of the
// pools, however many streams and images wait for it, and letting them go
// ends every one at once; the threads go soon after.
TEST_F(MediaLoadBoundsTest, ASilentServerHoldsOnlyThePoolsThreads)
{
    CSilentServer silent;
    std::vector<std::unique_ptr<CMediaStream>> streams;
    for (int i = 0; i < 300; ++i) {
        streams.push_back(std::make_unique<CMediaStream>());
        streams.back()->SetMediaLoads(loads);
        streams.back()->Open(silent.URL("/music" + std::to_string(i) + ".mp3"));
    }
    std::vector<std::unique_ptr<CImageBuffer>> buffers;
    for (int i = 0; i < 2000; ++i) {
        buffers.push_back(std::make_unique<CImageBuffer>());
        buffers.back()->LoadRemoteSource(silent.URL("/image" + std::to_string(i) + ".png"), loads);
    }
    const size_t share = CMediaLoads::kLoadsPerServer;
    ASSERT_TRUE(WaitUntil([&] {
        return loads->GetStreamPool().GetThreadCount() == share && loads->GetImagePool().GetThreadCount() == share;
    })) << "the server's share of the pools' threads made";
    EXPECT_EQ(ThreadsNamed(kStreamThreads), static_cast<int>(share));
    EXPECT_EQ(ThreadsNamed(kImageThreads), static_cast<int>(share));
    streams.clear();
    buffers.clear();
    EXPECT_EQ(loads->GetMemory()->GetHeld(), 0);
    EXPECT_TRUE(WaitUntil([&] { return ThreadsNamed(kStreamThreads) + ThreadsNamed(kImageThreads) == 0; }))
        << "the pools' threads gone once idle";
}

}  // namespace
