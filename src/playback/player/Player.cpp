// Creation, teardown, failure reports and the services the player offers its
// presentations.
#include "playback/player/Player.h"

#include <atomic>
#include <new>

#include "foundation/errors/Log.h"
#include "foundation/errors/ZVException.h"
#include "foundation/threads/ThreadWatch.h"
#include "loading/ICECoordinator.h"
#include "media/sound/PlayerInstanceTable.h"
#include "media/sound/SoundSystem.h"
#include "playback/presentation/Presentation.h"
#include "properties/containers/ClientMode.h"

namespace {

// A player's id names its instance slot (id - 1), the lowest free one when it
// is made; a destroyed player's slot goes to the next player. A player made
// while every slot is taken gets an id past the table, which names no record,
// and fails to start.
constexpr int32_t kUnslottedPlayerId = kPlayerInstanceSlots + 1;

int32_t ClaimPlayerId()
{
    const int32_t id = ClaimPlayerInstanceSlot();
    return id != 0 ? id : kUnslottedPlayerId;
}

}  // namespace

// Texts stay in the C locale whatever the process's locale: the formatter
// and scanner never consult it, so the player changes no locale.
CPlayer::CPlayer(const CPlayerServiceBundle& services)
    : m_Ending(CCancellation::MakeChild(CCancellation::Current())),
      m_TimeSource(services.timeSource ? services.timeSource : &GetSystemTimeSource()),
      m_RenderContextFactory(services.renderContextFactory),
      m_PlayerId(ClaimPlayerId())
{
    m_Host.Set(services.host);
    SetPlayerVideoBackend(m_PlayerId, services.videoBackend);
    SetClientMode(0);
    m_Coordinator = std::make_unique<CICECoordinator>();
}

CPlayer::~CPlayer()
{
    Destroy();
    // A control thread given up may still look for this player's services:
    // its slot stays taken rather than go to another player.
    if (!m_ThreadGivenUp)
        DestroyPlayerInstanceRecord(m_PlayerId);
    m_Coordinator.reset();
    if (m_ThreadGivenUp)
        CThreadWatch::KeepForever(std::shared_ptr<CRenderContext>(std::move(m_RenderContext)));
}

bool CPlayer::OnCreate(int32_t, IPlayerHost* host, CInputStream* builtInStream)
{
    if (m_Created.exchange(true))
        return false;
    if (host)
        m_Host.Set(host);
    try {
        ZV_LOG(LOG_PLAYER, u"PLAYER: Player window is being created - OnCreate().");
        // Without a slot its sounds and videos would find no sound system or
        // video backend: the failure is reported rather than played mute.
        ZV_CHECK(m_PlayerId <= kPlayerInstanceSlots, kErrorPlayer, "every player instance slot is taken");
        CreateController();
        ZV_LOG(LOG_PLAYER, u"PLAYER: Created Controller - CreateController().");
        CreatePresentationManager();
        ZV_LOG(LOG_PLAYER, u"PLAYER: Created PresentationManager - CreatePresentationManager().");
        CreateSoundSystem();
        ZV_LOG(LOG_PLAYER, u"PLAYER: Created SoundSystem - CreateSoundSystem().");
        ZV_CHECK(StartController(), kErrorPlayer, "the controller did not start");
        DoPause();
        WaitForController();
        ZV_LOG(LOG_PLAYER, u"PLAYER: Created Render Context - CreateRenderContext().");
        m_LayoutDirty = true;
        if (builtInStream && m_LoadBuiltIn)
            LoadBuiltInPresentation(builtInStream);
        m_Host.Notify(IPlayerHost::kNotifyCreated, 0);
        return true;
    } catch (const CZVExceptionClass& e) {
        const bool started = GetControllerStartResult() != 0;
        ReportException(e);
        return started;
    }
}

void CPlayer::Destroy()
{
    // Whoever ends the player (its frame's close, another presentation
    // replacing it), its waits end now: nothing below waits on a box, a
    // transfer or a script that nobody will end.
    m_Ending->Cancel();
    if (!m_Created.exchange(false))
        return;
    try {
        ZV_LOG(LOG_PLAYER, u"PLAYER: Destroy");
        if (CController* controller = GetController())
            controller->Pause();
        ZV_LOG(LOG_PLAYER, u"PLAYER: Destroying Render Context");
        DestroyRenderContext();
        // Script engines belong to the control thread and end with it: the
        // presentations' scripts stop there while it still runs. A thread
        // that does not get to it in time is given up below, as one that
        // does not stop is.
        if (CController* controller = GetController();
            controller && controller->IsStarted() != 0 && !controller->HasEnded() && !controller->IsControlThread())
            RunOnControlThreadUnlessStalled([this] { m_PresentationManager.ShutdownScripting(); },
                                            m_ScriptsEndWaitMs.load(), kEndOutsideGraceMs);
        ZV_LOG(LOG_PLAYER, u"PLAYER: Stopping Controller");
        StopClient();
        if (CController* controller = GetController())
            m_ThreadGivenUp = controller->IsStarted() != 0 && !controller->HasEnded();

        if (!m_ThreadGivenUp)
            ClearDeferredMessages();
        else
            m_Host.Set(nullptr);  // a thread that comes back tells nobody

        ZV_LOG(LOG_PLAYER, u"PLAYER: Deactivating Presentation");
        if (m_ThreadGivenUp) {
            // The thread may still be inside a presentation: leave them all be.
            m_CurrentPresentation = nullptr;
            m_BuiltInPresentation = nullptr;
            m_PresentationManager.AbandonPresentations();
        } else {
            const int32_t activeId = m_PresentationManager.GetActivePresentationId();
            m_PresentationManager.ClearActivePresentation();
            if (m_BuiltInPresentationId != 0) {
                m_BuiltInPresentation = nullptr;
                m_PresentationManager.DestroyPresentation(std::exchange(m_BuiltInPresentationId, 0));
            }
            if (activeId != 0) {
                ZV_LOG(LOG_PLAYER, u"PLAYER: Destroying Presentation");
                m_CurrentPresentation = nullptr;
                m_PresentationManager.DestroyPresentation(activeId);
            }
        }

        // The presentations go first: their load threads may still be
        // posting into the controller's queue until they are joined.
        ZV_LOG(LOG_PLAYER, u"PLAYER: Destroying Presentation Manager");
        m_PresentationManager.Shutdown();
        ZV_LOG(LOG_PLAYER, u"PLAYER: Destroying Controller");
        DestroyController();
        // The thread has ended: what it owned may go now.
        if (!m_ThreadGivenUp)
            m_RenderContext.reset();
        ZV_LOG(LOG_PLAYER, u"PLAYER: Destroying Sound System");
        DestroySoundSystem();
    } catch (...) {
        // Teardown goes as far as it can; nothing escapes it.
    }
}

void CPlayer::CreateController()
{
    if (GetController())
        return;
    CController* controller = nullptr;
    try {
        controller = new CController(*m_TimeSource);
    } catch (const std::bad_alloc&) {
        ZV_THROW(kErrorCreateController, "no memory for the controller");
    }
    m_Controller.store(controller, std::memory_order_release);
}

void CPlayer::DestroyController()
{
    CController::Dispose(m_Controller.exchange(nullptr, std::memory_order_acq_rel));
}

void CPlayer::CreatePresentationManager()
{
    m_PresentationManager.Initialize(m_PlayerId, this);
    m_LayoutDirty = true;
}

void CPlayer::CreateSoundSystem()
{
    if (m_SoundSystem)
        return;
    m_SoundSystem = std::make_unique<CSoundSystem>();
    if (CPlayerInstanceRecord* record = GetPlayerInstanceSlot(m_PlayerId - 1))
        record->soundSystem.store(m_SoundSystem.get(), std::memory_order_release);
}

void CPlayer::DestroySoundSystem()
{
    // Out of the table first, so no component finds a freed sound system.
    if (CPlayerInstanceRecord* record = GetPlayerInstanceSlot(m_PlayerId - 1))
        record->soundSystem.store(nullptr, std::memory_order_release);
    m_SoundSystem.reset();
}

bool CPlayer::StartController()
{
    m_LayoutDirty = true;
    CController* controller = GetController();
    if (!controller)
        return false;
    try {
        ZV_LOG(LOG_PLAYER, u"PLAYER: Starting controller...");
        // The thread, and every thread it starts, ends with the player.
        const CCancellationScope ending(m_Ending);
        m_ControllerStartResult.store(controller->Start(this, &m_FrameRecord), std::memory_order_release);
        m_Host.SetStatus(IPlayerHost::kStatusStarted);
        m_Host.OnLoadStatus(1, CString(), 0);
        ZV_LOG(LOG_PLAYER, u"PLAYER: Client started.");
        return true;
    } catch (const CZVExceptionClass& e) {
        ReportException(e);
        return false;
    }
}

bool CPlayer::StopClient()
{
    ZV_LOG(LOG_PLAYER, u"PLAYER: Client stopping...");
    CController* controller = GetController();
    if (controller) {
        controller->Stop();
        ZV_LOG(LOG_PLAYER, u"PLAYER: Controller stopped");
        m_ControllerStartResult.store(0, std::memory_order_release);
    }
    // The deferred map is the control thread's: only once it ended (or on it).
    if (!controller || controller->IsControlThread() || controller->HasEnded())
        ClearDeferredMessages();
    ZV_LOG(LOG_PLAYER, u"PLAYER: Client stopped");
    return true;
}

void CPlayer::ReportError(uint32_t code, int32_t cause, const CString& text, int32_t line, const char* detail)
{
    m_Failed.store(true, std::memory_order_release);
    m_LastErrorCode.store(code, std::memory_order_release);
    {
        std::lock_guard lock(m_SettingsLock);
        m_LastErrorText = text;
    }
    StopClient();
    m_Host.OnError(code, cause, nullptr, nullptr, line, detail);
}

void CPlayer::ReportException(const CZVExceptionClass& exception)
{
    ReportError(exception.GetCode(), exception.GetCause(), CString(exception.GetText()), exception.GetLine(),
                exception.GetStackText());
}

void CPlayer::ReportControlThreadException(const CZVExceptionClass& exception)
{
    const uint32_t code = exception.GetCode();
    if (code >= kFirstFatalCode && code <= kLastFatalCode)
        ReportError(code, static_cast<int32_t>(kFirstFatalCode), CString(), exception.GetLine(),
                    exception.GetStackText());
}

void CPlayer::SetClientMode(int32_t flags)
{
    ZV_LOG(LOG_PLAYER, u"PLAYER: Client mode set: %ld.", flags);
    m_ClientMode.store(flags, std::memory_order_relaxed);
    SetClientModeFlag(flags);
}

bool CPlayer::EnumerateInfoObjects(int32_t& index, CPlayerInfo** info)
{
    if (index != 0)
        return false;
    IPlayerContainerInfo* container = nullptr;
    if (m_Host.GetContainerInfo(&container))
        m_PlayerInfo.SetContainer(container);
    m_PlayerInfo.SetFrameRecord(&m_FrameRecord);
    index = 1;
    if (info)
        *info = &m_PlayerInfo;
    return true;
}

void CPlayer::PostLoadEvent(const CEvent& event, int32_t presentationId)
{
    PostEvent(event, presentationId, false);
}

bool CPlayer::PostEvent(const CEvent& event, int32_t presentationId, bool waitForRoom)
{
    if (!GetController()) {
        m_Host.Notify(IPlayerHost::kNotifyNoController, event.GetId());
        return false;
    }
    if (presentationId == 0)
        presentationId = m_PresentationManager.GetActivePresentationId();
    const int32_t priority = EventPriority(event, presentationId);
    auto record = std::make_unique<CPlayerEventRecord>(CPlayerEventRecord{event, presentationId});
    CController* controller = GetController();
    if (!controller ||
        !controller->PostMessage(kCommandEvent, reinterpret_cast<intptr_t>(record.get()), priority, waitForRoom))
        return false;
    record.release();  // the control thread frees it
    return true;
}
