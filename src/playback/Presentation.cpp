/*
 * Ties together the parts of one presentation: it creates the event controller, data, library and
 * mediator, and connects them in the constructor. Events reach listeners through the event
 * controller, either at once or from the attachment and detachment queues that
 * ProcessPendingAttachments drains. Notifications wait in a separate locked queue until they are
 * taken as a batch.
 */
#include "playback/Presentation.h"

#include <atomic>
#include <utility>

#include "components/HoverTracker.h"
#include "components/TimeManager.h"
#include "playback/Library.h"
#include "playback/PresentationData.h"
#include "playback/VAssetMediator.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/EventController.h"
#include "properties/events/EventDispatch.h"

namespace {

// Incremented before use, so the first presentation gets id 1; being atomic, it gives different
// ids to presentations made on different threads.
std::atomic<int32_t> g_LastPresentationId{0};

}  // namespace

CPresentation::CPresentation(void* owner)
    : m_Id(++g_LastPresentationId),
      m_Owner(owner),
      m_Tracked("Presentation", static_cast<int32_t>(sizeof(CPresentation)), nullptr),
      m_EventController(std::make_unique<CEventController>()),
      m_EventDispatch(std::make_unique<CEventDispatch>()),
      m_PresentationData(std::make_unique<CPresentationData>(this)),
      m_TimeManager(std::make_unique<CTimeManager>()),
      m_HoverTracker(std::make_unique<CHoverTracker>()),
      m_AssetMediator(std::make_unique<CVAssetMediator>(this)),
      m_Library(std::make_unique<CLibrary>())
{
    // A plain pointer to the object m_AssetMediator holds, valid only as long as that object
    // lives.
    m_Mediator = m_AssetMediator.get();
    m_Library->SetActivationHost(m_PresentationData.get());
    m_Guid.Create();
    RegisterBuiltInEvents(*m_EventController);
}

CPresentation::~CPresentation() = default;

void CPresentation::SetBaseURL(const CString& url)
{
    m_BaseURL = url;
    m_Library->SetBaseUrl(url);
}

// Components may go while the presentation itself is torn down, after its
// tracker.
void CPresentation::ClearHoverHistory()
{
    if (m_HoverTracker)
        m_HoverTracker->Invalidate();
}

void CPresentation::ForgetHoverTarget(CAsset* component)
{
    if (m_HoverTracker)
        m_HoverTracker->Forget(component);
}

void CPresentation::SetPlayerServices(IPlayerScriptHost* scriptHost, IEventPoster* loadEventSink)
{
    m_ScriptHost = scriptHost;
    m_LoadEventSink = loadEventSink;
}

bool CPresentation::DispatchEvent(const CEvent& event)
{
    return m_EventController->DispatchEvent(event);
}

void CPresentation::ProcessPendingAttachments()
{
    // Rounds instead of recursion: listeners that keep queueing cannot
    // deepen the stack.
    while (!m_PendingDetachments.empty() || !m_PendingAttachments.empty()) {
        // Both queues are emptied into locals before anything is dispatched, so a listener can
        // queue more without disturbing the loops below. If handling A queues B, round one
        // delivers A and round two delivers B. Within a round, detachments go before attachments,
        // and the loop ends once a round leaves both queues empty.
        const std::vector<CEvent> detachments = std::exchange(m_PendingDetachments, {});
        const std::vector<CEvent> attachments = std::exchange(m_PendingAttachments, {});
        for (const CEvent& event : detachments)
            m_EventController->DispatchEvent(event);
        for (const CEvent& event : attachments)
            m_EventController->DispatchEvent(event);
    }
}

void CPresentation::QueueNotification(const CEvent& event)
{
    // Guards the list against TakePendingNotifications, which swaps it out under the same lock.
    CScopedLock lock(m_NotificationLock);
    m_PendingNotifications.push_back(event);
}

std::vector<CEvent> CPresentation::TakePendingNotifications()
{
    CScopedLock lock(m_NotificationLock);
    // Leaves an empty list behind, so each notification is handed out once and the caller can work
    // through the batch with the lock released.
    return std::exchange(m_PendingNotifications, {});
}

void CPresentation::DoAsynchronousLoad(CVAsset*, const CString&, int32_t, bool)
{
    // Loads into assets run on the presentation loader's thread; a
    // presentation without a loader has nowhere to start one.
}

bool CPresentation::HandleCommand(int32_t, CVAsset*, const CAttribute*, int32_t)
{
    return false;
}
