#include "media/buffers/MusicBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/ScratchDirectory.h"
#include "media/sound/SoundTestSupport.h"
#include "media/stream/MediaStreamTestSupport.h"
#include "properties/events/BuiltInEvents.h"

namespace {

// Logs "name:event"; the log is shared and guarded, since events may come
// from the download thread.
class CLoggingMusic : public IMusicListener {
public:
    CLoggingMusic(std::string name, std::vector<std::string>& log, std::mutex& lock)
        : m_Name(std::move(name)), m_Log(log), m_LogLock(lock)
    {
    }
    void FireEvent(int32_t eventId) override
    {
        {
            std::lock_guard<std::mutex> guard(m_LogLock);
            m_Log.push_back(m_Name + ":" + std::to_string(eventId));
        }
        if (m_Action)
            m_Action();
    }

    std::function<void()> m_Action;

private:
    std::string m_Name;
    std::vector<std::string>& m_Log;
    std::mutex& m_LogLock;
};

class MusicBufferTest : public ::testing::Test {
protected:
    std::vector<std::string> Log()
    {
        std::lock_guard<std::mutex> guard(m_LogLock);
        return m_Log;
    }

    std::vector<std::string> m_Log;
    std::mutex m_LogLock;
    CLoggingMusic m_First{"first", m_Log, m_LogLock};
    CLoggingMusic m_Second{"second", m_Log, m_LogLock};
    CLoggingMusic m_Third{"third", m_Log, m_LogLock};
};

TEST_F(MusicBufferTest, FailureBeforeConnectingIsOneErrorForEachListener)
{
    CMusicBuffer buffer;
    EXPECT_EQ(buffer.GetKind(), kBufferKindMusic);
    buffer.AddListener(&m_First);
    buffer.AddListener(&m_Second);
    buffer.GetMediaStream().Open(u"gopher://example.test/music.mp3");
    ASSERT_TRUE(Eventually([&] { return buffer.GetMediaStream().HasError(); }));
    buffer.GetMediaStream().Close();  // the download thread is done telling
    EXPECT_EQ(Log(), (std::vector<std::string>{"first:26", "second:26"}));
}

TEST_F(MusicBufferTest, DownloadReportsConnectThenBufferedOnce)
{
    CScratchDirectory scratch;
    const CSoundBytes tone = MakeTone(ETone::Mp3);
    scratch.Write("music.mp3", std::string(tone.begin(), tone.end()));
    CMusicBuffer buffer;
    buffer.AddListener(&m_First);
    buffer.GetMediaStream().Open(scratch.TextOf("music.mp3"));
    ASSERT_TRUE(Eventually([&] { return buffer.GetMediaStream().IsComplete(); }));
    // Starved and buffered again within one download is not news.
    buffer.GetMediaStream().OnStarved();
    buffer.GetMediaStream().OnBuffered();
    buffer.GetMediaStream().Close();
    EXPECT_EQ(Log(), (std::vector<std::string>{"first:27", "first:25"}));
    // No bytes define it.
    buffer.ComputeContentID();
    EXPECT_TRUE(buffer.GetContentID()->IsNull());
}

// Bytes no decoder plays fail the download, said once, with no buffered.
TEST_F(MusicBufferTest, BytesThatDoNotDecodeAreAnErrorNeverBuffered)
{
    const CSoundBytes headerThenZeros = MpegHeaderThen(CSoundBytes(40000, 0));
    const std::vector<std::string> files = {
        std::string(headerThenZeros.begin(), headerThenZeros.end()),
        [] {
            const CSoundBytes noise = MpegHeaderThen(NoiseBytes(40000));
            return std::string(noise.begin(), noise.end());
        }(),
        "These are notes, not music.\n",
        std::string("\0\0\0\x18"
                    "ftypmp42\0\0\0\0mp42isom",
                    24) +
            std::string(40000, '\x11'),
    };
    for (const std::string& bytes : files) {
        CScratchDirectory scratch;
        scratch.Write("music.mp3", bytes);
        CMusicBuffer buffer;
        buffer.AddListener(&m_First);
        buffer.GetMediaStream().Open(scratch.TextOf("music.mp3"));
        ASSERT_TRUE(Eventually([&] { return buffer.GetMediaStream().HasError(); }))
            << bytes.size() << " " << buffer.GetMediaStream().IsComplete() << buffer.GetMediaStream().IsBuffered();
        EXPECT_FALSE(buffer.GetMediaStream().WasBuffered());
        buffer.GetMediaStream().Close();
        EXPECT_EQ(Log(), (std::vector<std::string>{"first:27", "first:26"})) << bytes.substr(0, 8);
        std::lock_guard<std::mutex> guard(m_LogLock);
        m_Log.clear();
    }
}

TEST_F(MusicBufferTest, ListenerRemovedDuringAWalkIsSkippedAndTheOthersHearOnce)
{
    CMusicBuffer buffer;
    for (IMusicListener* music : {&m_First, &m_Second, &m_Third})
        buffer.AddListener(music);
    m_First.m_Action = [&] { buffer.RemoveListener(&m_Second); };
    buffer.NotifyListeners(kEventOnBuffered);
    EXPECT_EQ(Log(), (std::vector<std::string>{"first:25", "third:25"}));
    EXPECT_EQ(buffer.GetListenerCount(), 2);
}

TEST_F(MusicBufferTest, RemovalWaitsForACallOnAnotherThreadAndIsFinal)
{
    CMusicBuffer buffer;
    buffer.AddListener(&m_First);
    std::mutex gateLock;
    std::condition_variable gateChanged;
    bool inside = false;
    bool open = false;
    m_First.m_Action = [&] {
        std::unique_lock<std::mutex> lock(gateLock);
        inside = true;
        gateChanged.notify_all();
        gateChanged.wait(lock, [&] { return open; });
    };
    std::thread download([&] { buffer.NotifyListeners(kEventOnConnect); });
    {
        std::unique_lock<std::mutex> lock(gateLock);
        gateChanged.wait(lock, [&] { return inside; });
    }
    auto removal = std::async(std::launch::async, [&] { buffer.RemoveListener(&m_First); });
    EXPECT_EQ(removal.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    {
        std::lock_guard<std::mutex> lock(gateLock);
        open = true;
        gateChanged.notify_all();
    }
    removal.get();
    download.join();
    buffer.NotifyListeners(kEventOnBuffered);
    EXPECT_EQ(Log(), std::vector<std::string>{"first:27"});
}

}  // namespace
