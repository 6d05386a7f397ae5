/*
 * Checks how media actions turn commands, global events and the duration property into results and
 * calls on their components. Commands go in through ExecuteCommand, whose result tells media
 * commands (true) from those the asset handles itself or does not take (false). Freeze and thaw
 * arrive as global events instead, and reach a component only while its action is active. Test
 * components write their calls to logs, which the tests compare in order.
 */
#include "playback/actions/MediaAction.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../PlaybackDoubles.h"
#include "foundation/values/ComponentTypes.h"
#include "playback/actions/ImageAction.h"
#include "playback/actions/MusicAction.h"
#include "playback/actions/NodeKindActions.h"
#include "playback/actions/SoundAction.h"
#include "playback/presentation/PresentationData.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/EventController.h"
#include "properties/events/EventTargets.h"
#include "properties/ids/PropertyTable.h"

namespace {

using Log = std::vector<std::string>;

// Holds a sound action with a logging component. The action is built but not activated, so a test
// that needs global events to reach it must call Activate first.
class MediaActionTest : public ::testing::Test {
protected:
    MediaActionTest() : m_Sound(CMemento::Create(kTypeSound), m_Presentation.GetActivationHost())
    {
        m_Sound.SetRealAssetComponent(new CTestSound(m_Log), false);
    }

    bool Run(CVAsset& asset, int32_t command, std::vector<CAttribute> arguments)
    {
        return asset.ExecuteCommand(command, arguments.data(), static_cast<int32_t>(arguments.size()), 0, nullptr);
    }
    bool Run(int32_t command, std::vector<CAttribute> arguments = {}) { return Run(m_Sound, command, arguments); }
    void Broadcast(int32_t eventId)
    {
        // Dispatch is expected to return false whether or not an action is connected, so only the
        // logs show if an event arrived.
        EXPECT_FALSE(m_Presentation.DispatchEvent(CEvent(g_GlobalEventTarget, eventId)));
    }

    CTestPresentation m_Presentation;
    Log m_Log;
    CSoundAction m_Sound;
};

TEST_F(MediaActionTest, SoundObeysPlayPauseStopAndSeek)
{
    // Play takes no arguments of its own; surplus ones are ignored and not refused, unlike with
    // seek.
    EXPECT_TRUE(Run(kCommandPlay, {CAttribute(1), CAttribute(u"ignored")}));
    EXPECT_TRUE(Run(kCommandPause));
    EXPECT_TRUE(Run(kCommandStop));
    EXPECT_TRUE(Run(kCommandSeek, {CAttribute(2.5f)}));
    // The seek text is built with std::to_string, which writes six decimals, so 2.5 is logged as
    // "seek 2.500000".
    EXPECT_EQ(m_Log, (Log{"play", "pause", "stop", "seek " + std::to_string(2.5f)}));
}

TEST_F(MediaActionTest, SeekTakesExactlyOneFloat)
{
    EXPECT_THROW(Run(kCommandSeek), CZVExceptionClass);
    EXPECT_THROW(Run(kCommandSeek, {CAttribute(1.0f), CAttribute(2.0f)}), CZVExceptionClass);
    // An integer is refused and not converted to a float.
    EXPECT_THROW(Run(kCommandSeek, {CAttribute(3)}), CZVExceptionClass);
    // The arguments are checked before the component is called, so a refused seek leaves no trace
    // in the log.
    EXPECT_TRUE(m_Log.empty());
}

TEST_F(MediaActionTest, AssetCommandsRunFirstAndReportFalse)
{
    // False does not mean failure here: the next check finds the new volume in the memento.
    EXPECT_FALSE(Run(kCommandSetProperty, {CAttribute(u"Volume"), CAttribute(0.25f)}));
    EXPECT_EQ(m_Sound.GetMemento()->GetFloat(kPropertyVolume), 0.25f);

    CEventRecorder recorder;
    m_Presentation.GetEventRegistry()->AddListenerByName(m_Sound.GetId(), CString(u"onCue"), &recorder);
    EXPECT_FALSE(Run(kCommandFireEvent, {CAttribute(u"onCue")}));
    EXPECT_EQ(recorder.m_Events.size(), 1u);
    EXPECT_FALSE(Run(kCommandLoadSource, {CAttribute(u"a.wav")}));
    EXPECT_EQ(m_Presentation.m_Loads.size(), 1u);
    EXPECT_FALSE(Run(20000));
    EXPECT_TRUE(m_Log.empty());
}

TEST_F(MediaActionTest, MediaCommandsWithoutComponentDoNothing)
{
    CSoundAction silent(CMemento::Create(kTypeSound), m_Presentation.GetActivationHost());
    // The result stays true with no component, so it tells that the command was recognised, not
    // that anything played.
    for (int32_t command : {kCommandPlay, kCommandPause, kCommandStop})
        EXPECT_TRUE(Run(silent, command, {}));
    EXPECT_TRUE(Run(silent, kCommandSeek, {CAttribute(1.0f)}));
}

TEST_F(MediaActionTest, SoundFreezesAndThawsWithThePresentation)
{
    Broadcast(kEventOnGlobalFreeze);  // not connected yet
    EXPECT_TRUE(m_Log.empty());
    // Activation connects the action to the global events and Deactivate cuts it off again, which
    // is why the last freeze leaves the log at two entries.
    m_Sound.Activate(0);
    Broadcast(kEventOnGlobalFreeze);
    Broadcast(kEventOnGlobalThaw);
    EXPECT_EQ(m_Log, (Log{"freeze", "thaw"}));
    m_Sound.Deactivate();
    Broadcast(kEventOnGlobalFreeze);
    EXPECT_EQ(m_Log.size(), 2u);
}

TEST_F(MediaActionTest, MusicAndVideoPlayAndFreezeOtherKindsDoNot)
{
    CPresentationData* host = m_Presentation.GetActivationHost();
    CMusicAction music(CMemento::Create(kTypeMusic), host);
    CVideoAction video(CMemento::Create(kTypeVideo), host);
    CModelAction model(CMemento::Create(kTypeModel), host);
    CImageAction image(CMemento::Create(kTypeImage), host);
    Log musicLog, videoLog, modelLog, imageLog;
    music.SetRealAssetComponent(new CTestMusic(musicLog), false);
    video.SetRealAssetComponent(new CTestVideo(videoLog), false);
    model.SetRealAssetComponent(new CTestNodeComponent(modelLog, kTypeModel), false);
    image.SetRealAssetComponent(new CTestNodeComponent(imageLog, kTypeImage), false);
    for (CVAsset* asset : std::initializer_list<CVAsset*>{&music, &video, &model, &image}) {
        // All four kinds are activated, so an empty log for the model and the image comes from
        // their kind and not from a missing connection.
        asset->Activate(0);
        EXPECT_EQ(Run(*asset, kCommandPlay, {}), asset == &music || asset == &video);
        EXPECT_EQ(Run(*asset, kCommandSeek, {CAttribute(1.0f)}), asset == &music || asset == &video);
    }
    Broadcast(kEventOnGlobalFreeze);
    Broadcast(kEventOnGlobalThaw);
    const Log played{"play", "seek " + std::to_string(1.0f), "freeze", "thaw"};
    EXPECT_EQ(musicLog, played);
    EXPECT_EQ(videoLog, played);
    EXPECT_TRUE(modelLog.empty());
    EXPECT_TRUE(imageLog.empty());
}

TEST_F(MediaActionTest, DurationIsTheStatedSecondsInMilliseconds)
{
    m_Sound.GetMemento()->SetFloat(kPropertyDuration, 2.5f);
    // Seconds times 1000: 2.5 gives 2500 and 0.125 gives 125. Both inputs are exact in binary, so
    // the floats can be compared for equality.
    EXPECT_EQ(m_Sound.GetDuration(), 2500.0f);
    CMusicAction music(CMemento::Create(kTypeMusic), m_Presentation.GetActivationHost());
    music.GetMemento()->SetFloat(kPropertyDuration, 0.125f);
    EXPECT_EQ(music.GetDuration(), 125.0f);
    // A group states no duration and reports 0.
    EXPECT_EQ(CGroupAction(CMemento::Create(kTypeGroup), nullptr).GetDuration(), 0.0f);
}

}  // namespace
