/*
 * Drives a presentation's loader through asynchronous and synchronous loads, with readable,
 * malformed and unparsable input. An asynchronous load posts its reports to a queueing poster; the
 * test collects them with WaitForEnds and feeds them to the presentation's event registry through
 * Dispatch, which lets it choose which reports arrive and when. The loader answers a dispatched
 * report with the load events that the recorder hears. A synchronous load does its work inside the
 * call, throws on failure and leaves the recorder empty.
 */
#include "playback/presentation/PresentationLoader.h"

#include <gtest/gtest.h>

#include "../LoadDoubles.h"
#include "../PlaybackDoubles.h"
#include "../aspects/SlidesFixture.h"
#include "foundation/ThrownCode.h"
#include "playback/presentation/Presentation.h"
#include "playback/presentation/PresentationLoadData.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/EventController.h"

using loadtest::CMemoryInput;
using namespace playtest;

namespace {

struct CLoaderFixture {
    CLoaderFixture()
    {
        CEventController& registry = *presentation.GetEventRegistry();
        // The poster is built from the two end-event ids, so the registry is asked for them first;
        // it must also exist before Initialize, which gets a raw pointer to it.
        poster = std::make_unique<CQueueingPoster>(registry.GetEventId(CString(u"_onLoaderComplete")),
                                                   registry.GetEventId(CString(u"_onLoaderError")));
        presentation.Initialize(1, nullptr, nullptr, nullptr, nullptr, poster.get());
        for (int32_t id : {kEventOnLoadProgress, kEventOnLoadError, kEventOnLoadComplete})
            registry.AddListener(presentation.GetGuid(), id, &recorder);
    }
    // Members are destroyed in reverse order, so the recorder and the poster go before the
    // presentation, which holds a pointer to each. Shutting down here happens while both still
    // exist.
    ~CLoaderFixture() { presentation.Shutdown(); }
    CPresentationLoader& Loader() { return presentation.GetLoader(); }
    // The true hands the stream to the loader, so no test deletes it.
    int32_t Load(const CCFNode& tree) { return Loader().LoadAsynchronously(OwnedFile(tree), true); }
    void Dispatch(const std::vector<CEvent>& reports)
    {
        for (const CEvent& report : reports)
            presentation.GetEventRegistry()->DispatchEvent(report);
    }
    std::vector<int32_t> Ids() const
    {
        std::vector<int32_t> ids;
        for (const CEvent& event : recorder.m_Events)
            ids.push_back(event.GetId());
        return ids;
    }

    CPresentation presentation;
    std::unique_ptr<CQueueingPoster> poster;
    CEventRecorder recorder;
};

}  // namespace

// Starts two loads on one presentation, finishes the first from its own reports and stops the
// second, showing that loads are told apart by loader id.
TEST(PresentationLoader, TwoLoadsReportTheirIdsAndACompletionActivatesTheFile)
{
    CLoaderFixture f;
    EXPECT_EQ(f.Loader().GetNextLoaderId(), 1);
    auto tree = SizedPresentation();
    EXPECT_EQ(f.Load(*tree), 1);
    EXPECT_EQ(f.Load(*tree), 2);
    EXPECT_EQ(f.Loader().GetNextLoaderId(), 3);
    // The batch holds the reports of both loads, so they are sorted by _loaderID below.
    const std::vector<CEvent> reports = f.poster->WaitForEnds(2);
    for (const CEvent& report : reports) {
        EXPECT_EQ(report.GetTarget(), f.presentation.GetGuid());
        EXPECT_EQ(IntParameter(report, u"_presentationID"), f.presentation.GetId());
    }
    // Only the first load's reports: the second stays running.
    std::vector<CEvent> first;
    for (const CEvent& report : reports)
        if (IntParameter(report, u"_loaderID") == 1)
            first.push_back(report);
    f.Dispatch(first);

    ASSERT_FALSE(f.recorder.m_Events.empty());
    EXPECT_EQ(f.Ids().back(), kEventOnLoadComplete);
    for (const CEvent& event : f.recorder.m_Events) {
        EXPECT_EQ(IntParameter(event, u"_loaderID"), 1);
        ASSERT_NE(event.FindParameter(CString(u"loadSource")), nullptr);
    }
    // Progress is heard before the completion, which was checked to be the last event.
    EXPECT_EQ(f.Ids().front(), kEventOnLoadProgress);
    EXPECT_EQ(f.presentation.GetFrameRect().right, 800);
    EXPECT_EQ(f.presentation.GetFrameRect().bottom, 600);
    EXPECT_TRUE(f.presentation.IsReady());
    EXPECT_EQ(f.Loader().FindLoad(1), nullptr);  // finished, deleted at the next frame
    EXPECT_NE(f.Loader().FindLoad(2), nullptr);
    // FindLoad(1) already returned null, but the load's object stays until this frame.
    f.Loader().ProcessFrame();

    // The second is stopped before its completion arrives: that is ignored.
    f.Loader().StopLoad(2);
    // Counted after the stop, so a difference below could come only from the late completion.
    const size_t before = f.recorder.m_Events.size();
    const int32_t completeId = f.presentation.GetEventRegistry()->GetEventId(CString(u"_onLoaderComplete"));
    for (const CEvent& report : reports)
        if (IntParameter(report, u"_loaderID") == 2 && report.GetId() == completeId)
            f.Dispatch({report});
    EXPECT_EQ(f.recorder.m_Events.size(), before);
    // Load 1 went with the frame and load 2 with StopLoad.
    EXPECT_EQ(f.Loader().GetLoadCount(), 0);
}

// A tree that fails to activate ends its load by itself: the error carries a code and no StopLoad
// is needed, unlike the unparsable bytes further down.
TEST(PresentationLoader, AMalformedTreeBecomesALoadErrorAndLeavesNothingRunning)
{
    CLoaderFixture f;
    f.Load(*MalformedPresentation());
    f.Dispatch(f.poster->WaitForEnds(1));
    ASSERT_FALSE(f.recorder.m_Events.empty());
    const CEvent& last = f.recorder.m_Events.back();
    EXPECT_EQ(last.GetId(), kEventOnLoadError);
    // The parameter is a signed int32_t, in which 0x80004005 reads as -2147467259; the cast makes
    // the two sides comparable.
    EXPECT_EQ(static_cast<uint32_t>(IntParameter(last, u"errorCode")), 0x80004005u);
    EXPECT_FALSE(f.presentation.IsReady());
    EXPECT_EQ(f.Loader().GetLoadCount(), 0);
}

// The slide state of the group that holds the action, and the action.
CCFNode& SlidesAction(CCFNode& root)
{
    // Child 1 of the root is the instance list and its last child the group. From there the path
    // is child 0, the second slide state (index 1), and that state's first child, the action.
    CCFNode& list = *root.GetChild(1);
    CCFNode& group = *list.GetChild(list.GetChildCount() - 1);
    return *group.GetChild(0)->GetChild(1)->GetChild(0);
}

TEST(PresentationLoader, HostileSlideStatesAndActionsEndInALoadError)
{
    using namespace slidesfixture;
    // Each entry swaps one property of the action for an empty list and leaves the rest of the
    // tree intact.
    void (*const spoil[])(CCFNode&) = {
        [](CCFNode& action) { action.SetProperty(kAspectObjectReference, List({})); },
        [](CCFNode& action) { action.SetProperty(kAspectEventSource, List({})); },
    };
    for (auto* hostile : spoil) {
        // A new fixture for each round, so events and readiness from one spoiled tree can't pass
        // for those of the next.
        CLoaderFixture f;
        std::unique_ptr<CCFNode> tree = SlidesPresentationTree();
        hostile(SlidesAction(*tree));
        f.Load(*tree);
        f.Dispatch(f.poster->WaitForEnds(1));
        ASSERT_FALSE(f.recorder.m_Events.empty());
        EXPECT_EQ(f.recorder.m_Events.back().GetId(), kEventOnLoadError);
        EXPECT_FALSE(f.presentation.IsReady());
    }
    // The fixture itself loads.
    CLoaderFixture f;
    // The control: the same tree unspoiled completes, so the errors above come from the replaced
    // property.
    f.Load(*SlidesPresentationTree());
    f.Dispatch(f.poster->WaitForEnds(1));
    ASSERT_FALSE(f.recorder.m_Events.empty());
    EXPECT_EQ(f.recorder.m_Events.back().GetId(), kEventOnLoadComplete);
}

TEST(PresentationLoader, ASynchronousLoadActivatesAndAnUnparsableOneRaisesItsCodeAndChangesNothing)
{
    CLoaderFixture f;
    // The parser's own code for a stream that is no presentation, none for an empty one.
    const std::vector<uint8_t> junk(64, 0x5a);
    const uint32_t junkCode = ThrownCode([&] {
        f.Loader().LoadSynchronously(new COwnedInput(junk), true);  // the stream is freed (ASan)
    });
    // Just the sign is checked: a failure code has its top bit set and is negative as int32_t,
    // while 0 would mean nothing was thrown.
    EXPECT_LT(static_cast<int32_t>(junkCode), 0);
    const uint32_t emptyCode = ThrownCode([&] { f.Loader().LoadSynchronously(new COwnedInput({}), true); });
    EXPECT_LT(static_cast<int32_t>(emptyCode), 0);
    EXPECT_TRUE(f.recorder.m_Events.empty());
    EXPECT_FALSE(f.presentation.IsReady());

    CMemoryInput input(loadtest::WriteFile(*SizedPresentation()));
    // With false the stream stays the caller's, as it must here, since input lives on the stack.
    f.Loader().LoadSynchronously(input.Get(), false);
    EXPECT_TRUE(f.recorder.m_Events.empty());
    EXPECT_TRUE(f.presentation.IsReady());
    EXPECT_EQ(f.presentation.GetFrameRect().right, 800);
}

// The throw leaves the caller no chance to free the stream it gave away, so the loader has to do
// it on the failure path too.
TEST(PresentationLoader, AFailedSynchronousActivationRaisesAndFreesTheStream)
{
    CLoaderFixture f;
    EXPECT_ANY_THROW(
        f.Loader().LoadSynchronously(new COwnedInput(loadtest::WriteFile(*MalformedPresentation())), true));
    EXPECT_FALSE(f.presentation.IsReady());
}

TEST(PresentationLoader, AnUnreadableFileReportsAnErrorAndStaysUntilStopped)
{
    CLoaderFixture f;
    const int32_t id = f.Loader().LoadAsynchronously(new COwnedInput(std::vector<uint8_t>(64, 0x5a)), true);
    f.Dispatch(f.poster->WaitForEnds(1));
    ASSERT_FALSE(f.recorder.m_Events.empty());
    EXPECT_EQ(f.recorder.m_Events.back().GetId(), kEventOnLoadError);
    // Bytes that don't parse give an error without a code, whereas a failed activation reports
    // one.
    EXPECT_EQ(f.recorder.m_Events.back().FindParameter(CString(u"errorCode")), nullptr);
    EXPECT_NE(f.Loader().FindLoad(id), nullptr);
    f.Loader().StopLoad(id);  // its stream is gone already: stopping must not touch it
    EXPECT_EQ(f.Loader().GetLoadCount(), 0);
}

// A completion (or progress) posted after the load's error is ignored: the
// error is the load's one end, and its stream is already gone.
TEST(PresentationLoader, ReportsAfterAnErrorAreIgnored)
{
    CLoaderFixture f;
    const int32_t id = f.Loader().LoadAsynchronously(new COwnedInput(std::vector<uint8_t>(64, 0x5a)), true);
    const std::vector<CEvent> reports = f.poster->WaitForEnds(1);
    f.Dispatch(reports);
    ASSERT_FALSE(f.recorder.m_Events.empty());
    ASSERT_EQ(f.recorder.m_Events.back().GetId(), kEventOnLoadError);
    const size_t heard = f.recorder.m_Events.size();

    CEventController& registry = *f.presentation.GetEventRegistry();
    for (const char16_t* late : {u"_onLoaderComplete", u"_onLoaderError"}) {
        // A copy of the last report with just its id changed, so it still names the failed load
        // and gets as far as the loader's own check.
        CEvent report(reports.back());
        report.SetId(registry.GetEventId(CString(late)));
        EXPECT_NO_THROW(f.presentation.GetEventRegistry()->DispatchEvent(report));
    }
    EXPECT_EQ(f.recorder.m_Events.size(), heard);
    EXPECT_FALSE(f.presentation.IsReady());
    f.Loader().StopLoad(id);
}
