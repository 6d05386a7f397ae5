#include "media/stream/MediaStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "StalledRead.h"
#include "WaitUntil.h"
#include "foundation/ScratchDirectory.h"
#include "media/stream/MediaStreamTestSupport.h"

namespace {

// A chunk that holds no MPEG audio header.
std::vector<uint8_t> Plain(size_t size)
{
    return std::vector<uint8_t>(size, 0x11);
}

// A chunk that starts with a 128 kbit/s MPEG-1 layer III header.
std::vector<uint8_t> Mpeg(size_t size)
{
    std::vector<uint8_t> bytes = Plain(size);
    const uint8_t header[] = {0xFF, 0xFB, 0x90, 0x00};
    std::copy(header, header + 4, bytes.begin());
    return bytes;
}

// The byte of a long download at a position: reading it back in order shows
// that no byte was lost or repeated when the window moved.
uint8_t PatternAt(int64_t position)
{
    return static_cast<uint8_t>((position * 7 + (position >> 8)) & 0xFF);
}

std::vector<uint8_t> Pattern(int64_t from, size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = PatternAt(from + static_cast<int64_t>(i));
    return bytes;
}

// Reads the stream to its end, checking the bytes against the pattern and the
// window against its bound; the bytes read.
int64_t ReadPatternToTheEnd(CMediaStream& stream, const std::vector<uint8_t>& pattern, int32_t window)
{
    std::vector<uint8_t> buffer(CMediaStream::kMaxRead);
    int64_t position = 0;
    for (;;) {
        const int32_t read = stream.Read(buffer.data(), CMediaStream::kMaxRead);
        if (read == 0)
            return position;
        if (position + read > static_cast<int64_t>(pattern.size()) ||
            std::memcmp(buffer.data(), pattern.data() + position, static_cast<size_t>(read)) != 0) {
            ADD_FAILURE() << "the bytes after " << position << " differ";
            return position;
        }
        position += read;
        EXPECT_LE(stream.GetHeldBytes(), window);
    }
}

class MediaStreamTest : public ::testing::Test {
protected:
    void SetUp() override { DownloadFrom(m_Stream, m_Source); }
    void TearDown() override
    {
        m_Source.End();
        m_Stream.Close();
    }

    // Feeds a chunk after time has moved on, and waits until it is downloaded.
    void FeedAfter(int32_t milliseconds, const std::vector<uint8_t>& chunk)
    {
        m_Time.AdvanceMilliseconds(milliseconds);
        const int32_t before = m_Stream.GetDownloaded();
        m_Source.Feed(chunk);
        ASSERT_TRUE(
            Eventually([&] { return m_Stream.GetDownloaded() == before + static_cast<int32_t>(chunk.size()); }));
    }

    CManualTimeSource m_Time;
    CFedSource m_Source;
    CMediaStream m_Stream{m_Time};
};

TEST_F(MediaStreamTest, SmallSourceCompletesBufferedWithItsLength)
{
    m_Stream.Open(u"http://example.test/music.mp3");
    EXPECT_EQ(m_Stream.GetLength(), CMediaStream::kLengthUnknown);
    FeedAfter(0, Plain(5000));
    m_Source.End();
    ASSERT_TRUE(Eventually([&] { return m_Stream.IsComplete(); }));
    EXPECT_TRUE(m_Stream.IsBuffered());
    EXPECT_TRUE(m_Stream.IsConnected());
    EXPECT_EQ(m_Stream.GetLength(), 5000);
    std::vector<uint8_t> buffer(9999);
    EXPECT_EQ(m_Stream.Read(buffer.data(), 9999), 5000);
    EXPECT_EQ(m_Stream.Read(buffer.data(), 9999), 0);
    EXPECT_FALSE(m_Stream.HasError());
}

TEST_F(MediaStreamTest, WithoutAnMpegHeaderBufferedOnlyWhenComplete)
{
    m_Stream.Open(u"http://example.test/music");
    for (int i = 0; i < 5; ++i)
        FeedAfter(200, Plain(8000));
    EXPECT_EQ(m_Stream.GetByteRate(), CMediaStream::kRateNotMeasured);
    EXPECT_FALSE(m_Stream.IsBuffered());
    m_Source.End();
    ASSERT_TRUE(Eventually([&] { return m_Stream.IsComplete(); }));
    EXPECT_TRUE(m_Stream.IsBuffered());
    EXPECT_EQ(m_Stream.GetByteRate(), CMediaStream::kRateNotMeasured);
}

TEST_F(MediaStreamTest, BuffersOnceTheRateAndTheLeadAreEnoughAndStarvesNearTheDownload)
{
    m_Stream.Open(u"http://example.test/music.mp3");
    // 8,000 bytes each 200 ms: the smoothed rate passes the 16,384 bytes a
    // second the header asks for at the second chunk, the lead at the third.
    FeedAfter(200, Mpeg(8000));
    EXPECT_EQ(m_Stream.GetByteRate(), 16384.0);
    FeedAfter(200, Plain(8000));
    EXPECT_FALSE(m_Stream.IsBuffered());
    FeedAfter(200, Plain(8000));
    EXPECT_TRUE(m_Stream.IsBuffered());

    std::vector<uint8_t> buffer(9999);
    EXPECT_EQ(m_Stream.Read(buffer.data(), 9999), 9999);
    EXPECT_EQ(buffer[0], 0xFF);
    EXPECT_EQ(m_Stream.Read(buffer.data(), 9999), 9999);
    // 4,002 bytes ahead: the stream starves and the reader waits.
    auto reader = std::async(std::launch::async, [&] { return m_Stream.Read(buffer.data(), 4000); });
    ASSERT_TRUE(Eventually([&] { return !m_Stream.IsBuffered(); }));
    EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    m_Source.End();
    EXPECT_EQ(reader.get(), 4000);
}

TEST_F(MediaStreamTest, SeeksStayInsideTheDownloadedBytes)
{
    m_Stream.Open(u"http://example.test/music.mp3");
    FeedAfter(0, Plain(3000));
    EXPECT_EQ(m_Stream.Seek(kSeekBegin, 3000), -1);
    EXPECT_EQ(m_Stream.Seek(kSeekBegin, 2999), 0);
    EXPECT_EQ(m_Stream.Seek(kSeekCurrent, 1), -1);
    EXPECT_EQ(m_Stream.Seek(kSeekCurrent, -2999), 0);
    EXPECT_EQ(m_Stream.Tell(), 0);
    // From the end: length - 1, whatever the offset; reads there give nothing at once.
    EXPECT_EQ(m_Stream.Seek(kSeekEnd, -128), 0);
    EXPECT_EQ(m_Stream.Tell(), CMediaStream::kLengthUnknown - 1);
    uint8_t buffer[128];
    EXPECT_EQ(m_Stream.Read(buffer, 128), 0);
    EXPECT_FALSE(m_Stream.HasError());
    m_Source.End();
    ASSERT_TRUE(Eventually([&] { return m_Stream.IsComplete(); }));
    EXPECT_EQ(m_Stream.Seek(kSeekEnd, 0), 0);
    EXPECT_EQ(m_Stream.Tell(), 2999);
    EXPECT_EQ(m_Stream.Read(buffer, 128), 1);
}

TEST_F(MediaStreamTest, ReadOfTenThousandBytesIsAnError)
{
    std::vector<uint8_t> buffer(10000);
    EXPECT_EQ(m_Stream.Read(buffer.data(), 10000), 0);
    EXPECT_TRUE(m_Stream.HasError());
}

TEST_F(MediaStreamTest, WaitingReaderIsReleasedByAFailureOrAClose)
{
    for (bool byFailure : {true, false}) {
        SCOPED_TRACE(byFailure ? "failure" : "close");
        CFedSource source;
        CMediaStream stream(m_Time);
        DownloadFrom(stream, source);
        stream.Open(u"http://example.test/music.mp3");
        source.Feed(Plain(100));
        uint8_t buffer[100];
        auto reader = std::async(std::launch::async, [&] { return stream.Read(buffer, 100); });
        EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
        std::thread closer;
        if (byFailure)
            source.Fail();
        else
            closer = std::thread([&] { stream.Close(); });
        // A failure after bytes came is a cut: they are read, then nothing.
        EXPECT_EQ(reader.get(), byFailure ? 100 : 0);
        EXPECT_EQ(stream.WasCut(), byFailure);
        EXPECT_EQ(stream.Read(buffer, 100), 0);
        EXPECT_FALSE(stream.HasError());
        // The download itself ends when its source does.
        source.End();
        if (closer.joinable())
            closer.join();
    }
}

TEST_F(MediaStreamTest, UnknownSchemeFailsBeforeConnecting)
{
    CMediaStream stream(m_Time);
    stream.Open(u"gopher://example.test/music.mp3");
    ASSERT_TRUE(Eventually([&] { return stream.HasError(); }));
    EXPECT_FALSE(stream.IsConnected());
    uint8_t buffer[10];
    EXPECT_EQ(stream.Read(buffer, 10), 0);
}

TEST_F(MediaStreamTest, DownloadsALocalFileAndStartsOverOnOpen)
{
    CScratchDirectory scratch;
    scratch.Write("a.bin", std::string(250000, 'a'));
    scratch.Write("b.bin", std::string(10, 'b'));
    CMediaStream stream(m_Time);
    for (const char* name : {"a.bin", "b.bin"}) {
        stream.Open(scratch.TextOf(name));
        ASSERT_TRUE(Eventually([&] { return stream.IsComplete(); }));
        EXPECT_EQ(stream.GetLength(), name[0] == 'a' ? 250000 : 10);
        uint8_t byte = 0;
        EXPECT_EQ(stream.Read(&byte, 1), 1);
        EXPECT_EQ(byte, static_cast<uint8_t>(name[0]));
    }
    stream.Close();
    EXPECT_EQ(stream.GetDownloaded(), 0);
    EXPECT_FALSE(stream.IsComplete());
}

// Without a cache, a stream longer than its window holds the window at most:
// full, it counts as buffered and waits for the reader, which reads every
// byte in order to the end; what the window left behind cannot be sought
// back to.
TEST_F(MediaStreamTest, ALongStreamKeepsAWindowAndPlaysThroughEveryByte)
{
    constexpr int32_t kWindow = 1000 * 1000;
    auto loads = CMediaLoads::Make(CMediaLoads::kHeldBytes, 1, 1, kWindow, CMediaLoads::kVideoThreads,
                                   CMediaLoads::kVideoLoadThreads, 0);
    m_Stream.SetMediaLoads(loads);
    const int64_t total = 3 * kWindow + 123;
    const std::vector<uint8_t> pattern = Pattern(0, static_cast<size_t>(total));
    m_Source.Feed(pattern);
    m_Source.End();
    m_Stream.Open(u"http://example.test/long.ogg");
    ASSERT_TRUE(Eventually([&] { return m_Stream.IsHeldBack(); }));
    EXPECT_EQ(m_Stream.GetHeldBytes(), kWindow);
    EXPECT_EQ(loads->GetMemory()->GetHeld(), kWindow);
    EXPECT_TRUE(m_Stream.IsBuffered());
    EXPECT_FALSE(m_Stream.IsComplete());

    EXPECT_EQ(ReadPatternToTheEnd(m_Stream, pattern, kWindow), total);
    EXPECT_TRUE(m_Stream.IsComplete());
    EXPECT_EQ(m_Stream.GetLength(), total);
    EXPECT_FALSE(m_Stream.HasError());
    EXPECT_EQ(m_Stream.Seek(kSeekBegin, 0), -1);
    EXPECT_EQ(m_Stream.Seek(kSeekBegin, static_cast<int32_t>(total) - 1), 0);
    m_Stream.Close();
    EXPECT_EQ(loads->GetMemory()->GetHeld(), 0);
}

// With a cache, the bytes past the window go on in an unnamed file of the
// cache folder: the download runs to its end without a reader, the window's
// memory is given back, and every byte can be read again from the start.
// A cache smaller than the stream makes a ring of the file: read in order,
// every byte still comes once, but the start is gone.
TEST_F(MediaStreamTest, ALongStreamGoesOnInACacheFileWholeOrAsARing)
{
    CScratchDirectory home;
    ::setenv("ZM_CONFIG_HOME", home.Of("config").c_str(), 1);
    constexpr int32_t kWindow = 1000 * 1000;
    const int64_t total = 3 * kWindow + 123;
    const std::vector<uint8_t> pattern = Pattern(0, static_cast<size_t>(total));
    for (const int64_t cache : {CMediaLoads::kCachedBytes, int64_t{2} << 20}) {
        SCOPED_TRACE(cache);
        auto loads = CMediaLoads::Make(CMediaLoads::kHeldBytes, 1, 1, kWindow, CMediaLoads::kVideoThreads,
                                       CMediaLoads::kVideoLoadThreads, cache);
        CFedSource source;
        CMediaStream stream(m_Time);
        DownloadFrom(stream, source);
        stream.SetMediaLoads(loads);
        source.Feed(pattern);
        source.End();
        stream.Open(u"http://example.test/long.ogg");
        const bool whole = cache > total;
        ASSERT_TRUE(Eventually([&] { return whole ? stream.IsComplete() : stream.IsHeldBack(); }));
        EXPECT_TRUE(stream.IsCached());
        EXPECT_EQ(loads->GetMemory()->GetHeld(), 0);
        EXPECT_LE(loads->GetCache()->GetHeld(), cache);
        for (int round = 0; round < (whole ? 2 : 1); ++round) {
            EXPECT_EQ(ReadPatternToTheEnd(stream, pattern, kWindow), total);
            EXPECT_EQ(stream.Seek(kSeekBegin, 0), whole ? 0 : -1);
        }
        EXPECT_EQ(stream.GetLength(), total);
        EXPECT_FALSE(stream.HasError());
        stream.Close();
        EXPECT_EQ(loads->GetCache()->GetHeld(), 0);
    }
    // Unnamed: nothing was ever left in the folder.
    EXPECT_TRUE(std::filesystem::is_empty(home.Of("config/cache/media")));
    ::unsetenv("ZM_CONFIG_HOME");
}

// The streams of a presentation share its media memory: one that fills it
// waits for its reader; one that finds no room fails; room given back serves
// the next download.
TEST_F(MediaStreamTest, StreamsShareThePresentationsMediaMemory)
{
    const int64_t capacity = 25 * CMediaStream::kBlockBytes;
    auto loads = CMediaLoads::Make(capacity, CMediaLoads::kStreamThreads, CMediaLoads::kImageThreads,
                                   CMediaLoads::kStreamWindowBytes, CMediaLoads::kVideoThreads,
                                   CMediaLoads::kVideoLoadThreads, 0);
    m_Stream.SetMediaLoads(loads);
    m_Source.Feed(Pattern(0, 3 * 1000 * 1000));
    m_Stream.Open(u"http://example.test/first.mp3");
    ASSERT_TRUE(Eventually([&] { return m_Stream.IsHeldBack(); }));
    EXPECT_EQ(loads->GetMemory()->GetHeld(), capacity);
    EXPECT_TRUE(m_Stream.IsBuffered());

    CFedSource otherSource;
    CMediaStream other(m_Time);
    DownloadFrom(other, otherSource);
    other.SetMediaLoads(loads);
    otherSource.Feed(Plain(1000));
    otherSource.End();
    other.Open(u"http://example.test/second.mp3");
    ASSERT_TRUE(Eventually([&] { return other.HasError(); }));
    EXPECT_EQ(other.GetHeldBytes(), 0);
    EXPECT_EQ(loads->GetMemory()->GetHeld(), capacity);

    m_Stream.Close();
    EXPECT_EQ(loads->GetMemory()->GetHeld(), 0);
    other.Open(u"http://example.test/second.mp3");
    ASSERT_TRUE(Eventually([&] { return other.IsComplete(); }));
    EXPECT_FALSE(other.HasError());
    EXPECT_EQ(other.GetLength(), 1000);
}

// Downloads share the presentation's few stream threads: the others wait
// their turn, and a stream that waits for its reader gives its thread back.
TEST_F(MediaStreamTest, DownloadsPastTheStreamThreadsWaitTheirTurn)
{
    constexpr int32_t kWindow = 1000 * 1000;
    auto loads = CMediaLoads::Make(CMediaLoads::kHeldBytes, 2, 1, kWindow, CMediaLoads::kVideoThreads,
                                   CMediaLoads::kVideoLoadThreads, 0);
    constexpr int kStreams = 5;
    std::vector<std::unique_ptr<CFedSource>> sources;
    std::vector<std::unique_ptr<CMediaStream>> streams;
    for (int i = 0; i < kStreams; ++i) {
        sources.push_back(std::make_unique<CFedSource>());
        streams.push_back(std::make_unique<CMediaStream>(m_Time));
        DownloadFrom(*streams.back(), *sources.back());
        streams.back()->SetMediaLoads(loads);
        streams.back()->Open(u"http://example.test/music.mp3");
    }
    auto connected = [&] {
        return std::count_if(streams.begin(), streams.end(), [](const auto& s) { return s->IsConnected(); });
    };
    ASSERT_TRUE(Eventually([&] { return connected() == 2; }));
    // A window filled and waiting for its reader lets the next one in.
    const int32_t fed = 3 * kWindow;
    sources[0]->Feed(Pattern(0, fed));
    ASSERT_TRUE(Eventually([&] { return streams[0]->IsHeldBack(); }));
    ASSERT_TRUE(Eventually([&] { return connected() == 3; }));
    // A completed one too.
    sources[1]->End();
    ASSERT_TRUE(Eventually([&] { return connected() == 4; }));
    EXPECT_LE(loads->GetStreamPool().GetThreadCount(), 2u);
    // As its reader makes room, the first takes a thread again and goes on.
    std::vector<uint8_t> buffer(CMediaStream::kMaxRead);
    for (int32_t read = 0; read < kWindow / 2;)
        read += streams[0]->Read(buffer.data(), CMediaStream::kMaxRead);
    // Queued behind the last one, it goes on once two downloads end.
    sources[2]->End();
    sources[3]->End();
    ASSERT_TRUE(Eventually([&] { return streams[0]->GetDownloaded() > kWindow; }));
    EXPECT_LT(streams[0]->GetDownloaded(), fed);
    for (auto& source : sources)
        source->End();
    for (auto& stream : streams)
        stream->Close();
}

}  // namespace

// A download stalled for good in a read of its source (a file on a share
// that went away): the close gives its job up after a short grace rather
// than wait with it, and the stream and its block go; once the read is let
// go the job touches neither.
TEST(MediaStreamStall, TheCloseGivesUpADownloadStalledInARead)
{
    CStalledRead stalled;
    const int parkedBefore = CThreadWatch::GetParkedCount();
    CStalledStream source(stalled);
    {
        CMediaStream stream;
        stream.SetConnectionFactory([&](const CURL& url) { return std::make_unique<CSourceConnection>(url, source); });
        stream.Open(u"http://example.test/music.mp3");
        ASSERT_TRUE(WaitUntil([&] { return stalled.Entered() == 1; })) << "the download to stall in its read";
        const auto before = std::chrono::steady_clock::now();
        stream.Close();
        const auto closeMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before).count();
        std::printf("close of a stalled download: %lld ms\n", static_cast<long long>(closeMs));
        EXPECT_FALSE(stream.IsDownloading());
    }
    stalled.Release();
    ASSERT_TRUE(WaitUntil([&] { return CThreadWatch::GetParkedCount() == parkedBefore + 1; }))
        << "the download's thread to park once let go";
    EXPECT_EQ(stalled.Returned(), 0);
}
