// One frame of a presentation, on the player's control thread: mouse events,
// time, queued notifications, garbage, "onUpdate", the scene walk and the
// render, each phase timed into the player's frame block; and the script
// collection between paced frames.
#include <algorithm>
#include <thread>

#include "components/animation/TimeManager.h"
#include "components/node/Scene.h"
#include "components/traversal/HoverTracker.h"
#include "components/traversal/PickRequest.h"
#include "components/traversal/RenderPass.h"
#include "components/traversal/UpdateMessenger.h"
#include "foundation/errors/Log.h"
#include "foundation/errors/ZVException.h"
#include "foundation/threads/Timer.h"
#include "playback/controller/FrameRecord.h"
#include "playback/library/Library.h"
#include "playback/player/ViewRects.h"
#include "playback/presentation/Presentation.h"
#include "playback/presentation/PresentationLoader.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetMediator.h"
#include "playback/vasset/VAssetNode.h"
#include "properties/containers/ClientMode.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/EventController.h"
#include "properties/events/EventParameters.h"

namespace {

// The failures a frame passes on: they stop the player.
constexpr uint32_t kFirstFatalCode = 0x80042710u;
constexpr uint32_t kLastFatalCode = 0x80042903u;

bool HasNoView(const CPixelRect& view)
{
    return RectWidth(view) <= 0 && RectHeight(view) <= 0;
}

// Times the frame's phases into the frame block's words; the timer restarts
// after each phase whether or not there is a block.
class CPhaseTimer {
public:
    CPhaseTimer(ITimeSource& source, CFrameRecord* record) : m_Timer(source), m_Record(record) { m_Timer.Start(); }
    void EndPhase(int32_t word)
    {
        if (m_Record)
            m_Record->SetWord(word,
                              static_cast<int32_t>(std::min<int64_t>(m_Timer.GetElapsedMicroseconds(), INT32_MAX)));
        m_Timer.Restart();
    }

private:
    CTimer m_Timer;
    CFrameRecord* m_Record;
};

// Adds in the 32-bit arithmetic of the stored times: a wrap stays defined.
int32_t WrappingAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t WrappingDifference(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

void CPresentation::RenderFrame(IRenderItemSink* sink, bool mouseInside, const CPointerPosition& position)
{
    if (!IsReady() || HasNoView(m_ViewRect)) {
        std::this_thread::yield();
        return;
    }
    constexpr int32_t kWord = CFrameRecord::kFirstPhaseTime;
    CPhaseTimer timer(*m_TimeSource, m_FrameRecord);
    CFrameStatistics* counters = m_FrameRecord ? &m_FrameCounters : nullptr;
    try {
        CScopedLock lock(m_RootScene->GetLock());
        GenerateMouseOverAndOutEvents(mouseInside, position);
        timer.EndPhase(kWord);

        if (m_FirstFrame)
            m_Clock->Reset();
        m_CurrentTime = m_FixedTimeStep > 0 ? WrappingAdd(m_CurrentTime, m_FixedTimeStep) : m_Clock->GetTimeMs();
        const int32_t delta = WrappingDifference(m_CurrentTime, m_PreviousTime);
        m_PreviousTime = m_CurrentTime;
        m_TimeManager->SetStatistics(counters);
        m_TimeManager->Update(m_CurrentTime, false);
        ProcessPendingNotifications();
        timer.EndPhase(kWord + 1);

        CollectFrameGarbage(true);
        timer.EndPhase(kWord + 2);

        if (m_TimeSync)
            m_TimeManager->Seek(m_CurrentTime);
        // Scaled in double and rounded once, so 40 ms reads exactly 0.04f.
        SetEventDeltaTime(m_UpdateEvent, static_cast<float>(static_cast<double>(delta) * 0.001));
        m_EventController->DispatchEvent(m_UpdateEvent);
        timer.EndPhase(kWord + 3);

        // Scripts may have replaced or dropped the scene meanwhile.
        ZV_CHECK(m_RootScene != nullptr, kErrorNoRootScene, "the root scene went during the frame");
        m_UpdateMessenger->Prepare(m_ViewRect, m_PresentationRect, counters);
        m_RootScene->Traverse(m_UpdateMessenger.get());
        m_UpdateMessenger->CheckBalanced();
        timer.EndPhase(kWord + 4);

        if (sink) {
            CRenderPass pass(*sink, counters);
            m_RootScene->Render(pass);
        }
        timer.EndPhase(kWord + 5);

        // No time passes until the first frame has been shown.
        if (m_FirstFrame) {
            m_Clock->Reset();
            m_CurrentTime = m_Clock->GetTimeMs();
        }
        if (!IsPaused())
            m_Clock->Resume();
    } catch (...) {
        // The frame ends here; the next one starts afresh.
    }
    m_CursorCurrent = m_CursorOverride != 0 ? m_CursorOverride : m_CursorDefault;
}

void CPresentation::Redraw(IRenderItemSink* sink)
{
    ZV_CHECK(m_RootScene != nullptr, kErrorNoRootScene, "a redraw without a root scene");
    try {
        if (!IsReady() || HasNoView(m_ViewRect))
            return;
        CScopedLock lock(m_RootScene->GetLock());
        if (m_FirstFrame)
            m_Clock->Reset();
        m_CurrentTime = m_Clock->GetTimeMs();
        m_TimeManager->Update(m_CurrentTime, true);
        if (m_TimeSync)
            m_TimeManager->Seek(m_CurrentTime);
        m_UpdateMessenger->Prepare(m_ViewRect, m_PresentationRect, nullptr);
        m_RootScene->Traverse(m_UpdateMessenger.get());
        if (sink) {
            CRenderPass pass(*sink);
            m_RootScene->Render(pass);
        }
        if (m_FirstFrame) {
            m_Clock->Reset();
            m_CurrentTime = m_Clock->GetTimeMs();
        }
        if (!IsPaused())
            m_Clock->Resume();
        ApplyFirstFrame();
    } catch (const CZVExceptionClass& e) {
        const auto code = static_cast<int32_t>(e.GetCode());
        if (code >= static_cast<int32_t>(kFirstFatalCode) && code <= static_cast<int32_t>(kLastFatalCode))
            throw;
    } catch (...) {
        // A redraw that failed leaves the last picture.
    }
}

void CPresentation::CollectGarbageBetweenFrames()
{
    if (!IsReady())
        return;
    // Finalised script objects hand their assets back: under the scene's
    // lock, as in the frame.
    CScopedLock lock(m_RootScene->GetLock());
    m_DOMManager->CollectGarbage(1);
}

void CPresentation::ApplyFirstFrame()
{
    if (!m_FirstFrame)
        return;
    m_FirstFrame = false;
    ZV_LOG(LOG_SCENE, u"SCENE: Applying FIRST FRAME");
    if (CVAsset* root = m_Mediator->FindById(GetRootAssetId())) {
        // Behaviours attach and their scripts start now, with the clock at zero.
        root->GetTreeNode()->ActivateTree(false);
        m_Clock->Reset();
        m_CurrentTime = m_Clock->GetTimeMs();
    }
}

void CPresentation::GenerateMouseOverAndOutEvents(bool inside, const CPointerPosition& position)
{
    ZV_CHECK(m_HoverTracker != nullptr, kErrorEmptyPointer, "no hover tracker");
    CPointerPosition stored;
    if (m_HoverTracker->GetLastPosition(stored)) {
        // The scene changed under a still pointer: pick again where it was.
        PickAt(stored, nullptr, nullptr);
        m_HoverTracker->Update(stored, inside);
    }
    if (inside != m_MouseInside) {
        m_MouseInside = inside;
        CEvent event(GetRootAssetId(), inside ? kEventOnGroupedMouseOver : kEventOnGroupedMouseOut);
        SetEventMouseParameters(event, GetRootAssetId(), position.x, position.y);
        m_EventController->DispatchEvent(event);
        event.SetId(inside ? kEventOnMouseOver : kEventOnMouseOut);
        m_EventController->DispatchEvent(event);
    }
    if (inside)
        PickAt(position, nullptr, nullptr);
    m_HoverTracker->Update(position, inside);
}

bool CPresentation::PickAt(const CPointerPosition& position, CAsset** hitObject, CAsset** hitAsset)
{
    if (hitObject)
        *hitObject = nullptr;
    if (hitAsset)
        *hitAsset = nullptr;
    if (!m_RootScene)
        return false;
    // The request hands the tracker its hit (null for none) when it ends.
    CPickRequest request(position.x, position.y, IsClientModeSet(), m_HoverTracker.get());
    if (!m_RootScene->Pick(request) || !request.HasHit()) {
        if (hitObject)
            *hitObject = m_RootScene;
        return false;
    }
    if (hitObject)
        *hitObject = request.HitObject;
    if (hitAsset)
        *hitAsset = request.HitAsset;
    return true;
}

void CPresentation::ProcessPendingNotifications()
{
    // Taken under the lock the queueing threads hold.
    for (const CEvent& event : TakePendingNotifications()) {
        if (!m_EventController->DispatchEvent(event) && event.GetDeliveryFlag() == 0)
            BubbleNotification(m_Mediator->FindById(event.GetTarget()), event);
    }
}

void CPresentation::BubbleNotification(CVAsset* asset, const CEvent& event)
{
    CEvent copy(event);
    // A loop, so a deep tree cannot exhaust the stack; the parent is looked up
    // again after each delivery, as a listener may have disposed of it.
    while (asset) {
        CVAssetNode* node = asset->GetTreeNode();
        CVAsset* parent = node ? node->GetParent() : nullptr;
        if (!parent)
            return;
        const CGUID parentId = parent->GetId();
        copy.SetTarget(parentId);
        if (m_EventController->DispatchEvent(copy))
            return;
        asset = m_Mediator->FindById(parentId);
    }
}

void CPresentation::CollectFrameGarbage(bool maybeCollect)
{
    int32_t mode = maybeCollect ? 1 : 0;
    if (m_AssetMediator->HasPendingDetaches()) {
        m_AssetMediator->ProcessPendingDetaches();
        mode = 0;
    }
    m_DOMManager->CollectGarbage(mode);
    while (m_AssetMediator->HasPendingDisposals()) {
        m_AssetMediator->ProcessPendingDisposals();
        m_DOMManager->CollectGarbage(0);
    }
    if (m_LibraryFlushPending) {
        m_Library->PurgeUnusedSourceAssets();
        m_LibraryFlushPending = false;
    }
    ZV_CHECK(m_Loader != nullptr, kErrorEmptyPointer, "no presentation loader");
    m_Loader->ProcessFrame();
}
