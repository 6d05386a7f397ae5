/*
 * Checks how a video action passes time and activation on to the component it holds. The fixture
 * hangs the video below a group that owns a slide clock and gives it a component that writes what
 * it is told to a log. The tests then drive the action and compare the whole log, so a missing,
 * extra or reordered call fails.
 */
#include "playback/actions/ImageAction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../PlaybackDoubles.h"
#include "components/media/Video.h"
#include "foundation/values/ComponentTypes.h"
#include "playback/actions/NodeKindActions.h"
#include "playback/vasset/VAssetNode.h"
#include "playback/vasset/VAssetTimeContext.h"
#include "properties/containers/ClientMode.h"

namespace {

using Log = std::vector<std::string>;

// A video that notes how its asset drives it.
class CDrivenVideo : public CVideo {
public:
    explicit CDrivenVideo(Log& log) : m_Log(log) {}
    void Sync(int32_t contextTime, int32_t, int32_t) override
    {
        m_Log.push_back("sync " + std::to_string(contextTime));
    }
    bool SyncToTimeline(int32_t elapsedMs) override
    {
        m_Log.push_back("timeline " + std::to_string(elapsedMs));
        return true;
    }
    void SetUnclocked(bool unclocked) override { m_Log.push_back(unclocked ? "unclocked" : "clocked"); }
    void Restart() override { m_Log.push_back("restart"); }
    void RemoveSink() override { m_Log.push_back("remove sink"); }

private:
    Log& m_Log;
};

class VideoActionTest : public testing::Test {
protected:
    VideoActionTest()
        : m_Slide(CMemento::Create(kTypeGroup), m_Presentation.GetActivationHost()),
          m_Video(CMemento::Create(kTypeVideo), m_Presentation.GetActivationHost())
    {
        // The mode is set through free functions and is not held by the fixture, so it is cleared
        // both here and in the destructor. Left set, it would make clocked videos in a later test
        // follow the slide.
        ResetClientModeFlag();
        m_Slide.SetHasTimeContext(true);
        m_Video.AttachTo(&m_Slide, true);
        m_Video.SetRealAssetComponent(new CDrivenVideo(m_Log), false);
        // The video's current slide began at 500 ms on the slide clock.
        CVAssetNode& node = *m_Video.GetTreeNode();
        node.EnsureSlideState(0);
        node.SetCurrentSlideIndex(0);
        node.SetCurrentStart(500);
        // Drops whatever the setup itself logged, so that the expected logs start with the test's
        // own calls.
        m_Log.clear();
    }
    ~VideoActionTest() override { ResetClientModeFlag(); }

    CTestPresentation m_Presentation;
    CGroupAction m_Slide;
    CVideoAction m_Video;
    Log m_Log;
};

TEST_F(VideoActionTest, ClockedVideosUpdateUnclockedOnesFollowTheSlideTime)
{
    ASSERT_EQ(m_Video.GetTimeParentContext(), m_Slide.GetTimeContext());
    CVAssetTimeContext& clock = *m_Slide.GetTimeContext();
    clock.Start();
    clock.GoToSlide(0, 0, false);
    clock.Seek(2000);
    ASSERT_EQ(clock.GetTime(), 2000);
    m_Video.Sync(40, 40, 40, false);
    m_Video.SetUnclocked(true);
    m_Video.Sync(40, 40, 40, false);
    m_Video.SetUnclocked(false);
    SetClientModeFlag(0x40);  // client mode follows the slide too
    m_Video.Sync(40, 40, 40, false);
    // The clocked video gets the context time 40 as it came. The other two calls ignore it and
    // pass the slide time less the start of the current slide: 2000 - 500 = 1500. Switching to
    // client mode logs nothing by itself.
    EXPECT_EQ(m_Log, (Log{"sync 40", "unclocked", "timeline 1500", "clocked", "timeline 1500"}));
}

TEST_F(VideoActionTest, ActivationRestartsTheVideoAndDeactivationStopsItsReports)
{
    m_Video.SetUnclocked(true);
    m_Video.ApplyMemento();
    EXPECT_TRUE(m_Video.CompleteActivation());
    EXPECT_FALSE(m_Video.IsActivationComplete());  // nothing loaded
    m_Video.OnDeactivate();
    // The setter logs the first "unclocked". Applying the memento and completing the activation
    // hand the setting over again before the restart, and deactivation adds the last entry.
    EXPECT_EQ(m_Log, (Log{"unclocked", "unclocked", "restart", "remove sink"}));
}

}  // namespace
