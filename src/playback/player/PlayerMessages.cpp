// How the control thread's messages reach the player: deferred render and
// resize requests, events for presentations (with loader progress coalesced),
// the load events of opened presentations, and presentation activation.
#include <memory>

#include "foundation/errors/Log.h"
#include "foundation/errors/ZVException.h"
#include "foundation/math/FloatToInt.h"
#include "playback/player/Player.h"
#include "playback/player/PlayerModalGuard.h"
#include "playback/presentation/Presentation.h"
#include "properties/attributes/Attribute.h"
#include "properties/containers/ClientMode.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/Event.h"
#include "properties/events/EventController.h"
#include "properties/events/EventDispatch.h"
#include "properties/events/EventParameters.h"
#include "properties/events/EventTargets.h"

namespace {

// These parameters steer QueueLoaderEvent: an event with a presentation id is delivered at once,
// while a loader id becomes part of the key under which progress waits.
const CString kPresentationIdParameter(u"_presentationID");
const CString kLoaderIdParameter(u"_loaderID");
// The group in a deferred key tells what the stored number is: a command's parameter, or a pointer
// to an event record that the map owns. Whoever takes an entry out must go by it to release the
// value correctly.
constexpr int32_t kCommandGroup = 0;
constexpr int32_t kLoaderGroup = 1;
// The events m_LoadEventSink is removed from, all three together, once a load has ended.
const int32_t kSinkEvents[] = {kEventOnLoadProgress, kEventOnLoadError, kEventOnLoadComplete};

}  // namespace

bool CPlayer::IsScriptingOn() const
{
    return (GetClientMode() & kClientModeFlagBit) == 0;
}

// Tells the host of changes only: two pauses in a row give one paused status. The new state is
// stored before the host is called, so a nested call finds nothing to report. Before the player is
// created the state is not stored either, so the difference can still be reported later.
void CPlayer::ReportPlayState()
{
    // The frame's menu items follow the state at once, not when its loop next
    // wakes. A player being destroyed has nothing left to tell.
    const bool playing = IsPlaying();
    if (playing == m_ReportedPlaying || !m_Created.load())
        return;
    m_ReportedPlaying = playing;
    m_Host.SetStatus(playing ? IPlayerHost::kStatusResumed : IPlayerHost::kStatusPaused);
}

// Sorts each message into one of three ways: handled here or in HandleCommand at once, kept until
// OnControllerIdle, or passed to the loader queue. Exceptions stop here, so one failing message
// does not end the batch.
void CPlayer::OnControllerMessage(int32_t messageId, intptr_t parameter)
{
    const CCancellationScope run(RunOf(m_CurrentPresentation));
    try {
        switch (messageId) {
            case CController::kControlMessage:
                // Applied by the controller already: the presentation's clock follows.
                if (parameter == CController::kControlPause || parameter == CController::kControlPlay) {
                    // The clock is synchronized before the frame is rendered, so the frame drawn
                    // after a pause or play follows the new state.
                    ReportPlayState();
                    SyncPresentationClock();
                    RenderOneFrame();
                }
                return;
            case kCommandPaint:
            case kCommandSetViewRect:
                // Without a control thread there is no batch to coalesce.
                if (IsScriptingOn() && GetController()) {
                    DeferMessage(messageId, parameter);
                    return;
                }
                break;
            case kCommandEvent:
                // The record's ownership passes with the pointer; it must not be touched here
                // afterwards.
                QueueLoaderEvent(reinterpret_cast<CPlayerEventRecord*>(parameter));
                return;
            default:
                break;
        }
        HandleCommand(messageId, parameter);
    } catch (const CZVExceptionClass& e) {
        ReportControlThreadException(e);
    } catch (...) {
        // Nothing else may end the control thread's batch.
    }
}

// Runs what the batch deferred. If a handler throws, its own entry is already gone and the
// remaining ones stay in the map for the next idle call.
void CPlayer::OnControllerIdle()
{
    const CCancellationScope run(RunOf(m_CurrentPresentation));
    try {
        DispatchDeferredMessages();
    } catch (const CZVExceptionClass& e) {
        ReportControlThreadException(e);
    } catch (...) {
    }
}

// Releases with the same flags as ClearDeferredMessages, the reverse of those DeferMessage uses
// for a replaced message.
void CPlayer::OnControllerDiscard(int32_t messageId, intptr_t parameter)
{
    ReleaseCommandParameter(messageId, parameter, false, true);
}

// The latest request wins: the key holds only the message id, so at most one paint and one view
// rectangle wait. Of three paints in a batch, the first two are released here and the third is
// rendered.
void CPlayer::DeferMessage(int32_t messageId, intptr_t parameter)
{
    const CDeferredKey key{kCommandGroup, 0, messageId};
    if (const auto found = m_DeferredMessages.find(key); found != m_DeferredMessages.end()) {
        // The replaced paint's caller resumes; the replaced rectangle goes.
        ReleaseCommandParameter(messageId, found->second, true, false);
        // The old entry must go first, because emplace leaves an existing key's value alone and
        // the new parameter would be lost.
        m_DeferredMessages.erase(found);
    }
    m_DeferredMessages.emplace(key, parameter);
}

// Takes the first entry afresh on each round instead of iterating, because a handler may defer
// more or clear the map. What handlers add is dispatched in the same call.
void CPlayer::DispatchDeferredMessages()
{
    while (!m_DeferredMessages.empty()) {
        const auto first = m_DeferredMessages.begin();
        const CDeferredKey key = first->first;
        const intptr_t parameter = first->second;
        // Erased before handling, so that neither a nested dispatch nor a later clear can release
        // the same parameter twice.
        m_DeferredMessages.erase(first);
        if (key.group == kCommandGroup)
            HandleCommand(key.id, parameter);
        else
            DeliverEvent(std::unique_ptr<CPlayerEventRecord>(reinterpret_cast<CPlayerEventRecord*>(parameter)));
    }
}

// Drops everything without running it. Event records are deleted by hand because QueueLoaderEvent
// gave up its unique_ptr when it stored them.
void CPlayer::ClearDeferredMessages()
{
    for (const auto& [key, parameter] : m_DeferredMessages) {
        if (key.group == kCommandGroup)
            ReleaseCommandParameter(key.id, parameter, false, true);
        else
            delete reinterpret_cast<CPlayerEventRecord*>(parameter);
    }
    m_DeferredMessages.clear();
}

// Keeps only the newest progress for each loader. If loader 7 reports 10, 20 and 30 percent in one
// batch, only 30 is left; a completion that follows delivers that 30 first and then itself, so
// listeners see the two in order.
void CPlayer::QueueLoaderEvent(CPlayerEventRecord* taken)
{
    // Owned from the first line, so each early return below frees the record.
    std::unique_ptr<CPlayerEventRecord> record(taken);
    if (!record)
        return;
    CPresentation* presentation = m_PresentationManager.GetPresentation(record->presentationId);
    if (!presentation)
        return;
    const CEvent& event = record->event;
    const CAttribute* loaderId = event.FindParameter(kLoaderIdParameter);
    // Only a loader event of this presentation with a loader id and no presentation id may wait;
    // anything else goes out now.
    if (event.FindParameter(kPresentationIdParameter) || !loaderId || !presentation->IsLoaderEventId(event.GetId())) {
        DeliverEvent(std::move(record), presentation);
        return;
    }
    // Keyed by presentation too: two presentations' loads may share an id.
    const CDeferredKey key{kLoaderGroup, record->presentationId, loaderId->AsLong()};
    const auto found = m_DeferredMessages.find(key);
    // Taken out of the map for both outcomes: newer progress lets it be freed on return, an error
    // or completion delivers it.
    std::unique_ptr<CPlayerEventRecord> pending;
    if (found != m_DeferredMessages.end()) {
        pending.reset(reinterpret_cast<CPlayerEventRecord*>(found->second));
        m_DeferredMessages.erase(found);
    }
    if (presentation->IsLoaderProgressId(event.GetId())) {
        // Stored before release, so if the insertion throws the record is still owned and freed.
        m_DeferredMessages.emplace(key, reinterpret_cast<intptr_t>(record.get()));
        record.release();  // the map holds it now
        return;
    }
    // An error or completion: the progress before it first.
    if (pending)
        DeliverEvent(std::move(pending), presentation);
    DeliverEvent(std::move(record), presentation);
}

// The record lives until the dispatch returns and is then freed. Records coming from the deferred
// map arrive without a presentation and are looked up by id here; if it was destroyed while the
// record waited, the event is dropped.
void CPlayer::DeliverEvent(std::unique_ptr<CPlayerEventRecord> record, CPresentation* presentation)
{
    if (!record)
        return;
    if (!presentation)
        presentation = m_PresentationManager.GetPresentation(record->presentationId);
    if (!presentation)
        return;
    // What the event starts (the load's scripts, their transfers) belongs
    // to the run of the presentation it is for.
    const CCancellationScope run(RunOf(presentation));
    presentation->DispatchEvent(record->event);
}

// Handles the progress and the end of a load. Progress is a fraction and reaches the host as a
// percentage, 0.5 as 50; an error is reported as kind 4 after the cleanup. Each path that does not
// throw returns false.
bool CPlayer::OnPresentationEvent(const CEvent& event)
{
    const int32_t id = event.GetId();
    if (id == kEventOnLoadProgress)
        m_Host.OnLoadStatus(2, CString(), FloatToInt(GetEventPercentDone(event) * 100.0f));

    // The built-in presentation may show the progress of the one loading.
    if (m_LoadBuiltIn && m_BuiltInPresentation && m_BuiltInPresentation == m_CurrentPresentation) {
        CString command;
        CString parameter;
        switch (id) {
            case kEventOnLoadProgress:
                command = CString(u"progress");
                parameter = CString::Formatted(u"%ld", FloatToInt(GetEventPercentDone(event) * 100.0f));
                break;
            case kEventOnLoadError:
                command = CString(u"error");
                parameter = CString::Formatted(u"%ld", GetEventErrorCode(event));
                break;
            case kEventOnLoadComplete:
                command = CString(u"complete");
                break;
            default:
                ZV_THROW(kErrorGeneric, "the load sink heard an event it does not take");
        }
        CEvent forward(g_GlobalEventTarget, kEventOnCommand);
        SetEventInternalCommand(forward, command, parameter);
        m_BuiltInPresentation->DispatchEvent(forward);
    }
    // Progress leaves the listeners in place, as more events of this load are to come.
    if (id == kEventOnLoadProgress)
        return false;

    // The load ended: the presentation's sink goes.
    const CAttribute* presentationId = event.FindParameter(kPresentationIdParameter);
    // Unlike progress, a load end must name its presentation, since its event registry is where
    // the sink is removed.
    ZV_CHECK(presentationId != nullptr, kErrorPresentation, "a load end without its presentation");
    CPresentation* loaded = m_PresentationManager.GetPresentation(presentationId->AsLong());
    ZV_CHECK(loaded != nullptr, kErrorPresentation, "a load end of a presentation that is gone");
    CEventController* registry = loaded->GetEventRegistry();
    ZV_CHECK(registry != nullptr, kErrorPresentation, "a load end of a presentation without events");
    for (int32_t sinkEvent : kSinkEvents)
        registry->RemoveListener(loaded->GetGuid(), sinkEvent, &m_LoadEventSink);

    if (id == kEventOnLoadError) {
        // The host shows its own error state in place of the built-in one.
        if (m_BuiltInPresentationId != 0) {
            // Both the pointer and the id are cleared before the presentation is destroyed, so
            // code running during the destruction finds no stale pointer and cannot destroy it a
            // second time.
            m_BuiltInPresentation = nullptr;
            m_PresentationManager.DestroyPresentation(std::exchange(m_BuiltInPresentationId, 0));
        }
        m_Host.OnLoadStatus(4, CString(u"error"), 0);
    }
    return false;
}

void CPlayer::OnManagerNotify(int32_t type, int32_t value)
{
    if (type == kNotifyPresentationActivated) {
        // Captures value by reference, so it relies on RunOnControlThread being finished with it
        // on return.
        const auto activate = [&] { ActivatePresentation(value); };
        if (RunOnControlThread(activate))
            return;
        // With no control thread running, nobody else touches what it would own.
        CController* controller = GetController();
        // A controller that is missing, not yet started or already ended leaves this thread free
        // to activate directly. While one is running, the state belongs to its thread and must not
        // be changed from here.
        if (!controller || controller->IsStarted() == 0 || controller->HasEnded())
            activate();
        return;
    }
    if (type == kNotifyModal) {
        // The guard lives to the end of the block and so spans the whole host call.
        CPlayerModalGuard guard(m_CurrentPresentation, m_SoundSystem.get());
        m_Host.Notify(IPlayerHost::kNotifyModal, value);
    }
}

// Switches the current presentation, with id 0 meaning none. The order matters: the old one is
// disconnected while its pointer is still held, the new one is connected, then the host is told,
// and the renderer is negotiated last.
void CPlayer::ActivatePresentation(int32_t presentationId)
{
    ZV_LOG(LOG_PLAYER, u"PLAYER: NOTIFYTYPE_PRESENTATIONACTIVATED");
    m_MessageFilter.Reset();
    m_CurrentCursor = 0;
    m_PresentationManager.OnViewRect(m_ViewRect);
    // The context must stop listening before the pointer changes, or it would stay registered with
    // the old presentation's dispatch.
    if (m_CurrentPresentation && m_RenderContext)
        m_CurrentPresentation->GetEventDispatch()->RemoveListener(m_RenderContext.get());
    CPresentation* const previous = m_CurrentPresentation;
    m_CurrentPresentation = presentationId != 0 ? m_PresentationManager.GetPresentation(presentationId) : nullptr;
    // The renderer negotiation below may keep the context for the new one.
    if (m_RenderContext && previous && m_CurrentPresentation != previous)
        m_RenderContext->DropPresentationResources();
    if (m_CurrentPresentation) {
        m_CurrentPresentation->SetFrameStatistics(&m_FrameRecord);
        if (m_RenderContext)
            m_CurrentPresentation->GetEventDispatch()->AddListener(m_RenderContext.get());
    }
    // Comes after the switch, so a host that asks about the current presentation from here gets
    // the new one.
    m_Host.Notify(IPlayerHost::kNotifyPresentationActivated, presentationId);
    m_PendingResize = true;
    m_CurrentCursor = m_CurrentPresentation ? m_CurrentPresentation->GetCursor(CPresentation::kCursorEffective) : 0;
    m_Host.SetCursor(m_CurrentCursor);
    m_LayoutDirty = true;
    // Last, because the host's answer may replace the render context that the steps above still
    // use.
    NegotiateRenderer();
}

// Starts from the present renderer info and overwrites only the kind, the FSAA mode and the
// fallback, so other fields keep their values. Without a presentation there is no preference to
// offer, and the host is not asked.
void CPlayer::NegotiateRenderer()
{
    if (!m_CurrentPresentation)
        return;
    // The host answers through SetRendererInfo, which recreates the context.
    CRendererInfo info = GetRendererInfo();
    info.kind = m_CurrentPresentation->GetPreferredRenderer();
    info.secondValue = m_CurrentPresentation->GetFSAAMode();
    info.fallback = 0;
    m_Host.NegotiateRenderer(info);
}
