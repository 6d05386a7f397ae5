/*
 * Checks which events a music buffer passes to its listeners as its media stream connects, buffers
 * or fails, and how listeners can be removed while an event is being delivered. The fixture's
 * listeners append to one log under one mutex, so a test can compare the whole sequence as
 * strings. In that log 25 is buffered, 26 is error and 27 is connect. Tests that depend on
 * download speed use a clock moved by hand and a source fed by hand: a piece is fed, the stream
 * counts it, and only then does time advance.
 */
#include "media/buffers/MusicBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/ScratchDirectory.h"
#include "foundation/threads/TimeSource.h"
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
            // The lock ends before the action runs, so an action that blocks or calls back into
            // the buffer does not keep other threads out of the log.
            std::lock_guard<std::mutex> guard(m_LogLock);
            m_Log.push_back(m_Name + ":" + std::to_string(eventId));
        }
        if (m_Action)
            m_Action();
    }

    // Runs on whichever thread delivers the event, after the entry is logged. It has no lock of
    // its own, so set it before events can arrive from another thread.
    std::function<void()> m_Action;

private:
    std::string m_Name;
    std::vector<std::string>& m_Log;
    std::mutex& m_LogLock;
};

class MusicBufferTest : public ::testing::Test {
protected:
    // Returns a copy taken under the lock, so a comparison never walks a vector that a download
    // thread is still appending to.
    std::vector<std::string> Log()
    {
        std::lock_guard<std::mutex> guard(m_LogLock);
        return m_Log;
    }

    // The log and its mutex are declared before the listeners, which keep references to both;
    // members are destroyed in reverse order, so the listeners go first.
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
    // The stream fails on this scheme without connecting, which is why the expected log has no 27
    // before the errors.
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
    // Closing comes before the log is read, so no late event from the download can slip in after
    // the comparison.
    buffer.GetMediaStream().Close();
    EXPECT_EQ(Log(), (std::vector<std::string>{"first:27", "first:25"}));
    // No bytes define it.
    buffer.ComputeContentID();
    EXPECT_TRUE(buffer.GetContentID()->IsNull());
}

// Bytes no decoder plays fail the download, said once, with no buffered:
// read from a file at once, and as a download fast enough to count as
// buffered before it ends (the bytes are judged part-way then). A lone frame
// that gives no sound before bytes that are no frames plays no more than
// the rest.
TEST_F(MusicBufferTest, BytesThatDoNotDecodeAreAnErrorNeverBuffered)
{
    const std::string text = "These are notes, not music.\n";
    const std::vector<CSoundBytes> files = {
        MpegHeaderThen(CSoundBytes(40000, 0)),
        MpegHeaderThen(NoiseBytes(40000)),
        SoundlessFrameThen(CSoundBytes(200000, 0), true),
        SoundlessFrameThen(NoiseBytes(300000), true),
        SoundlessFrameThen(CSoundBytes(200000, 0), false),
        SoundlessFrameThen(NoiseBytes(300000), false),
        CSoundBytes(text.begin(), text.end()),
        [] {
            // The length 24 is given because the literal holds zero bytes, at which a string built
            // from a bare pointer would stop. The literal is split after \x18 because the f of
            // ftyp is a hex digit and would be read as part of the escape.
            const std::string mp4 = std::string(
                                        "\0\0\0\x18"
                                        "ftypmp42\0\0\0\0mp42isom",
                                        24) +
                                    std::string(40000, '\x11');
            return CSoundBytes(mp4.begin(), mp4.end());
        }(),
    };
    for (const bool downloaded : {false, true}) {
        for (size_t file = 0; file < files.size(); ++file) {
            SCOPED_TRACE(std::to_string(file) + (downloaded ? " downloaded" : " from a file"));
            const CSoundBytes& bytes = files[file];
            CScratchDirectory scratch;
            // The clock and the source are declared before the buffer that uses them, so they
            // outlive it. Time stands still except where the test advances it, so the measured
            // speed does not depend on the machine.
            CManualTimeSource time;
            CFedSource source;
            CMusicBuffer buffer(time);
            CMediaStream& stream = buffer.GetMediaStream();
            buffer.AddListener(&m_First);
            if (!downloaded) {
                scratch.Write("music.mp3", std::string(bytes.begin(), bytes.end()));
                stream.Open(scratch.TextOf("music.mp3"));
            } else {
                // 16,000 bytes every 200 ms, five times what 128 kbit/s needs.
                DownloadFrom(stream, source);
                stream.Open(u"http://example.test/music.mp3");
                constexpr size_t kPiece = 16000;
                // Feeding stops as soon as the stream fails, since some inputs are rejected
                // part-way and the rest would go unread. The last piece is cut to what is left:
                // the 28-byte text goes out as one piece of 28 bytes.
                for (size_t at = 0; at < bytes.size() && !stream.HasError(); at += kPiece) {
                    const size_t end = std::min(bytes.size(), at + kPiece);
                    source.Feed(CSoundBytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                            bytes.begin() + static_cast<std::ptrdiff_t>(end)));
                    // The piece must be counted before the clock moves, or its bytes would fall
                    // into a later interval and change the speed the stream sees.
                    ASSERT_TRUE(Eventually(
                        [&] { return stream.GetDownloaded() == static_cast<int32_t>(end) || stream.HasError(); }));
                    EXPECT_FALSE(stream.WasBuffered()) << "after " << end << " bytes";
                    time.AdvanceMilliseconds(200);
                }
                // An input that has not failed part-way can be judged only once the source ends.
                source.End();
            }
            ASSERT_TRUE(Eventually([&] { return stream.HasError(); }));
            EXPECT_FALSE(stream.WasBuffered());
            stream.Close();
            EXPECT_EQ(Log(), (std::vector<std::string>{"first:27", "first:26"}));
            // The log is shared by all the rounds, so it is emptied for the next one. The lock is
            // taken only after Log() has returned, because Log() locks the same mutex, which is
            // not recursive.
            std::lock_guard<std::mutex> guard(m_LogLock);
            m_Log.clear();
        }
    }
}

// A real music fed the same way counts as buffered part-way, as it plays.
TEST_F(MusicBufferTest, AMusicDownloadedFastEnoughIsBufferedBeforeItEnds)
{
    const CSoundBytes tone = MakeTone(ETone::Mp3, 4);
    CManualTimeSource time;
    CFedSource source;
    CMusicBuffer buffer(time);
    CMediaStream& stream = buffer.GetMediaStream();
    buffer.AddListener(&m_First);
    DownloadFrom(stream, source);
    stream.Open(u"http://example.test/music.mp3");
    constexpr size_t kPiece = 16000;
    // Feeds full pieces as long as they start in the first half, which stays inside the tone if it
    // holds at least one whole piece. A tone of 64,000 bytes would get the pieces at 0 and 16,000
    // and then stop.
    for (size_t at = 0; at < tone.size() / 2; at += kPiece) {
        source.Feed(CSoundBytes(tone.begin() + static_cast<std::ptrdiff_t>(at),
                                tone.begin() + static_cast<std::ptrdiff_t>(at + kPiece)));
        ASSERT_TRUE(Eventually([&] { return stream.GetDownloaded() == static_cast<int32_t>(at + kPiece); }));
        time.AdvanceMilliseconds(200);
    }
    ASSERT_TRUE(Eventually([&] { return stream.IsBuffered(); }));
    // Half of the tone is still held back, so buffered was decided from the speed and not from the
    // download ending.
    EXPECT_FALSE(stream.IsComplete());
    source.End();
    stream.Close();
    EXPECT_EQ(Log(), (std::vector<std::string>{"first:27", "first:25"}));
}

TEST_F(MusicBufferTest, ListenerRemovedDuringAWalkIsSkippedAndTheOthersHearOnce)
{
    CMusicBuffer buffer;
    for (IMusicListener* music : {&m_First, &m_Second, &m_Third})
        buffer.AddListener(music);
    // The removal comes from inside the walk, on the same thread, so RemoveListener must not wait
    // there for the running call to finish.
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
    // Holds the delivery inside FireEvent until the gate opens. The wait gives up gateLock, so the
    // test thread can take it to see inside and to set open.
    m_First.m_Action = [&] {
        std::unique_lock<std::mutex> lock(gateLock);
        inside = true;
        gateChanged.notify_all();
        gateChanged.wait(lock, [&] { return open; });
    };
    std::thread download([&] { buffer.NotifyListeners(kEventOnConnect); });
    {
        // Without this wait the removal could run before the delivery had begun and would have
        // nothing to wait for.
        std::unique_lock<std::mutex> lock(gateLock);
        gateChanged.wait(lock, [&] { return inside; });
    }
    // The async policy starts the removal at once; a deferred task would not start under wait_for,
    // which would then report deferred instead of timeout.
    auto removal = std::async(std::launch::async, [&] { buffer.RemoveListener(&m_First); });
    EXPECT_EQ(removal.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    {
        std::lock_guard<std::mutex> lock(gateLock);
        open = true;
        gateChanged.notify_all();
    }
    removal.get();
    download.join();
    // Once RemoveListener has returned the listener hears nothing more, so the log keeps its
    // single connect entry.
    buffer.NotifyListeners(kEventOnBuffered);
    EXPECT_EQ(Log(), std::vector<std::string>{"first:27"});
}

}  // namespace
