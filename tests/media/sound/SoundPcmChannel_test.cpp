/*
 * Drives a PCM channel through a sound library on a manual output. A test writes numbered frames
 * into the channel, pumps the output so that the library mixes them, and compares the samples
 * collected with the frame numbers. Mixing happens when the test pumps, so the counts of queued
 * and mixed frames are exact.
 */
#include "media/sound/SoundPcmChannel.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "media/sound/ManualSoundOutput.h"
#include "media/sound/SoundLibrary.h"

namespace {

// Stereo frames whose left sample is the frame's number and right its negation.
std::vector<int16_t> NumberedFrames(int32_t first, int32_t count)
{
    std::vector<int16_t> samples;
    for (int32_t i = first; i < first + count; ++i) {
        samples.push_back(static_cast<int16_t>(i));
        samples.push_back(static_cast<int16_t>(-i));
    }
    return samples;
}

class SoundPcmChannelTest : public testing::Test {
protected:
    SoundPcmChannelTest() { EXPECT_TRUE(library.Init(44100, 4, 0, output)); }

    // Clears what earlier pumps left, so the result holds the frames of this call alone.
    std::vector<int16_t> Pump(int32_t frames)
    {
        output->ClearSamples();
        output->Pump(frames);
        return output->GetSamples();
    }

    std::shared_ptr<CManualSoundOutput> output = std::make_shared<CManualSoundOutput>();
    CSoundLibrary library;
    std::shared_ptr<CSoundPcmChannel> pcm = std::make_shared<CSoundPcmChannel>(100);
};

TEST_F(SoundPcmChannelTest, WrittenFramesPlayInOrderAndAStarvingChannelStandsStill)
{
    EXPECT_EQ(library.GetMixRate(), 44100);
    const int32_t handle = library.PlayPcm(pcm, false);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(pcm->Write(NumberedFrames(1, 60).data(), 60), 60);
    EXPECT_EQ(Pump(40), NumberedFrames(1, 40));
    // 20 left: then silence, and what comes next follows on.
    std::vector<int16_t> expected = NumberedFrames(41, 20);
    // The size is in samples: 30 stereo frames are 60 samples, 40 of them sounding and 20 silent.
    expected.resize(2 * 30, 0);
    EXPECT_EQ(Pump(30), expected);
    EXPECT_EQ(pcm->Write(NumberedFrames(61, 10).data(), 10), 10);
    EXPECT_EQ(Pump(10), NumberedFrames(61, 10));
    // 40 + 20 + 10: the 10 frames of silence while starving are not counted.
    EXPECT_EQ(pcm->GetFramesMixed(), 70);
}

TEST_F(SoundPcmChannelTest, WritesStopAtTheCapacityAndWrapAroundTheRing)
{
    library.PlayPcm(pcm, false);
    EXPECT_EQ(pcm->Write(NumberedFrames(1, 150).data(), 150), 100);
    EXPECT_FALSE(pcm->WaitForRoom(1, 0));
    EXPECT_EQ(Pump(70), NumberedFrames(1, 70));
    EXPECT_TRUE(pcm->WaitForRoom(70, 0));
    // The first write took frames 1 to 100 and refused the rest, so the writer goes on at 101.
    // With 30 frames still queued, these 70 fill the ring again across its end.
    EXPECT_EQ(pcm->Write(NumberedFrames(101, 70).data(), 70), 70);
    EXPECT_EQ(Pump(100), NumberedFrames(71, 100));
    EXPECT_EQ(pcm->GetQueuedFrames(), 0);
}

TEST_F(SoundPcmChannelTest, ChannelOperationsApplyAndStopFreesTheChannel)
{
    const int32_t handle = library.PlayPcm(pcm, true);
    pcm->Write(NumberedFrames(1000, 50).data(), 50);
    EXPECT_EQ(Pump(10), std::vector<int16_t>(20, 0));  // paused: nothing taken
    EXPECT_EQ(pcm->GetQueuedFrames(), 50);
    EXPECT_TRUE(library.SetPaused(handle, false));
    EXPECT_TRUE(library.SetPan(handle, 0));  // left only
    // Frame 1000 is still the first, since the paused pump took nothing; the pan silences its
    // right sample, -1000.
    const std::vector<int16_t> left = Pump(1);
    EXPECT_EQ(left, (std::vector<int16_t>{1000, 0}));
    pcm->Clear();
    EXPECT_EQ(Pump(5), std::vector<int16_t>(10, 0));
    EXPECT_TRUE(library.StopSound(handle));
    EXPECT_FALSE(library.IsPlaying(handle));
    pcm->Write(NumberedFrames(1, 5).data(), 5);
    EXPECT_EQ(Pump(5), std::vector<int16_t>(10, 0));
}

TEST_F(SoundPcmChannelTest, AClosedLibraryPlaysNoSamples)
{
    library.Close();
    EXPECT_EQ(library.PlayPcm(pcm, false), -1);
    EXPECT_EQ(library.GetMixRate(), 0);
}

TEST_F(SoundPcmChannelTest, AWriterWaitingForRoomIsReleasedByTheMix)
{
    library.PlayPcm(pcm, false);
    pcm->Write(NumberedFrames(0, 100).data(), 100);
    std::thread writer([&] { EXPECT_TRUE(pcm->WaitForRoom(30, 5000)); });
    // Gives the writer time to block on the full ring. The pump then frees 40 frames, more than
    // the 30 it wants; if the pump came first, the wait would succeed at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    output->Pump(40);
    writer.join();
}

}  // namespace
