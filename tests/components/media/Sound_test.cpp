/*
 * Plays sounds through a test scene one audio frame at a time and compares instance counts, stream
 * positions, reported events and the samples that came out with exact expected values. The fixture
 * builds a WAV of a chosen length, gives it to a sound and may attach it to the scene; each Frame
 * then walks the scene and renders samples. That order matters throughout: what a render brings
 * about, such as a sound's end, is noticed by the walk of the next frame. Later tests cover
 * compressed data, client mode, a missing sound system, measuring durations and sharing sound
 * data.
 */
#include "components/media/Sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "../MediaComponentDoubles.h"
#include "components/asset/ComponentErrors.h"
#include "foundation/RecordingLog.h"
#include "foundation/ThrownCode.h"
#include "media/sound/SoundTestSupport.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/EventTargets.h"

namespace {

// Samples per second of the generated WAVs and of the output, so kRate / 10 = 4410 is a frame of
// 0.1 s.
constexpr int32_t kRate = 44100;

// The targets of the events it hears, in order.
class CEventTargetLog : public IEventListener {
public:
    bool OnEvent(const CEvent& event) override
    {
        targets.push_back(event.GetTarget());
        return false;
    }
    // Targets are kept rather than event ids, because one log can listen at several targets and
    // the order then shows which was told first.
    std::vector<CGUID> targets;
};

// Tests that need a setting in place before the attach, such as Run, the active flag or client
// mode, start from MakeSound and attach by themselves; the others use AttachedSound.
class SoundTest : public MediaComponentTest {
protected:
    // A sound of seconds of stereo samples, not attached.
    CSound* MakeSound(double seconds = 1.0, int32_t assetId = 0)
    {
        // Own takes over the object, so the returned pointer is borrowed and must not be deleted.
        // Asset id 0 means a plain CSound without the id wrapper.
        CSound* sound =
            assetId ? Own(std::make_unique<CWithAssetId<CSound>>(assetId)) : Own(std::make_unique<CSound>());
        // The length is turned into whole sample frames: 0.5 s gives 22050.
        const CSoundBytes wav = MakeWav(CountingFrames(static_cast<int32_t>(seconds * kRate)));
        sound->SetSoundData(wav.data(), static_cast<int32_t>(wav.size()));
        // With Run on, attaching would start an instance at once and upset the counts that the
        // tests expect.
        sound->SetRun(false);
        sound->SetLoop(false);  // sounds loop unless told
        return sound;
    }
    CSound* AttachedSound(int32_t soundType, double seconds = 1.0, int32_t assetId = 0)
    {
        CSound* sound = MakeSound(seconds, assetId);
        // The type is set before the attach, since attaching is what opens the sound.
        sound->SetSoundType(soundType);
        m_Scene->AddChild(sound);
        return sound;
    }
};

TEST_F(SoundTest, OverlappingSoundKeepsTenInstancesWithIdsOfPresentationAndAsset)
{
    CSound* sound = AttachedSound(CSound::kOverlappingType, 1.0, 7);
    ASSERT_TRUE(sound->IsOpen());
    EXPECT_EQ(sound->GetPlayState(), CSound::kStopped) << "Run is false";
    // Eleven plays are one more than the limit, so a count of 10 shows that the limit holds.
    for (int i = 0; i < 11; ++i)
        sound->Play();
    ASSERT_EQ(sound->GetInstanceCount(), 10);
    const std::vector<int32_t> ids = sound->GetInstanceIds();
    // 50333440 is 3 * 16777216 + 7 * 256: asset id 7 sits in the second lowest byte, and the
    // lowest byte runs from 0 to 9 over the ten instances.
    EXPECT_EQ(ids.front(), 50333440);
    EXPECT_EQ(ids.back(), 50333440 + 9);
    EXPECT_EQ(sound->GetPlayState(), CSound::kPlaying);
    Frame();
    // Positions are in milliseconds, and a Frame without an argument moves a playing stream on by
    // 10.
    EXPECT_EQ(m_System->GetPosition(ids.front()), 10);
    EXPECT_EQ(sound->GetInstanceCount(), 10);
}

TEST_F(SoundTest, SingleSoundResumesItsInstanceAndSeekMovesIt)
{
    CSound* sound = AttachedSound(0, 5.0);
    sound->Play();
    Frame();
    sound->Pause();
    Frame();
    const int32_t id = sound->GetInstanceIds().front();
    // Two frames have run, but the pause took hold before the second one was rendered; otherwise
    // this would read 20.
    EXPECT_EQ(m_System->GetPosition(id), 10) << "paused after one frame";
    sound->Play();
    EXPECT_EQ(sound->GetInstanceCount(), 1) << "resumed, not restarted";
    Frame();
    EXPECT_EQ(m_System->GetPosition(id), 20);
    sound->Seek(3.0f);
    // No frame runs between the seek and this check, so the seek moves the stream at once: 3.0 s
    // is 3000 ms.
    EXPECT_EQ(m_System->GetPosition(id), 3000);
}

TEST_F(SoundTest, StopClosesEveryInstanceAtTheNextFrameAndPlayStartsAtTheCue)
{
    CSound* sound = AttachedSound(CSound::kOverlappingType, 2.0);
    sound->Play();
    sound->Play();
    Frame();
    ASSERT_EQ(sound->GetInstanceCount(), 2);
    // The id is kept so that the system can still be asked about the stream after it is closed.
    const int32_t first = sound->GetInstanceIds().front();
    sound->Stop();
    EXPECT_EQ(sound->GetInstanceCount(), 2) << "only at the next frame";
    Frame();
    EXPECT_EQ(sound->GetInstanceCount(), 0);
    EXPECT_EQ(sound->GetSoundBuffer()->GetSize() > 0, true);
    EXPECT_FALSE(m_System->IsEnded(first));
    // A stream left open would stand at 10 or more by now; an id without a stream reads as
    // position 0 and as not ended.
    EXPECT_EQ(m_System->GetPosition(first), 0) << "its stream is closed";

    sound->SetCue(0.5f);
    sound->Play();
    ASSERT_EQ(sound->GetInstanceCount(), 1);
    // The cue is applied when the instance is made, before any frame: 0.5 s is 500 ms.
    EXPECT_EQ(m_System->GetPosition(sound->GetInstanceIds().front()), 500);
}

// An end reports "onMediaComplete" at the sound and then at the root
// target, once; a stop reports nothing.
TEST_F(SoundTest, SoundThatEndsIsClosedAtTheNextFrameReportsItAndPlaysAgain)
{
    // 0.05 s is 2205 samples, so the 4410-sample frame below runs past the end in a single render.
    CSound* sound = AttachedSound(0, 0.05);
    CEventTargetLog log;
    ListenOn(m_Host, sound, kEventOnMediaComplete, &log);
    m_Host.registry.AddListener(g_RootEventTarget, kEventOnMediaComplete, &log);
    sound->Play();
    Frame(kRate / 10);
    EXPECT_EQ(sound->GetInstanceCount(), 1) << "the walk ran before the end";
    EXPECT_TRUE(log.targets.empty());
    Frame();
    EXPECT_EQ(sound->GetInstanceCount(), 0);
    // The end closes the instance but leaves the play state as Play set it, so the instance count,
    // not the state, tells whether anything still sounds.
    EXPECT_EQ(sound->GetPlayState(), CSound::kPlaying);
    EXPECT_EQ(log.targets, (std::vector<CGUID>{sound->GetEventTargetId(), g_RootEventTarget}));
    Frame();
    EXPECT_EQ(log.targets.size(), 2u) << "reported once";
    sound->Play();
    EXPECT_EQ(sound->GetInstanceCount(), 1);
    sound->Stop();
    Frame();
    EXPECT_EQ(sound->GetInstanceCount(), 0);
    EXPECT_EQ(log.targets.size(), 2u) << "a stop is no completion";
}

// A sound whose bytes do not decode tells an error for every play, at the
// next frame, never an end: three plays, three errors, whatever its kind. Its
// bytes are tried (and the refusal logged) once, until it is given others.
TEST_F(SoundTest, EveryPlayOfASoundThatDoesNotDecodeIsToldAnError)
{
    const CSoundBytes headerThenZeros = MpegHeaderThen(CSoundBytes(40000, 0));
    const std::string text = "These are notes, not a sound.\n";
    // The list holds its own copies of both byte arrays, and they live until the loop is over, so
    // the reference stays valid.
    for (const CSoundBytes& bytes : {headerThenZeros, CSoundBytes(text.begin(), text.end())}) {
        for (const int32_t soundType : {0, CSound::kOverlappingType}) {
            // A new log for each pass keeps the count of refusals below to this one sound.
            CScopedRecordingLog lines;
            CSound* sound = AttachedSound(soundType);
            sound->SetSoundData(bytes.data(), static_cast<int32_t>(bytes.size()));
            CEventTargetLog errors;
            CEventTargetLog ends;
            ListenOn(m_Host, sound, kEventOnMediaError, &errors);
            ListenOn(m_Host, sound, kEventOnMediaComplete, &ends);
            for (int i = 0; i < 3; ++i)
                sound->Play();
            EXPECT_EQ(sound->GetInstanceCount(), 0);
            EXPECT_TRUE(errors.targets.empty()) << "told at the next frame";
            Frame();
            EXPECT_EQ(errors.targets.size(), 3u) << "three plays in one frame";
            sound->Play();
            Frame();
            Frame();
            sound->Play();
            Frame();
            // 3 + 1 + 1 = 5. The second of the two frames in a row adds nothing, because no play
            // came before it.
            EXPECT_EQ(errors.targets.size(), 5u) << "one more for each later play";
            EXPECT_TRUE(ends.targets.empty());
            // rfind with position 0 matches only at the start of the text, so this counts the
            // entries that begin with that prefix.
            const auto refusals = std::count_if(
                lines.GetEntries().begin(), lines.GetEntries().end(),
                [](const CLoggedEntry& entry) { return entry.text.rfind(u"CSoundSystem::CreateStream", 0) == 0; });
            EXPECT_EQ(refusals, 1) << "the bytes are tried once";

            // Played again from the error's handler, it is told again at the next frame.
            struct CReplay : IEventListener {
                bool OnEvent(const CEvent&) override
                {
                    sound->Play();
                    return false;
                }
                CSound* sound = nullptr;
            } replay;
            replay.sound = sound;
            ListenOn(m_Host, sound, kEventOnMediaError, &replay);
            sound->Play();
            for (int i = 0; i < 3; ++i)
                Frame();
            // The play above is told in the first frame, and each handler's replay in the frame
            // after: 5 + 3 = 8. If a replay were answered within the same frame, the count would
            // run past this.
            EXPECT_EQ(errors.targets.size(), 8u);
            m_Host.registry.RemoveListener(sound->GetEventTargetId(), kEventOnMediaError, &replay);

            const CSoundBytes good = MakeWav(CountingFrames(kRate / 20));
            sound->SetSoundData(good.data(), static_cast<int32_t>(good.size()));
            sound->Play();
            EXPECT_EQ(sound->GetInstanceCount(), 1) << "other bytes play";
            // Detached so that the frames of the next pass do not walk this sound as well.
            m_Scene->RemoveChild(sound);
        }
    }
}

// Compressed sounds as WAV ones: each stretch of a sweep tells where it came from.
class SoundKindTest : public SoundTest, public testing::WithParamInterface<ETone> {
protected:
    // The next 0.1 s of sound, after one frame; where in the sweep it starts.
    double HeardFrom()
    {
        // Samples left from earlier frames would come first and give the wrong starting place.
        m_Output->ClearSamples();
        Frame(kRate / 10);
        return SweepStartAt(m_Output->GetSamples());
    }
};

TEST_P(SoundKindTest, SeeksLandBothWaysAndPlayingAgainStartsAtTheStart)
{
    constexpr double kNear = 0.02;
    CSound* sound = AttachedSound(0);
    const CSoundBytes sweep = MakeSweep(GetParam(), 4);
    // Replaces the one-second WAV from AttachedSound, which would be too short for the seeks
    // below.
    sound->SetSoundData(sweep.data(), static_cast<int32_t>(sweep.size()));
    sound->Play();
    EXPECT_NEAR(HeardFrom(), 0.0, kNear);
    sound->Seek(3.0f);
    EXPECT_NEAR(HeardFrom(), 3.0, kNear) << "forwards";
    sound->Seek(0.5f);
    EXPECT_NEAR(HeardFrom(), 0.5, kNear) << "backwards";
    // The previous HeardFrom played 0.1 s from 0.5, so this stretch starts at 0.6.
    EXPECT_NEAR(HeardFrom(), 0.6, kNear) << "and plays on";

    sound->Seek(3.8f);
    // From 3.8 s only 0.2 s is left, about two frames, and one more walk closes the instance. The
    // limit of 10 keeps a sound that never ends from hanging the test.
    for (int i = 0; i < 10 && sound->GetInstanceCount() > 0; ++i)
        Frame(kRate / 10);
    ASSERT_EQ(sound->GetInstanceCount(), 0) << "ended";
    sound->Play();
    EXPECT_NEAR(HeardFrom(), 0.0, kNear) << "played again after its end";
    sound->Stop();
    // A stop closes the instance only in the next frame's walk, so without this frame Play would
    // meet the old instance instead of making a new one.
    Frame();
    sound->Play();
    EXPECT_NEAR(HeardFrom(), 0.0, kNear) << "stopped, then played";
}

INSTANTIATE_TEST_SUITE_P(Kinds, SoundKindTest, testing::Values(ETone::Mp3, ETone::Ogg),
                         [](const testing::TestParamInfo<ETone>& info) {
                             // GoogleTest needs these suffixes to be unique and made of letters,
                             // digits or underscores.
                             return std::string(info.param == ETone::Mp3 ? "Mp3" : "Ogg");
                         });

TEST_F(SoundTest, RunStartsPlayingOnAttachAndDetachClosesEverything)
{
    CSound* sound = MakeSound();
    sound->SetRun(true);
    m_Scene->AddChild(sound);
    EXPECT_EQ(sound->GetPlayState(), CSound::kPlaying);
    ASSERT_EQ(sound->GetInstanceCount(), 1);
    Frame();
    // No frame follows before the checks: a detach closes the instances at once, unlike Stop.
    m_Scene->RemoveChild(sound);
    EXPECT_FALSE(sound->IsOpen());
    EXPECT_EQ(sound->GetInstanceCount(), 0);
}

TEST_F(SoundTest, ClientModeKeepsTheSoundClosedAndSilent)
{
    SetClientModeFlag(kClientModeFlagBit);
    CSound* sound = MakeSound();
    sound->SetRun(true);
    m_Scene->AddChild(sound);
    EXPECT_FALSE(sound->IsOpen());
    sound->Play();
    sound->Seek(0.5f);
    Frame();
    EXPECT_FALSE(sound->IsOpen());
    EXPECT_EQ(sound->GetInstanceCount(), 1) << "recorded, without a stream";
    // Leaves only the next frame's samples to be checked for silence.
    m_Output->ClearSamples();
    Frame();
    for (int16_t sample : m_Output->GetSamples())
        ASSERT_EQ(sample, 0);
}

TEST_F(SoundTest, InactiveSoundIsNotOpenedAndPausesItsInstances)
{
    CSound* hidden = MakeSound();
    hidden->SetActive(false);
    m_Scene->AddChild(hidden);
    EXPECT_FALSE(hidden->IsOpen());

    CSound* sound = AttachedSound(0);
    sound->Play();
    Frame();
    const int32_t id = sound->GetInstanceIds().front();
    sound->SetActive(false);
    Frame();
    // A second frame has run since position 10 was reached; a stream still playing would be at 20.
    EXPECT_EQ(m_System->GetPosition(id), 10) << "paused when it became inactive";
}

TEST_F(SoundTest, FreezeHoldsAndThawRestoresThePlayState)
{
    CSound* sound = AttachedSound(0);
    sound->Play();
    sound->Freeze();
    EXPECT_EQ(sound->GetPlayState(), CSound::kPaused);
    sound->Thaw();
    EXPECT_EQ(sound->GetPlayState(), CSound::kPlaying);
}

TEST_F(SoundTest, MissingSoundSystemIsRefusedWhereOneIsNeeded)
{
    m_Host.playerNumber = 101;  // no slot: no sound system
    CSound* sound = MakeSound();
    sound->SetRun(true);
    EXPECT_EQ(ThrownCode([&] { m_Scene->AddChild(sound); }), kErrorComponent);
    EXPECT_EQ(ThrownCode([&] { sound->ComputeDuration(); }), kErrorComponent);
    EXPECT_EQ(sound->GetDuration(), 0.0f);
}

TEST_F(SoundTest, DurationIsMeasuredOnAProbeStreamAndEmptyDataGivesZero)
{
    CSound* sound = MakeSound(1.5);
    // 9.0 is a marker that no measurement here yields, so the value checked afterwards must have
    // come from ComputeDuration.
    sound->SetDuration(9.0f);
    sound->ComputeDuration();
    EXPECT_FLOAT_EQ(sound->GetDuration(), 1.5f);
    EXPECT_EQ(m_System->GetLength(CSoundSystem::kProbeStreamId), 0) << "the probe is closed";

    CSound* empty = Own(std::make_unique<CSound>());
    empty->SetDuration(9.0f);
    empty->ComputeDuration();
    EXPECT_EQ(empty->GetDuration(), 0.0f);
    EXPECT_EQ(empty->GetSpectrumValue(3), 0.0f) << "closed";
}

TEST_F(SoundTest, MeasurementsOfTwoPlayersAtOnceDoNotShareTheProbe)
{
    // Stream ids are process-wide: two control threads measuring at once
    // would otherwise meet on the probe id.
    CSound* shorter = MakeSound(0.5);
    CSound* longer = MakeSound(1.5);
    // Each thread counts its misses in an int of its own, which is read only after the join, so no
    // lock is needed. The lengths 0.5 and 1.5 lie far enough apart that one sound's length read
    // for the other is sure to count as a miss.
    auto measure = [](CSound* sound, float expected, int* wrong) {
        for (int i = 0; i < 20; ++i) {
            sound->ComputeDuration();
            *wrong += std::abs(sound->GetDuration() - expected) > 0.001f;
        }
    };
    int wrongShort = 0;
    int wrongLong = 0;
    std::thread other(measure, shorter, 0.5f, &wrongShort);
    measure(longer, 1.5f, &wrongLong);
    other.join();
    EXPECT_EQ(wrongShort, 0);
    EXPECT_EQ(wrongLong, 0);
}

TEST_F(SoundTest, SharedAndSwappedDataIsSeenByEverySharer)
{
    CSound* first = MakeSound(1.0);
    CSound* sharer = Own(std::make_unique<CSound>());
    sharer->Assign(first);
    EXPECT_EQ(sharer->GetSoundBuffer(), first->GetSoundBuffer());

    CSound* other = MakeSound(2.0);
    CSoundBuffer* otherBuffer = other->GetSoundBuffer();
    CSoundBuffer* firstBuffer = first->GetSoundBuffer();
    first->SwapSoundData(other);
    EXPECT_EQ(first->GetSoundBuffer(), otherBuffer);
    // The sharer was not part of the swap call. It holds the same block as first, and the swap
    // exchanges the buffers inside the blocks, so it sees the new one too.
    EXPECT_EQ(sharer->GetSoundBuffer(), otherBuffer) << "the block's sharers see the swap";
    EXPECT_EQ(other->GetSoundBuffer(), firstBuffer);
    first->SwapSoundData(sharer);
    EXPECT_EQ(first->GetSoundBuffer(), otherBuffer) << "one block: nothing";
    // The two null cases give different codes: kErrorGeneric for the swap, kErrorComponent for the
    // assignment.
    EXPECT_EQ(ThrownCode([&] { first->SwapSoundData(nullptr); }), kErrorGeneric);
    EXPECT_EQ(ThrownCode([&] { first->Assign(nullptr); }), kErrorComponent);

    const uint8_t* bytes = nullptr;
    int32_t size = 0;
    sharer->GetSoundData(bytes, size);
    // The sharer now gives out the two-second data that was made for other: 2 * 44100 = 88200
    // sample frames plus what the WAV format adds.
    EXPECT_EQ(size, static_cast<int32_t>(MakeWav(CountingFrames(2 * kRate)).size()));
}

}  // namespace
