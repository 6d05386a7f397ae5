/*
 * Compares what a presentation's activation host hands out with what the presentation itself
 * returns, and follows events sent through the host. Attachments and detachments are queued and
 * reach listeners in the event registry when the pending changes are processed. Notifications wait
 * until they are taken, and load events go straight to the poster once one is set. The last test
 * passes a component through the hover tracker and destroys it while it is the hit target.
 */
#include "playback/presentation/PresentationData.h"

#include <gtest/gtest.h>

#include "../PlaybackDoubles.h"
#include "components/traversal/HoverTracker.h"
#include "playback/presentation/EventPoster.h"
#include "playback/vasset/VAssetMediator.h"
#include "properties/containers/ClientMode.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/EventController.h"

namespace {

// Both vectors grow by one on each post, so the same index in each belongs to the same call.
class CRecordingPoster : public IEventPoster {
public:
    void PostLoadEvent(const CEvent& event, int32_t presentationId) override
    {
        m_Events.push_back(event);
        m_Ids.push_back(presentationId);
    }
    std::vector<CEvent> m_Events;
    std::vector<int32_t> m_Ids;
};

TEST(PresentationData, HandsOutThePresentationsServices)
{
    int owner = 0;
    // The id check below expects the second id to be exactly one above the first, so no other
    // presentation may be built between these two.
    CTestPresentation first;
    CPresentation second(&owner);
    CPresentationData& host = *second.GetActivationHost();
    EXPECT_EQ(host.GetPresentation(), &second);
    EXPECT_EQ(host.GetPresentationId(), first.GetActivationHost()->GetPresentationId() + 1);
    EXPECT_EQ(host.GetCreationObject(), &owner);
    EXPECT_EQ(host.GetEventRegistry(), second.GetEventRegistry());
    EXPECT_EQ(host.GetEventRegistry()->GetEventId(CString(u"onGlobalThaw")), kEventOnGlobalThaw);
    EXPECT_EQ(host.GetTimeManager(), second.GetTimeManager());
    EXPECT_NE(host.GetTimeManager(), nullptr);
    EXPECT_EQ(host.GetFontCache(), second.GetFontCache());
    EXPECT_NE(host.GetFontCache(), nullptr);
    EXPECT_EQ(host.GetMediator(), &second.GetAssetMediator());

    auto* scriptHost = reinterpret_cast<IPlayerScriptHost*>(&owner);  // only handed back
    second.SetPlayerServices(scriptHost, nullptr);
    EXPECT_EQ(host.GetRegistrationObject(), scriptHost);

    EXPECT_FALSE(host.IsClientModeSet());
    SetClientModeFlag(kClientModeFlagBit);
    EXPECT_TRUE(host.IsClientModeSet());
    // The flag is set by a free function and not through this presentation, so it is put back for
    // tests that run later in the same process.
    ResetClientModeFlag();
}

TEST(PresentationData, DeliversDetachmentsThenAttachmentsIncludingThoseQueuedMeanwhile)
{
    CTestPresentation presentation;
    CPresentationData& host = *presentation.GetActivationHost();
    const CGUID asset(1, 1, 1, 1);
    CEventRecorder recorder;
    presentation.GetEventRegistry()->AddListener(asset, kEventOnAttach, &recorder);
    presentation.GetEventRegistry()->AddListener(asset, kEventOnDetach, &recorder);
    // Acts once: the recorder has stored the event by the time it calls this, so a detachment seen
    // at size 2 is the second one. The attachment is thus queued while delivery is under way.
    recorder.m_OnEvent = [&](const CEvent& event) {
        if (event.GetId() == kEventOnDetach && recorder.m_Events.size() == 2)
            host.QueueAttachment(CEvent(asset, kEventOnAttach));
    };

    // Queued ahead of the detachments so that the expected order cannot come from the order of
    // queuing.
    host.QueueAttachment(CEvent(asset, kEventOnAttach));
    host.QueueDetachment(CEvent(asset, kEventOnDetach));
    host.QueueDetachment(CEvent(asset, kEventOnDetach));
    host.ProcessPendingChanges();
    std::vector<int32_t> ids;
    for (const CEvent& event : recorder.m_Events)
        ids.push_back(event.GetId());
    EXPECT_EQ(ids, (std::vector<int32_t>{kEventOnDetach, kEventOnDetach, kEventOnAttach, kEventOnAttach}));
    // The first call also delivered the attachment queued during it, so this one finds nothing and
    // the count stays at 4.
    host.ProcessPendingChanges();
    EXPECT_EQ(recorder.m_Events.size(), 4u);
}

TEST(PresentationData, QueuesNotificationsAndPostsLoadEvents)
{
    CTestPresentation presentation;
    CPresentationData& host = *presentation.GetActivationHost();
    host.QueueNotification(CEvent(CGUID(), kEventOnLoadComplete));
    host.QueueNotification(CEvent(CGUID(), kEventOnLoadError));
    const std::vector<CEvent> pending = presentation.TakePendingNotifications();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[1].GetId(), kEventOnLoadError);
    // Taking the notifications empties the queue, so a second take returns none.
    EXPECT_TRUE(presentation.TakePendingNotifications().empty());

    host.PostLoadEvent(CEvent(CGUID(), kEventOnLoadProgress));  // no poster yet: nothing
    CRecordingPoster poster;
    presentation.SetPlayerServices(nullptr, &poster);
    host.PostLoadEvent(CEvent(CGUID(), kEventOnLoadProgress));
    ASSERT_EQ(poster.m_Events.size(), 1u);
    EXPECT_EQ(poster.m_Events[0].GetId(), kEventOnLoadProgress);
    EXPECT_EQ(poster.m_Ids[0], presentation.GetId());
}

// The host reaches the presentation's hover tracker and mediator; the
// tracker lets go of a component the moment it is destroyed.
TEST(PresentationData, ReachesTheHoverTrackerAndTheMediator)
{
    CTestPresentation presentation;
    CPresentationData& host = *presentation.GetActivationHost();
    CHoverTracker& tracker = *presentation.GetHoverTracker();
    std::vector<std::string> log;
    auto group = std::make_unique<CTestNodeComponent>(log, kTypeGroup);
    group->Initialize(&host);
    tracker.SetHitTarget(group.get(), 3);
    tracker.Update(CPointerPosition{5, 6}, true);
    EXPECT_EQ(tracker.GetPrevious(), group.get());

    host.ClearHoverHistory();
    CPointerPosition stored;
    // Clearing the history keeps the last pointer position, so x is still 5 from the update above.
    ASSERT_TRUE(tracker.GetLastPosition(stored));
    EXPECT_EQ(stored.x, 5);
    group.reset();
    EXPECT_EQ(tracker.GetCurrent(), nullptr);

    EXPECT_EQ(host.GetMediator(), &presentation.GetAssetMediator());
    auto* mediator = reinterpret_cast<IVAssetMediator*>(&log);  // only handed back
    presentation.SetMediator(mediator);
    EXPECT_EQ(host.GetMediator(), mediator);
}

}  // namespace
