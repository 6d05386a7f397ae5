/*
 * Runs the SDL sound output on SDL's own dummy and disk drivers, so no sound hardware is needed.
 * Each test names its driver in the environment before opening the output. CCountingMix numbers
 * the frames it is asked for, so that a lost, repeated or altered frame shows in the file the disk
 * driver writes. WaitFor bridges the gap between the test's thread and the device's, and the last
 * test puts a whole CSoundSystem on top.
 */
#include "platform/SdlSoundOutput.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "foundation/ScratchDirectory.h"
#include "media/sound/SoundTestSupport.h"

namespace {

// Writes frame numbers: left the count's low 15 bits, right a marker.
class CCountingMix : public ISoundMixSource {
public:
    void Prepare(int32_t) override { m_Prepared = true; }
    void Mix(int16_t* out, int32_t frames) override
    {
        for (int32_t i = 0; i < frames; ++i) {
            // The mask keeps the number within a positive int16_t: frame 32767 is followed by 0
            // again.
            out[2 * i] = static_cast<int16_t>(m_Frames & 0x7FFF);
            out[2 * i + 1] = 1234;
            ++m_Frames;
        }
    }

    // Atomic, because the device's thread counts while the test's thread reads.
    std::atomic<int64_t> m_Frames{0};
    std::atomic<bool> m_Prepared{false};
};

bool WaitFor(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        // Gives up after 20 seconds, so a device that never asks fails the test instead of hanging
        // it.
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(SdlSoundOutput, DummyDriverAsksForTheMixOnItsThreadUntilClosed)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::shared_ptr<ISoundOutput> output = CreateSdlSoundOutput();
    EXPECT_TRUE(output->IsThreaded());
    CCountingMix mix;
    ASSERT_TRUE(output->Open(CSoundOutputFormat(), &mix));
    EXPECT_TRUE(WaitFor([&] { return mix.m_Frames > 0; }));
    output->Close();
    const int64_t after = mix.m_Frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A mix still asked for after Close would have raised the count during the pause.
    EXPECT_EQ(mix.m_Frames, after);
    // From opening to closing, this output calls Mix alone and leaves Prepare out.
    EXPECT_FALSE(mix.m_Prepared);
}

TEST(SdlSoundOutput, DiskDriverWritesTheMixUnchanged)
{
    CScratchDirectory scratch;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", scratch.Of("out.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    std::shared_ptr<ISoundOutput> output = CreateSdlSoundOutput();
    CCountingMix mix;
    ASSERT_TRUE(output->Open(CSoundOutputFormat(), &mix));
    // Twice the frames compared below, which leaves room for what hasn't reached the file.
    EXPECT_TRUE(WaitFor([&] { return mix.m_Frames > 20000; }));
    // Closed before the file is read, so that the device is no longer writing to it.
    output->Close();
    const std::string bytes = scratch.Read("out.raw");
    // A frame takes four bytes, left sample first: frame 3 has its left at byte 12 and its right
    // at byte 14.
    auto frameAt = [&](size_t frame, int16_t& left, int16_t& right) {
        std::memcpy(&left, bytes.data() + 4 * frame, 2);
        std::memcpy(&right, bytes.data() + 4 * frame + 2, 2);
    };
    // The device may play silence before it first asks for the mix.
    size_t start = 0;
    int16_t left = 0;
    int16_t right = 0;
    // Frame 0 of the mix has a left of 0, so only the marker on the right tells it from silence.
    // Both sides must be looked at.
    for (; 4 * start + 4 <= bytes.size(); ++start) {
        frameAt(start, left, right);
        if (left != 0 || right != 0)
            break;
    }
    ASSERT_GE(bytes.size(), 4 * (start + 10000));
    for (size_t frame = 0; frame < 10000; ++frame) {
        frameAt(start + frame, left, right);
        ASSERT_EQ(left, static_cast<int16_t>(frame & 0x7FFF)) << frame;
        ASSERT_EQ(right, 1234) << frame;
    }
}

TEST(SdlSoundOutput, UnknownDriverRefusesToOpen)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    CCountingMix mix;
    EXPECT_FALSE(CreateSdlSoundOutput()->Open(CSoundOutputFormat(), &mix));
}

// The whole path on a device thread: a sound system plays a stream to its end.
TEST(SdlSoundOutput, SoundSystemPlaysAStreamToItsEnd)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SetSoundOutput(CreateSdlSoundOutput());
    {
        CSoundSystem system;
        CCountingSource source(MakeWav(SineFrames(4410, 440.0)));
        system.CreateStream(&source, 1, false, 0, 100, 0);
        // 4410 frames give 100, which fits milliseconds at 44100 frames a second.
        EXPECT_EQ(system.GetLength(1), 100);
        system.Play(1);
        EXPECT_TRUE(WaitFor([&] { return system.IsEnded(1); }));
        // The source is destroyed before the system, being declared after it, so its stream is
        // closed first.
        system.CloseStream(1);
    }
    SetSoundOutput(nullptr);
}

}  // namespace
