#include "media/stream/MediaStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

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
        EXPECT_EQ(reader.get(), 0);
        EXPECT_EQ(stream.HasError(), byFailure);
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

}  // namespace
