// The file's own media name their sources relative to the presentation: a
// video, a music and an image beside the file read from the file's folder
// (the program working from another folder) or from the server that served
// it, a video and a music again on the run a restart begins; a sound plays
// the bytes the file holds wherever it came from.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dom/components/RealComponentClasses.h"
#include "foundation/net/HttpTransport.h"
#include "media/buffers/ImageBufferTestSupport.h"
#include "platform/CurlHttpTransport.h"
#include "platform/LoopbackHttpServer.h"
#include "platform/VideoTestMedia.h"
#include "platform/ffmpeg/FfmpegVideoBackend.h"
#include "presentations/FileMediaPresentation.h"
#include "presentations/SoundPresentation.h"
#include "presentations/TraceDriver.h"

namespace {

std::string Bytes(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The process works from an empty folder of its own while it lives, so a
// source resolved against nothing finds nothing.
class CEmptyWorkingFolder {
public:
    CEmptyWorkingFolder() : m_Before(std::filesystem::current_path())
    {
        std::filesystem::current_path(m_Folder.Path());
    }
    ~CEmptyWorkingFolder() { std::filesystem::current_path(m_Before); }
    CEmptyWorkingFolder(const CEmptyWorkingFolder&) = delete;
    CEmptyWorkingFolder& operator=(const CEmptyWorkingFolder&) = delete;

private:
    CScratchDirectory m_Folder;
    std::filesystem::path m_Before;
};

// Ends the test program when it lives ten minutes (a trace takes seconds: a
// player frozen for good, not a slow machine), so that a freeze fails the
// test instead of holding the suite. The trace itself stays on the test's
// thread, where the sound library keeps its per-thread state.
class CFreezeWatch {
public:
    explicit CFreezeWatch(std::string what)
        : m_What(std::move(what)), m_Thread([this] {
              std::unique_lock<std::mutex> lock(m_Lock);
              if (!m_Changed.wait_for(lock, std::chrono::minutes(10), [this] { return m_Dismissed; })) {
                  std::fprintf(stderr, "%s: the player froze\n", m_What.c_str());
                  std::_Exit(1);
              }
          })
    {
    }
    ~CFreezeWatch()
    {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Dismissed = true;
        }
        m_Changed.notify_all();
        m_Thread.join();
    }
    CFreezeWatch(const CFreezeWatch&) = delete;
    CFreezeWatch& operator=(const CFreezeWatch&) = delete;

private:
    const std::string m_What;
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    bool m_Dismissed = false;
    std::thread m_Thread;  // last: it reads the members above
};

class FileMediaSources : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        SetHttpTransport(CreateCurlHttpTransport({}));
    }
    void TearDown() override { SetHttpTransport(nullptr); }
};

TEST_F(FileMediaSources, RelativeSourcesResolveAgainstThePresentationsAddressLocalOrServed)
{
    CScopedRealComponentClasses classes;
    soundtest::CDiskSoundOutput sound;
    // The media beside the presentation, in its folder and on the server.
    CScratchDirectory show;
    CLoopbackHttpServer server(true);
    const std::vector<std::pair<std::string, std::string>> files = {
        {"clip.avi", CVideoTestMedia::Get().Read(CVideoTestMedia::Get().Clip())},
        {"tune.mp3", Bytes(MakeTone(ETone::Mp3))},
        {"pic.png", Bytes(imagebuffertest::PngFile(8, 8))},
    };
    for (const auto& [name, bytes] : files) {
        show.Write(name, bytes);
        server.AnswerWithRanges("/show/" + name, bytes);
    }
    CEmptyWorkingFolder elsewhere;

    const struct {
        const char* kind;
        const char* name;       // the component's
        const char* requested;  // what the server is asked for; none for a sound
        filemedia::CFileMedia media;
        const char* heard;  // the event that tells the medium loaded or played
        // Loaded again on the run a restart begins (the library keeps the
        // file's sources from run to run); an image keeps its picture.
        bool again;
    } kinds[] = {
        {"video", "Clip", "/show/clip.avi", {.videos = {{u"Clip", u"clip.avi"}}}, "onBuffered", true},
        {"music", "Tune", "/show/tune.mp3", {.music = {{u"Tune", u"tune.mp3"}}}, "onBuffered", true},
        {"image", "Picture", "/show/pic.png", {.images = {{u"Picture", u"pic.png"}}}, "onBuffered", false},
        {"sound", "Bell", nullptr, {.sounds = {{u"Bell", MakeWav(SineFrames(4410, 440.0))}}}, "onMediaComplete", false},
    };
    const struct {
        const char* origin;
        std::u16string address;
    } origins[] = {
        {"a local file", CString::FromAnsi(("file://" + show.Of("show.zm")).c_str()).ToU16String()},
        {"a server", CString::FromAnsi(server.URL("/show/show.zm").c_str()).ToU16String()},
    };
    for (const auto& kind : kinds) {
        for (const auto& origin : origins) {
            const std::string row = std::string(kind.kind) + " of " + origin.origin;
            SCOPED_TRACE(row);
            filemedia::CFileMedia media = kind.media;
            media.script = filemedia::MediaEventsReport();
            const size_t askedBefore = server.Requests().size();
            const std::string heard = "Output(\"" + std::string(kind.heard) + " " + kind.name + "\")";
            tracetest::CTraceOptions options;
            options.address = origin.address;
            options.videoBackend = CreateFfmpegVideoBackend();
            options.frames = 2;
            options.waitAfterFrameMs = 20;
            options.untilTraced = heard;
            if (kind.again)
                options.restartWhenTraced = heard;
            tracetest::CTraceResult result;
            {
                const CFreezeWatch watch(row);
                result = tracetest::RunTrace(filemedia::FileMediaPresentation(media), options);
            }
            ASSERT_TRUE(result.completed) << result.text;
            const size_t once = result.text.find(heard);
            EXPECT_NE(once, std::string::npos) << result.text;
            if (kind.again) {
                const size_t first = result.text.find("Output(\"first frame\")");
                const size_t second = result.text.find("Output(\"first frame\")", first + 1);
                ASSERT_NE(second, std::string::npos) << result.text;
                EXPECT_LT(once, second) << result.text;
                EXPECT_NE(result.text.find(heard, second), std::string::npos) << result.text;
            }
            std::vector<std::string> asked;
            const std::vector<CReceivedRequest> requests = server.Requests();
            for (size_t i = askedBefore; i < requests.size(); ++i)
                asked.push_back(requests[i].target);
            if (kind.requested && origin.address.starts_with(u"http"))
                EXPECT_NE(std::find(asked.begin(), asked.end(), kind.requested), asked.end());
            else
                EXPECT_TRUE(asked.empty()) << asked.front();
        }
    }
}

}  // namespace
