// Sound and music buffers as the components use them: a sound buffer's
// bytes played by overlapping instances, a music buffer's download played
// while it still downloads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "foundation/ScratchDirectory.h"
#include "media/buffers/MusicBuffer.h"
#include "media/buffers/SoundBuffer.h"
#include "media/sound/SoundTestSupport.h"
#include "media/stream/MediaStreamTestSupport.h"

namespace {

using AudioBufferPlaybackTest = CManualSoundTest;

TEST_F(AudioBufferPlaybackTest, OverlappingInstancesOfOneSoundBuffer)
{
    // 4,410 frames at 44,100 Hz last 100 ms. Two instances in step at amplitude 8,000 peak near
    // 16,000, inside the 16-bit range, so no clipping spoils the exact comparison below.
    const CSoundBytes wav = MakeWav(SineFrames(4410, 440.0, 2, 44100, 8000.0));
    CSoundBuffer buffer;
    buffer.SetData(wav.data(), static_cast<int32_t>(wav.size()));
    std::unique_ptr<CInputStream> first;
    std::unique_ptr<CInputStream> second;
    buffer.CreateInputStream(first);
    buffer.CreateInputStream(second);
    m_System->CreateStream(first.get(), 1, false, 0, 100, 0);
    m_System->Play(1);
    const std::vector<int16_t> alone = Pump(100);
    m_System->CreateStream(second.get(), 2, false, 0, 100, 0);
    // Replacing the bytes leaves the playing instances as they were.
    buffer.SetData(nullptr, 0);
    // Instance 1 is already 100 frames in. Stop takes it back to its start, so PlayAll runs both
    // from frame 0 and each mixed sample must be twice the one heard alone.
    m_System->Stop(1);
    m_System->PlayAll();
    const std::vector<int16_t> both = Pump(100);
    for (size_t i = 0; i < alone.size(); ++i)
        ASSERT_EQ(both[i], 2 * alone[i]) << i;
    // 100 of the 4,410 frames are already mixed, so this runs past the end of both.
    Pump(4410);
    EXPECT_TRUE(m_System->IsEnded(1));
    EXPECT_TRUE(m_System->IsEnded(2));
    // The system got raw pointers while the unique_ptrs still own the streams, so it must let go
    // of them before they are destroyed.
    m_System->CloseAllStreams();
}

TEST_F(AudioBufferPlaybackTest, MusicPlaysWhileItDownloads)
{
    const CSoundBytes mp3 = MakeTone(ETone::Mp3, 3);
    ASSERT_GT(mp3.size(), 40000u);
    CManualTimeSource time;
    CFedSource source;
    CMusicBuffer buffer(time);
    CMediaStream& stream = buffer.GetMediaStream();
    DownloadFrom(stream, source);
    stream.Open(u"http://example.test/tone.mp3");
    // 8,000 bytes every 200 ms of the download's clock: more than 128 kbit/s.
    std::atomic<bool> stop{false};
    // Feeding needs its own thread, since a starved Pump holds up this one.
    std::thread feeder([&] {
        for (size_t at = 0; at < mp3.size() && !stop; at += 8000) {
            time.AdvanceMilliseconds(200);
            source.Feed(CSoundBytes(mp3.begin() + static_cast<ptrdiff_t>(at),
                                    mp3.begin() + static_cast<ptrdiff_t>(std::min(at + 8000, mp3.size()))));
            const int32_t expected = static_cast<int32_t>(std::min(at + 8000, mp3.size()));
            // Waiting until each piece is counted before the clock moves again keeps 8,000 bytes
            // to every 200 ms, which is 320 kbit/s; stop ends the wait early.
            Eventually([&] { return stop || stream.GetDownloaded() == expected; });
        }
        source.End();
    });
    ASSERT_TRUE(Eventually([&] { return stream.IsBuffered(); }));
    m_System->CreateStream(&stream, 7, false, 0, 100, 0);
    EXPECT_NEAR(m_System->GetLength(7), 3000, 27);
    m_System->Play(7);
    // Pumps block while the download starves, and go on as it comes.
    int16_t peak = 0;
    // 40 pumps of 4,410 frames make 4 s, enough for the 3 s tone, and bound the loop if the end is
    // never reported.
    for (int i = 0; i < 40 && !m_System->IsEnded(7); ++i) {
        for (int16_t sample : Pump(4410))
            peak = std::max(peak, sample);
    }
    EXPECT_TRUE(m_System->IsEnded(7));
    // Silence would reach the end as well; the peak shows that the tone was heard.
    EXPECT_GT(peak, 2000);
    m_System->CloseStream(7);
    stop = true;
    feeder.join();
}

TEST_F(AudioBufferPlaybackTest, MusicOpenedBeforeItsEndWasKnownSeeksBothWaysAsItDownloads)
{
    const CSoundBytes mp3 = MakeSweep(ETone::Mp3, 6);
    ASSERT_GT(mp3.size(), 60000u);
    // At an even bit rate 2.5 s of the 6 s lies 5/12 of the way in: byte 25,000 of 60,000, inside
    // the 36,000 that are fed first.
    const size_t held = mp3.size() - 24000;
    CManualTimeSource time;
    CFedSource source;
    CMusicBuffer buffer(time);
    CMediaStream& stream = buffer.GetMediaStream();
    DownloadFrom(stream, source);
    stream.Open(u"http://example.test/sweep.mp3");
    // Faster than the music needs, but the last 24,000 bytes are held back.
    for (size_t at = 0; at < held; at += 8000) {
        time.AdvanceMilliseconds(200);
        const size_t end = std::min(at + 8000, held);
        source.Feed(CSoundBytes(mp3.begin() + static_cast<ptrdiff_t>(at), mp3.begin() + static_cast<ptrdiff_t>(end)));
        ASSERT_TRUE(Eventually([&] { return stream.GetDownloaded() == static_cast<int32_t>(end); }));
    }
    ASSERT_TRUE(stream.IsBuffered());
    m_System->CreateStream(&stream, 7, false, 0, 100, 0);
    m_System->Play(7);
    // Each call pumps 4,410 frames and so moves playback on by 100 ms: after the seek to 2.5 the
    // position is 2.6, and the seek to 1.0 goes back from there.
    const auto heard = [&] { return SweepStartAt(Pump(4410)); };
    EXPECT_NEAR(heard(), 0.0, 0.02);
    m_System->SetTime(7, 2.5f);
    EXPECT_NEAR(heard(), 2.5, 0.02) << "forwards while it downloads";
    m_System->SetTime(7, 1.0f);
    EXPECT_NEAR(heard(), 1.0, 0.02) << "backwards while it downloads";

    source.Feed(CSoundBytes(mp3.begin() + static_cast<ptrdiff_t>(held), mp3.end()));
    source.End();
    // The last two seeks are meant for a complete stream, so the tail must have arrived first.
    ASSERT_TRUE(Eventually([&] { return stream.IsComplete(); }));
    m_System->SetTime(7, 5.0f);
    EXPECT_NEAR(heard(), 5.0, 0.02) << "forwards once complete";
    m_System->SetTime(7, 0.5f);
    EXPECT_NEAR(heard(), 0.5, 0.02) << "backwards once complete";
    EXPECT_FALSE(m_System->IsEnded(7));
    m_System->CloseStream(7);
}

TEST_F(AudioBufferPlaybackTest, CompletedOggDownloadKnowsItsLengthAndPlaysToItsEnd)
{
    // Declared before the buffer, so that the directory outlives the stream reading from it.
    CScratchDirectory scratch;
    const CSoundBytes ogg = MakeTone(ETone::Ogg);
    scratch.Write("tone.ogg", std::string(ogg.begin(), ogg.end()));
    CMusicBuffer buffer;
    CMediaStream& stream = buffer.GetMediaStream();
    stream.Open(scratch.TextOf("tone.ogg"));
    ASSERT_TRUE(Eventually([&] { return stream.IsComplete(); }));
    // Its seeks from the end land on its last byte, whatever the offset; the
    // length is known all the same.
    m_System->CreateStream(&stream, 7, false, 0, 100, 0);
    EXPECT_EQ(m_System->GetLength(7), 1000);
    m_System->Play(7);
    // 44,099 frames stop one short of the 1,000 ms; the single frame pumped next must end the
    // stream, so an end one frame early or late fails.
    Pump(44100 - 1);
    EXPECT_FALSE(m_System->IsEnded(7));
    Pump(1);
    EXPECT_TRUE(m_System->IsEnded(7));
    m_System->CloseStream(7);
}

}  // namespace
