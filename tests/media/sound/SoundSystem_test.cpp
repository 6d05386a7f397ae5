/*
 * Runs whole sound systems on a manual output and compares the mixed samples with values worked
 * out by hand. A test opens streams over WAVE bytes built in memory, plays them by id and pumps an
 * exact number of frames; counting frames make a sample tell which source frame it came from. The
 * fixture covers playback, while the lifetime tests build their own systems, because they check
 * when the shared library opens and closes its output. Sound systems share one process library and
 * its stream table, so an output must be installed before the system that is to open it.
 */
#include "media/sound/SoundSystem.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "media/sound/SoundLibrary.h"
#include "media/sound/SoundTestSupport.h"

namespace {

// The default rate of MakeWav too, so one source frame gives one mixed frame and positions can be
// compared exactly.
constexpr int32_t kFramesPerSecond = 44100;

// The gain of volume 254 (the system's 100) at the centre and full master
// volume: floor(254 x 127 x 255 x 65536 / (255 x 127 x 255)).
constexpr int32_t kGain254 = 65278;

// Repeats the mixer's rounding: the shift floors, so -1000 at kGain254 gives -997, not -996. The
// product fits 32 bits even for -32768 at unity gain.
int16_t Scaled(int16_t sample, int32_t gain)
{
    return static_cast<int16_t>((sample * gain) >> 16);
}

using SoundSystemTest = CManualSoundTest;

TEST_F(SoundSystemTest, MixedWavIsItsSamplesTimesTheDocumentedGain)
{
    const std::vector<int16_t> samples = SineFrames(3000, 440.0);
    AddStream(1, MakeWav(samples));
    m_System->Play(1);
    const std::vector<int16_t> out = Pump(3000);
    ASSERT_EQ(out.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(out[i], Scaled(samples[i], kGain254)) << "sample " << i;
}

TEST_F(SoundSystemTest, PanAndMasterVolumeFollowTheLaw)
{
    const std::vector<int16_t> samples(2 * 1000, 20000);
    AddStream(1, MakeWav(samples), false, 0.0f, 100.0f, -100.0f);  // pan 0: left only
    m_System->SetMasterVolume(50.0f);                              // master 127
    m_System->Play(1);
    const std::vector<int16_t> out = Pump(1000);
    // floor(254 x 127 x 127 x 65536 / (255 x 127 x 255)) = 32511
    EXPECT_EQ(out[0], Scaled(20000, 32511));
    EXPECT_EQ(out[1], 0);
}

TEST_F(SoundSystemTest, ChannelsAddUpAndClip)
{
    AddStream(1, MakeWav(std::vector<int16_t>(2 * 100, 30000)));
    AddStream(2, MakeWav(std::vector<int16_t>(2 * 100, 30000)));
    AddStream(3, MakeWav(std::vector<int16_t>(2 * 100, -1000)));
    m_System->Play(1);
    m_System->Play(3);
    // 29881 - 997 = 28884, within range, so the sum comes out unclamped.
    EXPECT_EQ(Pump(1)[0], Scaled(30000, kGain254) + Scaled(-1000, kGain254));
    m_System->Play(2);
    // Now the sum is 29881 + 29881 - 997 = 58765, which clips to the largest sample.
    EXPECT_EQ(Pump(1)[0], 32767);
}

TEST_F(SoundSystemTest, EndsJustAfterTheLastSampleIsMixed)
{
    AddStream(1, MakeWav(CountingFrames(kFramesPerSecond)));
    EXPECT_EQ(m_System->GetLength(1), 1000);
    m_System->Play(1);
    // Stops one frame short, to show that the end is reported with the last frame and not before
    // it.
    Pump(kFramesPerSecond - 1);
    EXPECT_FALSE(m_System->IsEnded(1));
    const std::vector<int16_t> last = Pump(1);
    // Frame 44099 is stored as 44099 - 32768 = 11331, since the left sample counts modulo 32768.
    EXPECT_EQ(last[0], Scaled((kFramesPerSecond - 1) & 0x7FFF, kGain254));
    EXPECT_TRUE(m_System->IsEnded(1));
    EXPECT_EQ(Pump(1)[0], 0);
}

TEST_F(SoundSystemTest, CueOpensThereAndStopReturnsThere)
{
    struct {
        float cue;
        int32_t milliseconds;
    } cases[] = {{0.7f, 699}, {2.5f, 2500}};
    int32_t id = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cue);
        // Four seconds leave room for the later cue: 2500 ms and the 500 ms pumped below stay
        // inside the stream.
        AddStream(++id, MakeWav(CountingFrames(4 * kFramesPerSecond)), false, c.cue);
        EXPECT_EQ(m_System->GetPosition(id), c.milliseconds);
        // Before the first play a new time is ignored.
        m_System->SetTime(id, 0.1f);
        EXPECT_EQ(m_System->GetPosition(id), c.milliseconds);

        m_System->Play(id);
        // The cue in whole milliseconds picks the frame, rounded down: 699 ms is frame 30825,
        // where 0.7 s exactly would be 30870.
        const int32_t startFrame = static_cast<int32_t>(int64_t{c.milliseconds} * kFramesPerSecond / 1000);
        const std::vector<int16_t> out = Pump(kFramesPerSecond / 2);
        EXPECT_EQ(out[0], Scaled(startFrame & 0x7FFF, kGain254));
        EXPECT_EQ(m_System->GetPosition(id), c.milliseconds + 500);
        // Stop goes back to the cue and not to the start of the stream, so the next Play gives the
        // same first sample again.
        m_System->Stop(id);
        EXPECT_EQ(m_System->GetPosition(id), c.milliseconds);
        EXPECT_EQ(Pump(10)[0], 0);
        m_System->Play(id);
        EXPECT_EQ(Pump(1)[0], Scaled(startFrame & 0x7FFF, kGain254));
        m_System->CloseStream(id);
    }
}

TEST_F(SoundSystemTest, SetTimeMovesAPlayingStream)
{
    AddStream(1, MakeWav(CountingFrames(2 * kFramesPerSecond)));
    m_System->Play(1);
    Pump(100);
    // The new position is reported at once, before any pump. It is frame 66150, whose left sample
    // is 66150 - 65536 = 614.
    m_System->SetTime(1, 1.5f);
    EXPECT_EQ(m_System->GetPosition(1), 1500);
    EXPECT_EQ(Pump(1)[0], Scaled((kFramesPerSecond * 3 / 2) & 0x7FFF, kGain254));
}

TEST_F(SoundSystemTest, PausedStreamsAreSilentAndStandStill)
{
    AddStream(1, MakeWav(CountingFrames(kFramesPerSecond)));
    AddStream(2, MakeWav(CountingFrames(kFramesPerSecond)));
    m_System->PlayAll();
    Pump(441);
    m_System->PauseAll(true);
    EXPECT_EQ(Pump(441)[0], 0);
    // 441 frames are 10 ms; the 441 pumped while paused add nothing.
    EXPECT_EQ(m_System->GetPosition(1), 10);
    m_System->Pause(2, false);
    m_System->Play(1);  // resumes a paused channel
    // Both streams go on at frame 441, whichever of the two calls resumed them, so the sample is
    // twice that of one stream.
    EXPECT_EQ(Pump(1)[0], 2 * Scaled(441, kGain254));
}

TEST_F(SoundSystemTest, LoopingStreamNeverEndsAndWraps)
{
    AddStream(1, MakeWav(CountingFrames(4410)), true);  // 100 ms
    m_System->Play(1);
    // Three full passes and 5 frames more, so the next frame mixed is number 5 of the fourth pass.
    Pump(4410 * 3 + 5);
    EXPECT_FALSE(m_System->IsEnded(1));
    EXPECT_EQ(Pump(1)[0], Scaled(5, kGain254));
}

TEST_F(SoundSystemTest, StreamWhoseOpenFailsStaysSilentAndNeverEnds)
{
    AddStream(1, CSoundBytes{'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd'});
    m_System->Play(1);
    EXPECT_EQ(Pump(1000), std::vector<int16_t>(2000, 0));
    // Code that waits for the end of such a stream would wait forever.
    EXPECT_FALSE(m_System->IsEnded(1));
    EXPECT_EQ(m_System->GetLength(1), 0);
    // It stays in the table: a good source under its id is not taken.
    AddStream(1, MakeWav(CountingFrames(100)));
    EXPECT_EQ(m_System->GetLength(1), 0);
}

TEST_F(SoundSystemTest, CreatingAPresentIdChangesNothing)
{
    AddStream(1, MakeWav(CountingFrames(kFramesPerSecond)));
    m_System->Play(1);
    Pump(100);
    CCountingSource& second = AddStream(1, MakeWav(CountingFrames(2 * kFramesPerSecond)), true, 1.0f, 0.0f);
    // The second source is not even read. Its loop, cue and volume differ from the first's, so
    // taking any of them over would show: volume 0, for one, would silence the sample checked
    // below.
    EXPECT_EQ(second.GetReads(), 0);
    EXPECT_EQ(m_System->GetLength(1), 1000);
    EXPECT_EQ(Pump(1)[0], Scaled(100, kGain254));
}

TEST_F(SoundSystemTest, UnknownIdsAreIgnored)
{
    m_System->Play(77);
    m_System->SetVolume(77, 50.0f);
    m_System->CloseStream(77);
    EXPECT_FALSE(m_System->IsEnded(77));
    EXPECT_EQ(m_System->GetLength(77), 0);
}

TEST_F(SoundSystemTest, MasterVolumeIsClampedAndTruncated)
{
    struct {
        float volume;
        int32_t expected;
    } cases[] = {{150.0f, 254}, {-5.0f, 0}, {20.0f, 50}, {100.0f, 254}};
    for (const auto& c : cases) {
        m_System->SetMasterVolume(c.volume);
        EXPECT_EQ(CSoundLibrary::GetProcessLibrary().GetMasterVolume(), c.expected) << c.volume;
    }
    // This sets 254, not the 255 that kGain254 is worked out with, so samples mixed after such a
    // call would not match that constant.
    m_System->SetMasterVolume(100.0f);
}

TEST_F(SoundSystemTest, SpectrumIndexOutsideTheValuesReadsIndexZero)
{
    // A constant signal puts its energy in bin 0; a 440 Hz tone peaks in bin 10.
    AddStream(1, MakeWav(std::vector<int16_t>(2 * 2048, 8000)));
    m_System->Play(1);
    m_System->GetSpectrumValue(0);  // switches the analysis on
    // Comes after the call that switches the analysis on, so that these frames are analysed.
    Pump(2048);
    const float atZero = m_System->GetSpectrumValue(0);
    EXPECT_GT(atZero, 0.1f);
    EXPECT_EQ(m_System->GetSpectrumValue(600), atZero);
    EXPECT_EQ(m_System->GetSpectrumValue(-1), atZero);

    AddStream(2, MakeWav(SineFrames(2048, 440.0)));
    // The constant signal must be gone before the tone is measured, or its energy in bin 0 could
    // outweigh the peak.
    m_System->CloseStream(1);
    m_System->Play(2);
    Pump(2048);
    std::vector<float> values;
    for (int32_t i = 0; i < kSpectrumValues; ++i)
        values.push_back(m_System->GetSpectrumValue(i));
    EXPECT_EQ(std::max_element(values.begin(), values.end()) - values.begin(), 10);
}

TEST(SoundSystemLifetime, LastOfTwoSystemsClosesEveryStream)
{
    auto output = std::make_shared<CManualSoundOutput>();
    SetSoundOutput(output);
    // The sources are declared before the systems, so they outlive the streams that read them.
    CCountingSource first(MakeWav(CountingFrames(1000)));
    CCountingSource second(MakeWav(CountingFrames(1000)));
    auto a = std::make_unique<CSoundSystem>();
    auto b = std::make_unique<CSoundSystem>();
    EXPECT_EQ(CSoundSystem::GetInstanceCount(), 2);
    a->CreateStream(&first, 1, false, 0, 100, 0);
    b->CreateStream(&second, 2, false, 0, 100, 0);
    a.reset();
    // The library stays open, and every stream with it.
    EXPECT_TRUE(output->IsOpen());
    // Stream 1 was created through the other system, which is gone by now: the table belongs to
    // all systems together.
    EXPECT_GT(b->GetLength(1), 0);
    b.reset();
    EXPECT_EQ(CSoundSystem::GetInstanceCount(), 0);
    EXPECT_FALSE(output->IsOpen());

    // A new system opens the same output again but starts with an empty table, so neither old id
    // is known.
    CSoundSystem again;
    EXPECT_TRUE(output->IsOpen());
    EXPECT_EQ(again.GetLength(1), 0);
    EXPECT_EQ(again.GetLength(2), 0);
    SetSoundOutput(nullptr);
}

// The desktop starts the library early, for the player it makes later; the
// platform's output may come between them.
TEST(SoundSystemLifetime, ALibraryStartedBeforeTheOutputTakesItWithTheNextSoundSystem)
{
    SetSoundOutput(nullptr);
    auto early = std::make_unique<CSoundSystem>();
    // A sound system exists, but without an output the library does not start; the next system's
    // construction tries again.
    EXPECT_FALSE(CSoundLibrary::GetProcessLibrary().IsStarted());

    auto output = std::make_shared<CManualSoundOutput>();
    SetSoundOutput(output);
    auto player = std::make_unique<CSoundSystem>();
    EXPECT_TRUE(output->IsOpen());
    CCountingSource source(MakeWav(SineFrames(1000, 440.0)));
    player->CreateStream(&source, 1, false, 0, 100, 0);
    player->Play(1);
    output->Pump(1000);
    const std::vector<int16_t> samples = output->GetSamples();
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](int16_t sample) { return sample != 0; }));
    player->CloseStream(1);

    // Started, the library stays on its output until the last sound system goes.
    early.reset();
    EXPECT_TRUE(output->IsOpen());
    player.reset();
    EXPECT_FALSE(output->IsOpen());
    SetSoundOutput(nullptr);
}

TEST(SoundSystemLifetime, WithoutAnOutputStreamsStaySilent)
{
    // The two rounds are no output at all and an output that refuses to open; both must look the
    // same to the caller.
    for (bool installed : {false, true}) {
        auto output = std::make_shared<CManualSoundOutput>();
        output->SetRefuseOpen(true);
        SetSoundOutput(installed ? output : nullptr);
        CSoundSystem system;
        CCountingSource source(MakeWav(CountingFrames(1000)));
        system.CreateStream(&source, 1, false, 0, 100, 0);
        system.Play(1);
        EXPECT_EQ(system.GetLength(1), 0);
        EXPECT_FALSE(system.IsEnded(1));
        EXPECT_EQ(system.GetSpectrumValue(3), 0.0f);
        // With no library running the source is left untouched, not even read for its header.
        EXPECT_EQ(source.GetReads(), 0);
    }
    SetSoundOutput(nullptr);
}

}  // namespace
