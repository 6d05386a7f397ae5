// A web video whose bytes come slower than it plays: once what was read
// ahead runs dry, the clock, the picture and the sound stop together, and
// they go on together once enough is read ahead, or the body has ended.
// The source is a transport whose body the test lets through piece by
// piece; time and the sound device are the test's own.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "WaitUntil.h"
#include "foundation/net/HttpTransport.h"
#include "foundation/threads/TimeSource.h"
#include "media/sound/ManualSoundOutput.h"
#include "media/sound/SoundLibrary.h"
#include "media/stream/MediaLoads.h"
#include "media/video/DirectShowFilter.h"
#include "media/video/VideoTestSupport.h"
#include "platform/CurlHttpTransport.h"
#include "platform/LoopbackHttpServer.h"
#include "platform/VideoTestMedia.h"
#include "platform/ffmpeg/FfmpegVideoBackend.h"
#include "platform/ffmpeg/FfmpegVideoGraph.h"

namespace {

// A body let through up to a limit the test moves; reads past it wait until
// the limit moves, the body is ended there, or the transfer is aborted.
class CTap {
public:
    explicit CTap(std::string bytes) : m_Bytes(std::move(bytes)) {}
    const std::string& Bytes() const { return m_Bytes; }
    void LetThrough(size_t limit, bool ends)
    {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Limit = std::min(limit, m_Bytes.size());
            m_Ends = ends;
        }
        m_Changed.notify_all();
    }
    int32_t Read(size_t& at, void* buffer, int32_t count, const bool& aborted)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Changed.wait(lock, [&] { return aborted || at < m_Limit || m_Ends; });
        if (aborted)
            return -1;
        const size_t n = std::min(static_cast<size_t>(count), m_Limit - std::min(at, m_Limit));
        std::memcpy(buffer, m_Bytes.data() + at, n);
        at += n;
        return static_cast<int32_t>(n);
    }
    void Abort(bool& aborted)
    {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            aborted = true;
        }
        m_Changed.notify_all();
    }

private:
    const std::string m_Bytes;
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    size_t m_Limit = 0;
    bool m_Ends = false;
};

class CTapTransport : public IHttpTransport {
public:
    explicit CTapTransport(CTap& tap) : m_Tap(tap) {}
    std::unique_ptr<IHttpExchange> CreateExchange(const CHttpRequest&) override
    {
        return std::make_unique<CExchange>(m_Tap);
    }

private:
    // The whole body from its first byte, as a server without ranges sends it.
    class CExchange : public IHttpExchange {
    public:
        explicit CExchange(CTap& tap) : m_Tap(tap) {}
        bool Start() override { return true; }
        int32_t GetStatus() const override { return 200; }
        std::string GetContentType() const override { return "video/mp4"; }
        int32_t Read(void* buffer, int32_t count) override { return m_Tap.Read(m_At, buffer, count, m_Aborted); }
        void Abort() override { m_Tap.Abort(m_Aborted); }
        std::string GetFailureText() const override { return std::string(); }
        std::string GetRedirectedURL() const override { return std::string(); }
        std::string GetHeader(const std::string& name) const override
        {
            return name == "Content-Length" ? std::to_string(m_Tap.Bytes().size()) : std::string();
        }

    private:
        CTap& m_Tap;
        size_t m_At = 0;
        bool m_Aborted = false;
    };
    CTap& m_Tap;
};

constexpr int32_t kRate = 44100;
constexpr int32_t kStepMs = 20;

class FfmpegVideoBuffering : public testing::Test {
protected:
    FfmpegVideoBuffering()
        : tap(CVideoTestMedia::Get().Read(
              CVideoTestMedia::Get().Make("tone-first.mp4", CVideoTestMedia::kPictureAndTone,
                                          "-c:v libx264 -pix_fmt yuv420p -c:a aac -movflags faststart")))
    {
        output->SetKeepSamples(true);
        library.Init(kRate, 8, 0, output);
        SetHttpTransport(std::make_shared<CTapTransport>(tap));
        options.timeSource = &time;
        options.soundLibrary = &library;
        backend = CreateFfmpegVideoBackend(options);
        renderer.SetSubtype(MediaSubtypeRGB32());
        graph = backend->CreateGraph();
        streaming = dynamic_cast<CFfmpegVideoGraph*>(graph.get());
    }
    ~FfmpegVideoBuffering() override
    {
        graph.reset();
        SetHttpTransport(nullptr);
        library.Close();
    }

    // The index and about the first half of the clip's media.
    size_t FirstHalf() const
    {
        const size_t media = tap.Bytes().find("mdat");
        return media + (tap.Bytes().size() - media) / 2;
    }
    int64_t Position()
    {
        int64_t position = -1;
        graph->GetCurrentPosition(&position);
        return position;
    }
    // Time and the device go on together by a step.
    void Step()
    {
        time.AdvanceMilliseconds(kStepMs);
        output->Pump(kRate * kStepMs / 1000);
    }
    // The loudest sample and the longest silent run (in frames) of what the
    // device played since the last call.
    std::pair<int32_t, int32_t> Heard()
    {
        const std::vector<int16_t> samples = output->GetSamples();
        output->ClearSamples();
        int32_t loudest = 0;
        int32_t longest = 0;
        int32_t run = 0;
        for (size_t i = 0; i + 1 < samples.size(); i += 2) {
            loudest = std::max(loudest, std::abs(int32_t{samples[i]}));
            run = std::abs(int32_t{samples[i]}) < 200 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return {loudest, longest};
    }

    CTap tap;
    CManualTimeSource time;
    std::shared_ptr<CManualSoundOutput> output = std::make_shared<CManualSoundOutput>();
    CSoundLibrary library;
    CFfmpegVideoOptions options;
    std::shared_ptr<IVideoGraphFactory> backend;
    CRecordingFrameSink sink;
    DirectShowFilter renderer{&sink};
    std::unique_ptr<IVideoGraph> graph;
    CFfmpegVideoGraph* streaming = nullptr;
};

TEST_F(FfmpegVideoBuffering, PictureAndSoundStopTogetherWhileDryAndGoOnTogether)
{
    struct Case {
        const char* name;
        bool bodyEnds;  // the server ends the body where it stalled, else sends the rest
    };
    for (const Case c : {Case{"the rest comes", false}, Case{"the body ends", true}}) {
        SCOPED_TRACE(c.name);
        tap.LetThrough(FirstHalf(), false);
        ASSERT_EQ(graph->AddRenderer(&renderer, u"TEXTURERENDERER"), kVideoOk);
        ASSERT_EQ(graph->RenderFile(u"http://tap.test/clip.mp4"), kVideoOk);
        renderer.SetActive(true);
        graph->Run();
        int32_t state = -1;
        ASSERT_EQ(graph->GetState(60000, &state), kVideoOk);

        // Plays until what came runs dry, well before the clip's end.
        ASSERT_TRUE(WaitUntil([&] {
            Step();
            return streaming->IsBuffering();
        }));
        EXPECT_EQ(streaming->GetStalls(), 1);
        const int64_t stalledAt = Position();
        EXPECT_GT(stalledAt, 2000000);
        EXPECT_LT(stalledAt, 18000000);
        EXPECT_GT(Heard().first, 2000) << "the sound played up to the stall";

        // A second later: no frame, no sound, the clock where it stopped;
        // a pause and a run meanwhile change nothing.
        const int32_t frames = sink.GetFrames();
        for (int i = 0; i < 1000 / kStepMs; ++i) {
            Step();
            if (i == 10) {
                graph->Pause();
                graph->Run();
            }
        }
        EXPECT_TRUE(streaming->IsBuffering());
        EXPECT_EQ(Position(), stalledAt);
        EXPECT_EQ(sink.GetFrames(), frames);
        EXPECT_EQ(Heard().first, 0) << "the sound waits with the picture";

        // Once enough is there both go on from where they stopped, together:
        // the clock waits for the mix to take the sound, and goes on from
        // that sound's position, which the mix had reached at the stop.
        tap.LetThrough(c.bodyEnds ? FirstHalf() : tap.Bytes().size(), true);
        EXPECT_TRUE(WaitUntil([&] { return !streaming->IsBuffering(); }));
        EXPECT_EQ(Position(), stalledAt) << "the clock waits for the sound";
        ASSERT_TRUE(WaitUntil([&] {
            output->Pump(10);
            return Heard().first > 2000;
        })) << "the sound to go on";
        int64_t resumedAt = -1;
        EXPECT_TRUE(WaitUntil([&] { return (resumedAt = Position()) != stalledAt; })) << "the clock to go on";
        EXPECT_LT(resumedAt - stalledAt, 2000000) << "the sound at the stop is where the clock stopped";
        if (!c.bodyEnds) {
            // Within the sound primed at the resume, however slow this machine is.
            for (int i = 0; i < 240 / kStepMs; ++i)
                Step();
            EXPECT_TRUE(WaitUntil([&] { return sink.GetFrames() >= frames + 5; }));
            EXPECT_NEAR(static_cast<double>(Position() - resumedAt), 2400000.0, 400000.0);
            const auto [loudest, silence] = Heard();
            EXPECT_GT(loudest, 2000);
            EXPECT_LT(silence, 100) << "a gap in the sound after the resume";
        }
        // Then it plays to the end of what came, without another stall.
        EXPECT_TRUE(WaitUntil([&] {
            Step();
            return graph->GetEvents().GetCount() > 0;
        }));
        EXPECT_EQ(streaming->GetStalls(), 1);
        graph->RemoveAllFilters();
        graph = backend->CreateGraph();
        streaming = dynamic_cast<CFfmpegVideoGraph*>(graph.get());
    }
}

// A fast server: what is read ahead of a paused video, and of one played
// through without the clock, stays within the packets' share of the graph's
// count (a packet past it at most).
TEST(FfmpegVideoReadAhead, AFastServerIsReadAheadNoFurtherThanThePacketBound)
{
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    CVideoTestMedia& media = CVideoTestMedia::Get();
    CLoopbackHttpServer server;
    // About 4 MB, sixteen times the bound.
    server.AnswerWithRanges("/long.mp4",
                            media.Read(media.Make("long.mp4",
                                                  "-f lavfi -i testsrc2=s=640x360:r=25:d=20 -f lavfi -i "
                                                  "sine=frequency=440:duration=20",
                                                  "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac "
                                                  "-movflags faststart")));
    SetHttpTransport(CreateCurlHttpTransport());
    CManualTimeSource time;
    CSoundLibrary library;
    CFfmpegVideoOptions options;
    options.timeSource = &time;
    options.soundLibrary = &library;
    std::shared_ptr<IVideoGraphFactory> backend = CreateFfmpegVideoBackend(options);
    CRecordingFrameSink sink;
    DirectShowFilter renderer(&sink);
    renderer.SetSubtype(MediaSubtypeRGB32());
    std::unique_ptr<IVideoGraph> graph = backend->CreateGraph();
    auto& streaming = dynamic_cast<CFfmpegVideoGraph&>(*graph);
    ASSERT_EQ(graph->AddRenderer(&renderer, u"TEXTURERENDERER"), kVideoOk);
    ASSERT_EQ(graph->RenderFile(CString::FromAnsi(server.URL("/long.mp4").c_str())), kVideoOk);
    renderer.SetActive(true);
    graph->Pause();
    int32_t state = -1;
    ASSERT_EQ(graph->GetState(60000, &state), kVideoOk);

    const int64_t bound = CMediaLoads::VideoPacketBytes(640, 360);
    constexpr int64_t kPacket = 64 * 1024;  // the clip's largest is about 20 kB
    EXPECT_TRUE(WaitUntil([&] { return streaming.GetPacketBytes() >= bound; }));
    EXPECT_LE(streaming.GetPacketBytes(), bound + kPacket);
    graph->SetReferenceClock(false);
    graph->Run();
    int64_t most = 0;
    EXPECT_TRUE(WaitUntil([&] {
        most = std::max(most, streaming.GetPacketBytes());
        return sink.GetFrames() >= 400;
    }));
    EXPECT_LE(most, bound + kPacket);
    EXPECT_EQ(streaming.GetStalls(), 0);
    graph.reset();
    SetHttpTransport(nullptr);
}

}  // namespace
