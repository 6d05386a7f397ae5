#include "platform/ffmpeg/FfmpegVideoBackend.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "LoadedLibrary.h"
#include "StalledRead.h"
#include "WaitUntil.h"
#include "foundation/RecordingLog.h"
#include "foundation/net/HttpTransport.h"
#include "media/sound/ManualSoundOutput.h"
#include "media/sound/SoundLibrary.h"
#include "media/stream/MediaLoads.h"
#include "media/video/VideoDirectShow.h"
#include "media/video/VideoGraphEvents.h"
#include "media/video/VideoTestSupport.h"
#include "platform/CurlHttpTransport.h"
#include "platform/LoopbackHttpServer.h"
#include "platform/VideoTestMedia.h"
#include "platform/ffmpeg/FfmpegStreamer.h"
#include "platform/ffmpeg/FfmpegVideoGraph.h"
#include "properties/containers/ClientMode.h"

namespace {

using namespace std::chrono_literals;

CString TextOf(const std::string& path)
{
    return CString::FromAnsi(path.c_str());
}

// Blue, green, red and alpha of a pixel of a frame, rows as the frame stores them.
struct CPixel {
    int b, g, r, a;
};
CPixel PixelAt(const CRecordingFrameSink::CFrame& frame, int32_t x, int32_t row)
{
    const uint8_t* p = frame.bytes.data() + static_cast<size_t>(row) * static_cast<size_t>(frame.pitch) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

bool Near(const CPixel& pixel, int b, int g, int r)
{
    constexpr int kError = 12;
    return std::abs(pixel.b - b) <= kError && std::abs(pixel.g - g) <= kError && std::abs(pixel.r - r) <= kError &&
           pixel.a == 255;
}

class FfmpegVideoBackend : public testing::Test {
protected:
    FfmpegVideoBackend() { ResetClientModeFlag(); }

    // A player over the FFmpeg backend; the options default to this test's
    // manual time, an unstarted sound library and no capture devices.
    std::unique_ptr<CVideoDirectShow> MakePlayer()
    {
        if (!options.timeSource)
            options.timeSource = &time;
        if (!options.soundLibrary)
            options.soundLibrary = &library;
        if (!options.listCaptureDevices)
            options.listCaptureDevices = [] { return std::vector<std::string>(); };
        backend = CreateFfmpegVideoBackend(options);
        auto player = std::make_unique<CVideoDirectShow>(&listener, &sink, backend.get());
        player->CreateGraph();
        return player;
    }

    CVideoTestMedia& media = CVideoTestMedia::Get();
    CManualTimeSource time;
    CSoundLibrary library;
    CFfmpegVideoOptions options;
    std::shared_ptr<IVideoGraphFactory> backend;
    CRecordingVideoListener listener;
    CRecordingFrameSink sink;
};

TEST_F(FfmpegVideoBackend, RedOverBlueArrivesAsBottomUpThirtyTwoBitFrames)
{
    auto player = MakePlayer();
    ASSERT_TRUE(player->Load(TextOf(media.Clip())));
    EXPECT_EQ(sink.GetWidth(), 320);
    EXPECT_EQ(sink.GetHeight(), 240);
    EXPECT_EQ(player->GetDuration(), 20000000);
    player->Seek(0.0f);
    ASSERT_TRUE(sink.WaitForFrames(1, kTestPatience));
    const CRecordingFrameSink::CFrame frame = sink.GetLastFrame();
    EXPECT_EQ(frame.width, 320);
    EXPECT_EQ(frame.rows, 240);
    EXPECT_EQ(frame.pitch, 1280);
    EXPECT_EQ(frame.formatCode, kVideoFrameFormatRGB32);
    for (int32_t x : {0, 160, 319}) {
        // The first row in memory is the bottom of the picture: blue.
        const CPixel bottom = PixelAt(frame, x, 0);
        EXPECT_TRUE(Near(bottom, 255, 0, 0)) << x << ": " << bottom.b << "," << bottom.g << "," << bottom.r;
        const CPixel top = PixelAt(frame, x, 239);
        EXPECT_TRUE(Near(top, 0, 0, 255)) << x << ": " << top.b << "," << top.g << "," << top.r;
    }
}

TEST_F(FfmpegVideoBackend, FilesOfEveryRegisteredKindLoadAndDeliverAFrame)
{
    struct Case {
        const char* name;
        const char* options;
    };
    const Case cases[] = {
        {"kind.avi", "-c:v mpeg4"},
        {"kind.mov", "-c:v mpeg4 -f mov"},
        {"kind.qt", "-c:v mpeg4 -f mov"},
        {"kind.mpg", "-c:v mpeg1video -f mpeg"},
        {"kind.mpe", "-c:v mpeg1video -f mpeg"},
        {"kind.mpeg", "-c:v mpeg2video -f mpeg"},
        {"kind.m1v", "-c:v mpeg1video -f mpeg1video"},
        {"kind.asf", "-c:v msmpeg4 -f asf"},
        {"kind.wmv", "-c:v wmv2 -f asf"},
    };
    for (const Case& c : cases) {
        CRecordingFrameSink frames;
        CRecordingVideoListener heard;
        backend = CreateFfmpegVideoBackend(options);
        CVideoDirectShow player(&heard, &frames, backend.get());
        player.CreateGraph();
        const std::string path = media.Make(c.name, CVideoTestMedia::kRedOverBlue, c.options);
        ASSERT_TRUE(player.Load(TextOf(path))) << c.name;
        EXPECT_EQ(frames.GetWidth(), 320) << c.name;
        player.Seek(0.5f);
        EXPECT_TRUE(frames.WaitForFrames(1, kTestPatience)) << c.name;
        EXPECT_EQ(heard.GetLoaded(), 1) << c.name;
    }
}

TEST_F(FfmpegVideoBackend, SoundWithoutAPictureFailsTheLoad)
{
    auto player = MakePlayer();
    const std::string path = media.Make("song.avi", CVideoTestMedia::kToneOnly, "-c:a pcm_s16le");
    EXPECT_FALSE(player->Load(TextOf(path)));
    EXPECT_EQ(player->GetLastLoadResult(), kVideoFail);
    EXPECT_EQ(listener.GetFailed(), 1);
    EXPECT_EQ(listener.GetMessage(), TextOf(path));
}

TEST_F(FfmpegVideoBackend, CamWithoutADeviceFailsLogsAndNotifies)
{
    CScopedRecordingLog log;
    const std::vector<std::vector<std::string>> deviceLists = {{}, {"/nonexistent/video0"}};
    for (const auto& devices : deviceLists) {
        options.listCaptureDevices = [devices] { return devices; };
        auto player = MakePlayer();
        EXPECT_FALSE(player->Load(u"cam"));
        EXPECT_FALSE(player->HasGraph());
    }
    EXPECT_EQ(listener.GetFailed(), 2);
    ASSERT_EQ(log.GetEntries().size(), 2u);
    EXPECT_EQ(log.GetEntries()[0].text, u"CVideoDirectShow::Load ( cam ): no capture device opens");
    EXPECT_EQ(log.GetEntries()[1].text.rfind(u"CVideoDirectShow::Load ( cam ): /nonexistent/video0: ", 0), 0u)
        << CString(log.GetEntries()[1].text).ToUtf8();
}

// libavdevice and the eighty libraries it brings are loaded for a capture
// device only: a file or a web video does without them, and the dynamic
// loader's lock, which every other thread may need, is held that much less.
// In a process of its own, which nothing else has loaded them into.
TEST_F(FfmpegVideoBackend, OnlyACaptureDeviceBringsInTheDeviceLibrary)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto loadAFileThenACamera = [this] {
        const bool played = MakePlayer()->Load(TextOf(media.Clip()));
        const bool withFile = LibraryLoaded("libavdevice.so");
        options.listCaptureDevices = [] { return std::vector<std::string>{"/nonexistent/video0"}; };
        const bool camera = MakePlayer()->Load(u"cam");
        const bool withCamera = LibraryLoaded("libavdevice.so");
        std::fprintf(stderr, "played %d, device library %d, camera %d, device library %d\n", played, withFile, camera,
                     withCamera);
        std::exit(played && !withFile && !camera && withCamera ? 0 : 1);
    };
    EXPECT_EXIT(loadAFileThenACamera(), testing::ExitedWithCode(0),
                "played 1, device library 0, camera 0, device library 1");
}

TEST_F(FfmpegVideoBackend, CaptureDevicesAreTheVideoCharacterDevicesByNumber)
{
    CScratchDirectory folder;
    folder.Write("video0", "not a device");
    EXPECT_TRUE(ListVideoCaptureDevices(folder.Path().string()).empty());
    EXPECT_TRUE(ListVideoCaptureDevices(folder.Of("missing")).empty());
    // Whatever this machine has, the list is in number order.
    const std::vector<std::string> devices = ListVideoCaptureDevices();
    EXPECT_TRUE(std::is_sorted(devices.begin(), devices.end(), [](const std::string& a, const std::string& b) {
        return std::stol(a.substr(10)) < std::stol(b.substr(10));
    }));
}

TEST_F(FfmpegVideoBackend, BrokenFilesFailCleanly)
{
    const std::string clip = media.Read(media.Clip());
    std::string garbage;
    for (int i = 0; i < 200000; ++i)
        garbage.push_back(static_cast<char>((i * 7919) >> 3));
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty.avi", ""},
        {"garbage.avi", garbage},
        {"header-cut.avi", clip.substr(0, 600)},
        {"riff-only.avi", clip.substr(0, 12)},
    };
    for (const Case& c : cases) {
        auto player = MakePlayer();
        EXPECT_FALSE(player->Load(TextOf(media.Write(c.name, c.bytes)))) << c.name;
        EXPECT_TRUE(player->HasFailed()) << c.name;
    }
    EXPECT_EQ(listener.GetFailed(), 4);
}

// Only a regular file is read: a FIFO without a writer would hold the open,
// a terminal the first read, and a folder is no video. Each fails the load
// at once, by a path or a "file" address.
TEST_F(FfmpegVideoBackend, WhatIsNoRegularFileFailsTheLoadAtOnce)
{
    const std::string fifo = media.Write("fifo.avi", "");
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = std::filesystem::path(fifo).parent_path().string();
    const std::string sources[] = {fifo, "file://" + fifo, "/dev/ptmx", "file:///dev/ptmx", folder};
    for (const std::string& source : sources) {
        auto player = MakePlayer();
        EXPECT_FALSE(player->Load(TextOf(source))) << source;
        EXPECT_TRUE(player->HasFailed()) << source;
    }
    EXPECT_EQ(listener.GetFailed(), 5);
    std::filesystem::remove(fifo);
}

// Writes a little-endian 32-bit value over the bytes at an offset.
void PutInt32(std::string& bytes, size_t at, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
}

TEST_F(FfmpegVideoBackend, AFrameLargerThanTheImageCapFailsTheLoad)
{
    // Raw pictures carry no size of their own: the AVI header's size stands.
    const std::string small =
        media.Read(media.Make("raw.avi", "-f lavfi -i color=c=red:s=16x16:r=25:d=1", "-c:v rawvideo -pix_fmt bgr24"));
    const size_t format = small.find("strf");
    ASSERT_NE(format, std::string::npos);
    struct Case {
        const char* name;
        int32_t width, height;
        bool loads;
    };
    const Case cases[] = {
        {"small.avi", 16, 16, true},
        {"wide.avi", 9000, 9000, false},     // 81 million pixels, past the cap
        {"huge.avi", 0x7FFFFFFF, 2, false},  // a product past 32 bits
    };
    for (const Case& c : cases) {
        std::string bytes = small;
        PutInt32(bytes, format + 12, c.width);  // after the tag, the chunk size and biSize
        PutInt32(bytes, format + 16, c.height);
        auto player = MakePlayer();
        EXPECT_EQ(player->Load(TextOf(media.Write(c.name, bytes))), c.loads) << c.name;
    }
    EXPECT_EQ(listener.GetLoaded(), 1);
    EXPECT_EQ(listener.GetFailed(), 2);
}

TEST_F(FfmpegVideoBackend, AFileCutShortPlaysWhatItHasToTheEnd)
{
    const std::string clip = media.Read(media.Clip());
    auto player = MakePlayer();
    ASSERT_TRUE(player->Load(TextOf(media.Write("half.avi", clip.substr(0, clip.size() / 2)))));
    player->SetUnclocked(true);
    player->SetAutoPlay(true);
    player->Update();
    EXPECT_TRUE(WaitUntil([&] {
        player->Update();
        return listener.GetEnded() == 1;
    }));
    EXPECT_GT(sink.GetFrames(), 5);
    EXPECT_LT(sink.GetFrames(), 50);
}

TEST_F(FfmpegVideoBackend, OnlyTheRegisteredKindsOpenAndNothingOpensAnotherSource)
{
    const std::string clip = media.Clip();
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        // Each of these holds a picture FFmpeg would show if its demuxer were let in.
        {"an image", media.Make("image.avi", CVideoTestMedia::kRedOverBlue, "-frames:v 1 -c:v png -f image2")},
        {"an MPEG transport stream", media.Make("ts.mpg", CVideoTestMedia::kRedOverBlue, "-c:v mpeg1video -f mpegts")},
        {"a concat list", media.Write("list.avi", "ffconcat version 1.0\nfile '" + clip + "'\n")},
        {"a playlist",
         media.Write("play.avi", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n" + clip + "\n#EXT-X-ENDLIST\n")},
        {"the concat protocol", "concat:" + clip + "|" + clip},
        {"a subfile", "subfile,,start,0,end,0,,:" + clip},
    };
    for (const Case& c : cases) {
        auto player = MakePlayer();
        EXPECT_FALSE(player->Load(TextOf(c.path))) << c.name;
    }
    // FFmpeg's own network and other protocols are not reached either.
    const char* addresses[] = {"ftp://127.0.0.1/clip.avi", "rtsp://127.0.0.1/clip", "udp://127.0.0.1:1234"};
    for (const char* address : addresses) {
        auto player = MakePlayer();
        EXPECT_FALSE(player->Load(TextOf(address))) << address;
    }
}

class FfmpegVideoOverHttp : public FfmpegVideoBackend {
protected:
    FfmpegVideoOverHttp() { setenv("no_proxy", "127.0.0.1,localhost", 1); }
    ~FfmpegVideoOverHttp() override { SetHttpTransport(nullptr); }

    CLoopbackHttpServer server;
};

TEST_F(FfmpegVideoOverHttp, PlaysThroughTheSystemsConnection)
{
    server.Answer("/clip.avi", 200, media.Read(media.Clip()), {"Content-Type: video/avi"});
    SetHttpTransport(CreateCurlHttpTransport());
    auto player = MakePlayer();
    ASSERT_TRUE(player->Load(TextOf(server.URL("/clip.avi"))));
    EXPECT_EQ(sink.GetWidth(), 320);
    player->SetUnclocked(true);
    player->Play();
    EXPECT_TRUE(sink.WaitForFrames(10, kTestPatience));
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(FfmpegVideoOverHttp, WithoutTheTransportNothingIsAsked)
{
    server.Answer("/clip.avi", 200, media.Read(media.Clip()));
    SetHttpTransport(nullptr);
    auto player = MakePlayer();
    EXPECT_FALSE(player->Load(TextOf(server.URL("/clip.avi"))));
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(FfmpegVideoOverHttp, ASilentServerNeitherHangsABuildNorAnUnload)
{
    const std::string clip = media.Read(media.Clip());
    // Shared with the server's thread, which may still be in a handler when the test ends.
    auto released = std::make_shared<std::atomic<int>>(0);
    auto headSent = std::make_shared<std::atomic<bool>>(false);
    for (size_t sent : {size_t{300}, clip.size() * 2 / 3}) {
        // Sends the start of the clip, then nothing until the round ends (a minute at most).
        server.Route("/slow.avi", [released, headSent, head = clip.substr(0, sent), length = clip.size()](
                                      const CReceivedRequest&, CReplyChannel& reply) {
            const int round = *released;
            reply.SendHead(200, {"Content-Length: " + std::to_string(length)});
            reply.Send(head);
            *headSent = true;
            for (int i = 0; i < 6000 && *released == round; ++i)
                std::this_thread::sleep_for(10ms);
        });
        SetHttpTransport(CreateCurlHttpTransport());
        backend = CreateFfmpegVideoBackend(options);
        DirectShowFilter renderer(&sink);
        renderer.SetSubtype(MediaSubtypeRGB32());
        renderer.SetActive(true);
        std::unique_ptr<IVideoGraph> graph = backend->CreateGraph();
        graph->AddRenderer(&renderer, u"TEXTURERENDERER");
        const auto start = std::chrono::steady_clock::now();
        std::atomic<int32_t> result{1};
        std::thread build([&] { result = graph->RenderFile(TextOf(server.URL("/slow.avi"))); });
        if (sent == 300) {
            // Stuck reading the header: the build, surely under way once the
            // server has sent the start, is aborted.
            EXPECT_TRUE(WaitUntil([&] { return headSent->load(); })) << "the start of the clip sent";
            graph->Abort();
            build.join();
            EXPECT_LT(result, 0);
        } else {
            // Built from the first two thirds; playing stalls at their end, and the graph goes at once.
            build.join();
            ASSERT_EQ(result, kVideoOk);
            graph->SetReferenceClock(false);
            graph->Run();
            EXPECT_TRUE(sink.WaitForFrames(1, kTestPatience));
            std::this_thread::sleep_for(300ms);
        }
        graph.reset();
        // Far below the minute the server stays silent.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << sent;
        ++*released;
    }
}

// A source whose reads stall for good once its first two thirds are read,
// as a file on a share that went away does: nothing can end such a read.
class CStallingTransport : public IHttpTransport {
public:
    CStallingTransport(std::string bytes, CStalledRead& stalled) : m_Bytes(std::move(bytes)), m_Stalled(stalled) {}
    std::unique_ptr<IHttpExchange> CreateExchange(const CHttpRequest&) override
    {
        return std::make_unique<CExchange>(m_Bytes, m_Stalled);
    }

private:
    class CExchange : public IHttpExchange {
    public:
        CExchange(const std::string& bytes, CStalledRead& stalled) : m_Bytes(bytes), m_Stalled(stalled) {}
        bool Start() override { return true; }
        int32_t GetStatus() const override { return 200; }
        std::string GetContentType() const override { return "video/avi"; }
        int32_t Read(void* buffer, int32_t count) override
        {
            const size_t until = m_Bytes.size() * 2 / 3;
            if (m_At >= until)
                return m_Stalled.Read();
            const size_t n = std::min(static_cast<size_t>(count), until - m_At);
            std::memcpy(buffer, m_Bytes.data() + m_At, n);
            m_At += n;
            return static_cast<int32_t>(n);
        }
        void Abort() override {}
        std::string GetFailureText() const override { return std::string(); }
        std::string GetRedirectedURL() const override { return std::string(); }
        std::string GetHeader(const std::string&) const override { return std::string(); }

    private:
        const std::string& m_Bytes;
        CStalledRead& m_Stalled;
        size_t m_At = 0;
    };
    const std::string m_Bytes;
    CStalledRead& m_Stalled;
};

// The streaming thread stalls in a read nothing ends: the unload gives it
// up rather than wait with it, and once let go it comes back into nothing.
TEST_F(FfmpegVideoBackend, AnUnloadGivesUpAStreamStalledInARead)
{
    CStalledRead stalled;
    const int parkedBefore = CThreadWatch::GetParkedCount();
    SetHttpTransport(std::make_shared<CStallingTransport>(media.Read(media.Clip()), stalled));
    auto player = MakePlayer();
    ASSERT_TRUE(player->Load(u"http://stalls.test/clip.avi"));
    player->SetUnclocked(true);
    player->Play();
    ASSERT_TRUE(WaitUntil([&] { return stalled.Entered() == 1; })) << "the stream to stall in its read";
    std::atomic<bool> unloaded{false};
    std::thread owner([&] {
        player->Unload();
        unloaded = true;
    });
    const bool returned = WaitUntil([&] { return unloaded.load(); });
    EXPECT_TRUE(returned) << "the unload waited for the stalled read";
    stalled.Release();
    owner.join();
    SetHttpTransport(nullptr);
    if (returned) {
        ASSERT_TRUE(WaitUntil([&] { return CThreadWatch::GetParkedCount() == parkedBefore + 1; }))
            << "the stream's thread to park once let go";
        EXPECT_EQ(stalled.Returned(), 0);
    }
}

// An MP4 as ffmpeg writes it unless told otherwise has its index after the
// frames; the demuxer needs the end of the file before the first frame.
TEST_F(FfmpegVideoOverHttp, AnMp4SeeksAndPlaysAgainWhereverItsIndexIs)
{
    struct Case {
        const char* name;
        bool indexLast;
        bool takesRanges;
    };
    const Case cases[] = {
        {"index last, ranges", true, true},
        {"index first, ranges", false, true},
        {"index first, no ranges", false, false},
        {"index last, no ranges", true, false},
    };
    SetHttpTransport(CreateCurlHttpTransport());
    for (const Case& c : cases) {
        const std::string file =
            media.Read(c.indexLast ? media.Make("last.mp4", CVideoTestMedia::kRedOverBlue, "-c:v mpeg4 -q:v 2")
                                   : media.Make("first.mp4", CVideoTestMedia::kRedOverBlue,
                                                "-c:v mpeg4 -q:v 2 -movflags faststart"));
        ASSERT_EQ(file.find("moov") > file.find("mdat"), c.indexLast) << c.name;
        const std::string target = "/" + std::to_string(&c - cases) + ".mp4";
        server.AnswerWithRanges(target, file, c.takesRanges);
        const size_t requestsBefore = server.Requests().size();

        CRecordingFrameSink frames;
        backend = CreateFfmpegVideoBackend(options);
        DirectShowFilter renderer(&frames);
        renderer.SetSubtype(MediaSubtypeRGB32());
        std::unique_ptr<IVideoGraph> graph = backend->CreateGraph();
        ASSERT_EQ(graph->AddRenderer(&renderer, u"TEXTURERENDERER"), kVideoOk);
        ASSERT_EQ(graph->RenderFile(TextOf(server.URL(target))), kVideoOk) << c.name;
        uint32_t capabilities = 0;
        graph->GetCapabilities(&capabilities);
        EXPECT_EQ(capabilities & 0x3F, 0x2Fu) << c.name;
        renderer.SetActive(true);
        int32_t state = -1;
        graph->Pause();
        EXPECT_EQ(graph->GetState(5000, &state), kVideoOk);
        for (int64_t at : {int64_t{12000000}, int64_t{4000000}, int64_t{16000000}}) {
            ASSERT_EQ(graph->SetPositions(at), kVideoOk);
            EXPECT_EQ(graph->GetState(5000, &state), kVideoOk);
            int64_t position = -1;
            graph->GetCurrentPosition(&position);
            EXPECT_LE(std::abs(position - at), 400000) << c.name << " " << at;
        }
        // Played to the end, then again from the start.
        graph->SetReferenceClock(false);
        for (int round = 0; round < 2; ++round) {
            const int32_t seen = frames.GetFrames();
            ASSERT_EQ(graph->SetPositions(0), kVideoOk);
            graph->Run();
            EXPECT_TRUE(frames.WaitForFrames(seen + 45, kTestPatience)) << c.name << " " << round;
            EXPECT_TRUE(WaitUntil([&] {
                int64_t position = -1;
                graph->GetCurrentPosition(&position);
                return position >= 19000000;
            })) << c.name
                << " " << round;
            graph->Pause();
        }
        graph.reset();
        const std::vector<CReceivedRequest> requests = server.Requests();
        for (size_t i = requestsBefore; i < requests.size(); ++i)
            EXPECT_EQ(requests[i].Header("range").empty(), i > requestsBefore && !c.takesRanges) << c.name;
        // One for the start, one for the index, then one for each jump.
        EXPECT_LE(requests.size() - requestsBefore, 12u) << c.name;
    }
}

// A seek of a video served with ranges asks the server once, from where
// the frame it needs starts; the load asks for the start, the index at the
// end and the first frame, and its first update nothing more.
TEST_F(FfmpegVideoOverHttp, EachSeekOfARangedVideoAsksTheServerOnce)
{
    // Six seconds with a key frame every second, each second far more than
    // a read goes on for, the index at the end.
    const std::string file = media.Read(
        media.Make("seeks.mp4", "-f lavfi -i testsrc=s=320x240:r=25:d=6 -f lavfi -i sine=duration=6:sample_rate=22050",
                   "-vf noise=alls=20:allf=t -c:v mpeg4 -q:v 5 -g 25 -shortest"));
    server.AnswerWithRanges("/seeks.mp4", file);
    SetHttpTransport(CreateCurlHttpTransport());
    auto player = MakePlayer();
    ASSERT_TRUE(player->Load(TextOf(server.URL("/seeks.mp4"))));
    player->Update();
    EXPECT_EQ(server.Requests().size(), 3u);
    std::vector<std::string> asked;
    for (float at : {5.0f, 1.0f, 4.0f, 2.0f, 3.5f}) {
        const size_t before = server.Requests().size();
        player->Seek(at);
        const std::vector<CReceivedRequest> requests = server.Requests();
        EXPECT_EQ(requests.size() - before, 1u) << at;
        for (size_t i = before; i < requests.size(); ++i)
            asked.push_back(requests[i].Header("range"));
    }
    // Each from its own offset.
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(std::unique(asked.begin(), asked.end()), asked.end());
}

TEST_F(FfmpegVideoBackend, FramesArePacedByTheReferenceClockUnlessItIsTakenAway)
{
    auto player = MakePlayer();
    ASSERT_TRUE(player->Load(TextOf(media.Clip())));
    player->Play();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(sink.GetFrames(), 1);  // the frame the load cued; the next is not due
    time.AdvanceMilliseconds(400);
    EXPECT_TRUE(sink.WaitForFrames(11, kTestPatience));
    std::this_thread::sleep_for(100ms);
    EXPECT_LE(sink.GetFrames(), 12);

    // Unclocked: the rest comes at once, then the end.
    player->SetUnclocked(true);
    player->Play();
    EXPECT_TRUE(sink.WaitForFrames(50, kTestPatience));
    EXPECT_TRUE(player->WaitForEvent(kVideoEventComplete, 5000));
}

TEST_F(FfmpegVideoBackend, TheEndRestartsAtTheStartTimeWhenLooping)
{
    auto player = MakePlayer();
    ASSERT_TRUE(player->Load(TextOf(media.Clip())));
    player->SetUnclocked(true);
    player->SetLoop(true);
    player->SetStartTime(1.0f);
    player->SetAutoPlay(true);
    player->Update();
    EXPECT_TRUE(WaitUntil([&] {
        player->Update();
        return listener.GetEnded() >= 2;
    }));
    EXPECT_TRUE(player->IsPlaying());
    // 25 frames from the start time, then 25 again for each loop.
    EXPECT_GE(sink.GetFrames(), 50);
}

// The load cues the start time: one past the end passes every picture
// over, which is still a media that decodes.
TEST_F(FfmpegVideoBackend, AStartTimePastTheEndStillLoads)
{
    auto player = MakePlayer();
    player->SetStartTime(30.0f);
    EXPECT_TRUE(player->Load(TextOf(media.Clip())));
    EXPECT_EQ(listener.GetLoaded(), 1);
}

TEST_F(FfmpegVideoBackend, SeeksCueTheFrameAtThePosition)
{
    backend = CreateFfmpegVideoBackend(options);
    DirectShowFilter renderer(&sink);
    renderer.SetSubtype(MediaSubtypeRGB32());
    std::unique_ptr<IVideoGraph> graph = backend->CreateGraph();
    ASSERT_EQ(graph->AddRenderer(&renderer, u"TEXTURERENDERER"), kVideoOk);
    ASSERT_EQ(graph->RenderFile(TextOf(media.Clip())), kVideoOk);
    uint32_t capabilities = 0;
    graph->GetCapabilities(&capabilities);
    EXPECT_EQ(capabilities & 0x3F, 0x2Fu);
    renderer.SetActive(true);
    int32_t state = -1;
    graph->Pause();
    EXPECT_EQ(graph->GetState(5000, &state), kVideoOk);
    EXPECT_EQ(state, kGraphPaused);
    EXPECT_EQ(sink.GetFrames(), 1);
    for (int64_t at : {int64_t{12000000}, int64_t{4000000}, int64_t{30000000}}) {
        ASSERT_EQ(graph->SetPositions(at), kVideoOk);
        EXPECT_EQ(graph->GetState(5000, &state), kVideoOk);
        int64_t position = -1;
        graph->GetCurrentPosition(&position);
        // At the frame that shows the time (the last one past the end).
        EXPECT_LE(std::abs(position - std::min<int64_t>(at, 20000000)), 400000) << at;
    }
    EXPECT_EQ(sink.GetFrames(), 3);
    EXPECT_EQ(graph->SetRate(0.0), kVideoInvalidArgument);
    EXPECT_EQ(graph->SetVolume(1), kVideoInvalidArgument);
}

TEST_F(FfmpegVideoBackend, TheSoundtrackPlaysOnTheSoundLibraryAtItsLevels)
{
    auto output = std::make_shared<CManualSoundOutput>();
    ASSERT_TRUE(library.Init(44100, 8, 0, output));
    auto player = MakePlayer();
    const std::string path = media.Make("tone.avi", CVideoTestMedia::kPictureAndTone, "-c:v mpeg4 -c:a pcm_s16le");
    ASSERT_TRUE(player->Load(TextOf(path)));
    auto loudest = [&](int32_t frames) {
        output->ClearSamples();
        output->Pump(frames);
        int32_t peak = 0;
        for (int16_t sample : output->GetSamples())
            peak = std::max(peak, std::abs(int32_t{sample}));
        return peak;
    };
    EXPECT_EQ(loudest(4410), 0);  // paused
    player->Play();
    time.AdvanceMilliseconds(500);
    ASSERT_TRUE(sink.WaitForFrames(5, kTestPatience));
    EXPECT_GT(loudest(4410), 2000);
    player->SetVolume(0.0f);
    EXPECT_EQ(loudest(4410), 0);
    player->SetVolume(100.0f);
    player->SetBalance(-100.0f);
    output->ClearSamples();
    output->Pump(2205);
    const std::vector<int16_t> samples = output->GetSamples();
    int32_t left = 0;
    int32_t right = 0;
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
        left = std::max(left, std::abs(int32_t{samples[i]}));
        right = std::max(right, std::abs(int32_t{samples[i + 1]}));
    }
    EXPECT_GT(left, 2000);
    EXPECT_EQ(right, 0);
    player->Unload();
    library.Close();
}

// H.264 with the references and reordering its encoder writes by default,
// and a soundtrack, played to the end without the clock: what the graph
// holds (the decoder's pooled frames, the packets read ahead, the sound) is
// what the renderer counted for it, give or take, and never more.
TEST_F(FfmpegVideoBackend, WhatTheGraphHoldsIsWhatItsMemoryCounts)
{
    auto output = std::make_shared<CManualSoundOutput>();
    output->SetKeepSamples(false);
    ASSERT_TRUE(library.Init(44100, 8, 0, output));
    options.timeSource = &time;
    options.soundLibrary = &library;
    backend = CreateFfmpegVideoBackend(options);
    const std::string path =
        media.Make("h264.mp4", "-f lavfi -i testsrc2=s=640x360:r=25:d=2 -f lavfi -i sine=frequency=440:duration=2",
                   "-c:v libx264 -pix_fmt yuv420p -c:a aac");
    DirectShowFilter renderer(&sink);
    renderer.SetSubtype(MediaSubtypeRGB32());
    std::unique_ptr<IVideoGraph> graph = backend->CreateGraph();
    auto& streaming = dynamic_cast<CFfmpegVideoGraph&>(*graph);
    ASSERT_EQ(graph->AddRenderer(&renderer, u"TEXTURERENDERER"), kVideoOk);
    ASSERT_EQ(graph->RenderFile(TextOf(path)), kVideoOk);
    const int64_t counted = renderer.GetHeldBytes();
    EXPECT_EQ(counted, CMediaLoads::VideoGraphBytes(640, 360, 12));
    renderer.SetActive(true);
    graph->SetReferenceClock(false);
    graph->Run();
    int64_t most = 0;
    EXPECT_TRUE(WaitUntil([&] {
        most = std::max(most, streaming.GetHeldBytes());
        output->Pump(441);  // the sound goes on, so the soundtrack keeps reading
        return sink.GetFrames() >= 50;
    }));
    // The count's fixed part covers contexts and threads, which are not measured here.
    const int64_t measured = counted - CMediaLoads::kVideoGraphFloorBytes - 640 * 360 / 4;
    EXPECT_LE(most, measured);
    EXPECT_GE(most, measured / 2);
    graph->RemoveAllFilters();
    library.Close();
}

// The soundtrack starts with sound ahead of it, at the start and at a
// resume, so no gap opens while the streaming thread catches up.
TEST_F(FfmpegVideoBackend, TheSoundtrackStartsPrimedAndResumesWithoutAGap)
{
    auto output = std::make_shared<CManualSoundOutput>();
    ASSERT_TRUE(library.Init(44100, 8, 0, output));
    auto player = MakePlayer();
    const std::string path = media.Make("tone.avi", CVideoTestMedia::kPictureAndTone, "-c:v mpeg4 -c:a pcm_s16le");
    ASSERT_TRUE(player->Load(TextOf(path)));
    // The sound has started once the mix gives more than silence.
    auto started = [&] {
        output->ClearSamples();
        output->Pump(10);
        const std::vector<int16_t> samples = output->GetSamples();
        return std::any_of(samples.begin(), samples.end(), [](int16_t s) { return std::abs(int32_t{s}) > 200; });
    };
    // The longest run of silent frames in what the mix gives next; a period
    // of the tone is about 100 frames, anything longer is a gap.
    auto longestSilence = [&](int32_t frames) {
        output->ClearSamples();
        output->Pump(frames);
        int32_t longest = 0;
        int32_t run = 0;
        const std::vector<int16_t> samples = output->GetSamples();
        for (size_t i = 0; i + 1 < samples.size(); i += 2) {
            run = std::abs(int32_t{samples[i]}) < 200 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest;
    };
    constexpr int32_t kPrimed = 44100 * CFfmpegStreamer::kSoundPrimeMs / 1000 - 20;
    for (int round = 0; round < 2; ++round) {
        player->Play();
        time.AdvanceMilliseconds(40);
        ASSERT_TRUE(WaitUntil(started, kTestPatience)) << round;
        EXPECT_LT(longestSilence(kPrimed), 100) << round;
        player->Pause();
        time.AdvanceMilliseconds(40);
    }
    player->Unload();
    library.Close();
}

TEST_F(FfmpegVideoBackend, UnloadWhileFramesFlowAndLevelsChangeElsewhere)
{
    auto player = MakePlayer();
    std::atomic<bool> done{false};
    std::thread levels([&] {
        for (int i = 0; !done; ++i) {
            player->SetVolume(static_cast<float>(i % 100));
            player->SetBalance(static_cast<float>(i % 200 - 100));
            std::this_thread::sleep_for(1ms);
        }
    });
    for (int round = 0; round < 3; ++round) {
        player->CreateGraph();
        ASSERT_TRUE(player->Load(TextOf(media.Clip())));
        player->SetUnclocked(true);
        player->Play();
        sink.WaitForFrames(sink.GetFrames() + 5, kTestPatience);
        player->Unload();
    }
    done = true;
    levels.join();
}

}  // namespace
