/*
 * Builds a presentation's parts, runs its play states and clock, and takes its content down again
 * for a restart or the end. The constructor makes the parts and the first run; Initialize then
 * keeps the player's interfaces, starts scripting and makes the root scene. Play, Pause, Freeze
 * and Thaw do nothing until a root scene exists and SetInitialization(true) was called. Restart
 * and Shutdown share one sequence: cancel the run, stop the loads and drop the queues, tear down
 * the content, let go of the scene; Restart then builds all of it anew. Events either go straight
 * through the event controller or wait in queues that are swapped out before they are delivered.
 */
#include "playback/presentation/Presentation.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "components/animation/TimeManager.h"
#include "components/asset/ComponentFactory.h"
#include "components/node/Scene.h"
#include "components/traversal/HoverTracker.h"
#include "components/traversal/UpdateMessenger.h"
#include "foundation/errors/Log.h"
#include "foundation/errors/ZVException.h"
#include "foundation/net/OriginPolicy.h"
#include "foundation/objects/TrackedCallbacks.h"
#include "foundation/threads/Cancellation.h"
#include "foundation/values/ComponentTypes.h"
#include "media/fonts/FontCache.h"
#include "media/fonts/FontCatalogue.h"
#include "media/stream/MediaLoads.h"
#include "playback/aspects/SnapshotPaths.h"
#include "playback/library/Library.h"
#include "playback/player/PlayerHost.h"
#include "playback/player/PlayerServices.h"
#include "playback/player/ViewRects.h"
#include "playback/presentation/EventPoster.h"
#include "playback/presentation/PlayerScriptInterfaces.h"
#include "playback/presentation/PresentationData.h"
#include "playback/presentation/PresentationLoader.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetMediator.h"
#include "playback/vasset/VAssetNode.h"
#include "properties/cf/ObjectReferenceRewrite.h"
#include "properties/containers/ClientMode.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/EventController.h"
#include "properties/events/EventDispatch.h"
#include "properties/events/EventTargets.h"

namespace {

// Presentations are made on the control threads of several players.
std::atomic<int32_t> g_LastPresentationId{0};
// Rises and falls with the objects, whereas the id counter above only rises, so the id of a
// destroyed presentation is not handed out again.
std::atomic<int32_t> g_LivePresentations{0};

}  // namespace

// Members are built in the header's order, which this list follows. CPresentationData and
// CVAssetMediator receive the presentation while it is only partly built, so their constructors
// must not use members declared after them. The loader is made in the body, once the event
// controller and the loader event ids exist.
CPresentation::CPresentation(void* owner, ITimeSource* timeSource)
    : m_DOMManager(CreateScriptManager()),
      m_Clock(std::make_unique<CPausableClock>(true, timeSource ? *timeSource : GetSystemTimeSource())),
      m_Id(++g_LastPresentationId),
      m_Owner(owner),
      m_Tracked("Presentation", static_cast<int32_t>(sizeof(CPresentation)), nullptr),
      m_EventController(std::make_unique<CEventController>()),
      m_EventDispatch(std::make_unique<CEventDispatch>()),
      m_PresentationData(std::make_unique<CPresentationData>(this)),
      m_TimeManager(std::make_unique<CTimeManager>()),
      m_HoverTracker(std::make_unique<CHoverTracker>()),
      m_AssetMediator(std::make_unique<CVAssetMediator>(this)),
      m_Library(std::make_unique<CLibrary>()),
      m_UpdateEvent(g_GlobalEventTarget, kEventOnUpdate),
      m_UpdateMessenger(std::make_unique<CUpdateMessenger>())
{
    if (timeSource)
        m_TimeSource = timeSource;
    ++g_LivePresentations;
    m_Tracked.SetInfoProvider(new CMemberCallback<CPresentation>(this, &CPresentation::ReportMemoryTo));
    m_Mediator = m_AssetMediator.get();
    StartRun(CCancellation::Current());
    m_Library->SetActivationHost(m_PresentationData.get());
    m_Guid.Create();
    // Snapshots write parameters naming an asset as paths to it.
    SetObjectReferenceRewriter(&ReferenceToPathValue);
    RegisterBuiltInEvents(*m_EventController);
    const char16_t* const loaderEvents[] = {u"_onLoaderProgress", u"_onLoaderError", u"_onLoaderComplete"};
    for (int i = 0; i < 3; ++i)
        m_LoaderEventIds[i] = m_EventController->GetEventId(CString(loaderEvents[i]));
    m_Loader = std::make_unique<CPresentationLoader>(this);
    // Gives GetLatestEvent a defined answer, the global update event, before anything has been
    // dispatched.
    m_EventController->SetLatestEvent(CEvent(g_GlobalEventTarget, kEventOnUpdate));
    RegisterInputListener();
}

// The loader finishes its work before anything it may touch goes.
CPresentation::~CPresentation()
{
    --g_LivePresentations;
    UnregisterInputListener();
    // An exception leaving a destructor ends the process, so failures of the teardown steps are
    // swallowed here and around the loader's last frame.
    try {
        ReleaseInstancedAssets();  // while everything they reach is still here
        m_DefaultRoot.reset();
    } catch (...) {
    }
    // A scene not shut down goes while its host is still here.
    DetachRootScene();
    try {
        m_Loader->ProcessFrame();
    } catch (...) {
    }
    m_Loader.reset();  // while the registry it listens on is still here
    // The script manager and the loader are declared ahead of the event controller, the mediator
    // and the library, so plain member destruction would reach them after those were gone. The
    // explicit resets bring them forward.
    m_DOMManager.reset();
}

bool CPresentation::IsLoaderEventId(int32_t id) const
{
    return std::find(std::begin(m_LoaderEventIds), std::end(m_LoaderEventIds), id) != std::end(m_LoaderEventIds);
}

int32_t CPresentation::GetLiveCount()
{
    return g_LivePresentations.load();
}

// The old clock is replaced, not adjusted: its reading and running state are lost, and a reference
// obtained earlier from GetClock no longer refers to a living clock.
void CPresentation::SetTimeSource(ITimeSource& source)
{
    m_TimeSource = &source;
    m_Clock = std::make_unique<CPausableClock>(true, source);
}

// The interfaces are stored in m_Setup as well as passed on, because Restart starts scripting
// again from that copy; they must therefore outlive the presentation's use of them. Scripting
// starts before the root scene is made. Failure shows as an exception; the return value is true
// whenever the call returns.
bool CPresentation::Initialize(int32_t playerId, IPlayerScriptHost* scriptHost, IPlayerCursor* cursor,
                               IPlayerSize* size, IPlayerRequest* request, IEventPoster* eventPoster,
                               IKeyStateSource* keys)
{
    m_HostId = playerId;
    m_Library->SetActivationHost(m_PresentationData.get());
    m_ScriptHost = scriptHost;
    m_LoadEventSink = eventPoster;
    m_Setup = CScriptingSetup{playerId, this, scriptHost, cursor, size, request, keys};
    m_DOMManager->InitializeScripting(m_Setup);
    CreateRootScene();
    return true;
}

void CPresentation::CreateRootScene()
{
    CAsset* made = nullptr;
    CComponentFactory::Instance().CreateComponent(m_PresentationData.get(), kTypeScene, &made);
    // The handle takes the component before the type is checked, so one that is not a scene is
    // released when the check raises, and the members stay as they were.
    ZVSharedPtr<CAsset> handle(made);
    auto* scene = dynamic_cast<CScene*>(made);
    ZV_CHECK(scene != nullptr, kErrorNoRootScene, "no root scene made");
    m_RootSceneHandle = std::move(handle);
    m_RootScene = scene;
}

void CPresentation::DetachRootScene()
{
    // The plain pointer is cleared before the handle lets go, so code that runs during the scene's
    // release finds GetScene null and IsReady false.
    m_RootScene = nullptr;
    m_RootSceneHandle = ZVSharedPtr<CAsset>();
}

// Cancels first, so that work still running ends early instead of being waited for at full length.
// If stopping the loads throws, the content teardown is skipped, but the scene is still let go.
void CPresentation::Shutdown()
{
    CancelRun();
    try {
        StopLoadsAndClearQueues();
        TearDownContent();
    } catch (...) {
        // The manager destroys the presentation next whatever happened.
    }
    DetachRootScene();
}

void CPresentation::TearDownContent()
{
    m_DOMManager->ShutdownScripting();
    if (m_RootScene) {
        // ClearRootScene takes the same lock again on this thread, so the scene's lock has to
        // allow nested entry. The lock belongs to the scene, which is why callers detach the scene
        // only after this method has returned.
        CScopedLock lock(m_RootScene->GetLock());
        ClearRootScene();
        // The old tree goes quiet; its root's component stays alive meanwhile.
        if (CVAsset* root = m_AssetMediator->FindById(GetRootAssetId())) {
            const ZVSharedPtr<CAsset> hold = root->GetRealAssetHandle();
            root->GetTreeNode()->DeactivateTree();
        }
        ReleaseInstancedAssets();
    }
    // Comes last because the lookup of the root asset above goes through this registry. Without a
    // root scene, only scripting and the registry are cleared here; the destructor releases the
    // instanced assets in any case.
    m_AssetMediator->Clear();
}

// The new run and its loads are fully made before the lock is taken, then both are swapped in
// together. The earlier pair moves to locals, so cancelling and releasing it happens outside the
// lock: m_RunLock is not recursive, and code reacting to the cancellation may call GetRun or
// GetMediaLoads. On the first call there is no earlier run to cancel.
void CPresentation::StartRun(const std::shared_ptr<CCancellation>& parent)
{
    std::shared_ptr<CCancellation> run = CCancellation::MakeChild(parent);
    std::shared_ptr<CMediaLoads> loads;
    {
        // Its worker pools' threads belong to the run.
        const CCancellationScope scope(run);
        loads = CMediaLoads::Make();
    }
    std::shared_ptr<CCancellation> endedRun;
    std::shared_ptr<CMediaLoads> endedLoads;
    {
        std::lock_guard lock(m_RunLock);
        m_RunParent = parent;
        endedRun = std::exchange(m_Run, std::move(run));
        endedLoads = std::exchange(m_MediaLoads, std::move(loads));
    }
    // What an earlier run started never reaches this one.
    if (endedRun)
        endedRun->Cancel();
}

std::shared_ptr<CCancellation> CPresentation::GetRun() const
{
    std::lock_guard lock(m_RunLock);
    return m_Run;
}

void CPresentation::CancelRun()
{
    // Works on its own shared pointer, so the run stays alive through Cancel even if another
    // thread replaces m_Run meanwhile.
    if (const std::shared_ptr<CCancellation> run = GetRun())
        run->Cancel();
}

std::shared_ptr<CMediaLoads> CPresentation::GetMediaLoads() const
{
    std::lock_guard lock(m_RunLock);
    return m_MediaLoads;
}

void CPresentation::ClearRootScene()
{
    if (!m_RootScene)
        return;
    try {
        CScopedLock lock(m_RootScene->GetLock());
        m_RootScene->RemoveAllChildren(true);
    } catch (...) {
    }
}

void CPresentation::StopLoadsAndClearQueues()
{
    m_Loader->StopAll();
    // Only this presentation's queued events go: the control thread's
    // other messages (play and stop, other presentations' events, commands
    // someone waits for) stay.
    if (m_LoadEventSink)
        m_LoadEventSink->DiscardQueuedMessages(m_Id);
    // The returned events are dropped on purpose; taking them is how the queue is emptied under
    // its lock.
    TakePendingNotifications();
    m_PendingAttachments.clear();
}

void CPresentation::SetActive(bool active)
{
    if (m_RootScene)
        m_RootScene->SetAttached(active);
}

void CPresentation::SetInitialization(bool initialized)
{
    ZV_LOG(LOG_PLAYER, u"Setting initialization to %ld", static_cast<int32_t>(initialized));
    m_Initialized = initialized;
}

// Each of the four state methods tests only its own state, so any other state may lead to it: Play
// works from paused, frozen or thawed alike. A fresh presentation starts as paused, so a first
// Pause changes nothing.
void CPresentation::Play()
{
    if (!IsReady() || m_PlayState == kPlaying)
        return;
    m_PlayState = kPlaying;
    m_Clock->Start();
    m_PreviousTime = m_Clock->GetTimeMs();
}

void CPresentation::Pause()
{
    if (!IsReady() || m_PlayState == kPaused)
        return;
    m_PlayState = kPaused;
    m_Clock->Pause();
}

void CPresentation::Freeze()
{
    if (!IsReady() || m_PlayState == kFrozen)
        return;
    m_PlayState = kFrozen;
    m_Clock->Pause();
    // Sent after the state and the clock have changed, so a listener that asks sees the
    // presentation already frozen. Thaw keeps the same order.
    DispatchGlobal(kEventOnGlobalFreeze);
}

void CPresentation::Thaw()
{
    if (!IsReady() || m_PlayState == kThawed)
        return;
    m_PlayState = kThawed;
    m_Clock->Resume();
    DispatchGlobal(kEventOnGlobalThaw);
}

void CPresentation::DispatchGlobal(int32_t eventId)
{
    m_EventController->DispatchEvent(CEvent(g_GlobalEventTarget, eventId));
}

// The answer is the value stored by the previous call or frame, not a reading of the clock. With
// m_CurrentTime at 400, SetCurrentTime(1000) fixes the clock at 1000 and returns 400.
int32_t CPresentation::SetCurrentTime(int32_t milliseconds)
{
    m_Clock->SetFixedTime(milliseconds);
    return std::exchange(m_CurrentTime, milliseconds);
}

void CPresentation::SetClockAndStart(int32_t milliseconds)
{
    m_Clock->SetFixedTime(milliseconds);
    m_Clock->Start();
}

void CPresentation::CollectGarbage()
{
    ZV_CHECK(m_RootScene != nullptr, kErrorNoRootScene, "garbage collection without a root scene");
    m_DOMManager->CollectGarbage(0);
    m_LibraryFlushPending = true;
}

void CPresentation::SetFixedTimeStep(int32_t milliseconds)
{
    // Values out of range are pulled to the nearest limit rather than refused: 1500 becomes 1000,
    // and -5 becomes 0, which means the clock's own time.
    m_FixedTimeStep = std::clamp(milliseconds, 0, kMaxFixedTimeStep);
}

// Without a root scene the option is dropped, not remembered for a scene made later.
void CPresentation::SetSceneOption(bool option)
{
    if (m_RootScene)
        m_RootScene->SetSceneOption(option);
}

int32_t CPresentation::SetCursor(int32_t kind, int32_t value)
{
    if (kind == kCursorScript)
        m_CursorDefault = value;
    else if (kind == kCursorOverride)
        m_CursorOverride = value;
    // An override of 0 means none. With script cursor 5 and override 7 the effective cursor is 7;
    // setting the override back to 0 brings 5 back. An unknown kind changes neither value and
    // still answers the effective cursor.
    m_CursorCurrent = m_CursorOverride != 0 ? m_CursorOverride : m_CursorDefault;
    return m_CursorCurrent;
}

int32_t CPresentation::GetCursor(int32_t kind) const
{
    switch (kind) {
        case kCursorEffective:
            return m_CursorCurrent;
        case kCursorScript:
            return m_CursorDefault;
        case kCursorOverride:
            return m_CursorOverride;
        default:
            return 0;
    }
}

// Returns true even for a null output or an unknown kind, so the result does not tell whether
// anything was written. Callers should set their pointer to null beforehand and test that.
bool CPresentation::GetService(int32_t kind, void** out)
{
    if (out && kind == kServiceLibrary)
        *out = m_Library.get();
    else if (out && kind == kServiceScriptEngine)
        *out = m_DOMManager->GetEngine();
    return true;
}

void CPresentation::AddInfoObjects(IPlayerServices& player)
{
    int32_t index = 0;
    CPlayerInfo* info = nullptr;
    // Nothing in this loop moves the index, so the enumeration call has to advance it and return
    // false at the end.
    while (player.EnumerateInfoObjects(index, &info))
        m_DOMManager->AddInfoObject(info);
    INativeObject* hostObject = nullptr;
    IPlayerHost* host = player.GetHost();
    if (!m_DOMManager->GetEngine() || !host || !host->GetHostObject(&hostObject) || !hostObject)
        return;
    // Scripts that cannot see the host's object still play.
    try {
        m_DOMManager->AddNativeObject(hostObject);
    } catch (const CZVExceptionClass&) {
        ZV_LOG(0, u"the host's object was not handed to the scripts");
    }
}

void CPresentation::ForwardHostCommand(const CString& command, const CString& parameter)
{
    m_DOMManager->HandleScriptCommand(command, parameter);
}

// The lock is the scene's, not the presentation's. A LockScene and its UnlockScene must not
// straddle a Restart, which puts another scene in place.
void CPresentation::LockScene()
{
    ZV_CHECK(m_RootScene != nullptr, kErrorNoRootScene, "locking without a root scene");
    m_RootScene->Lock();
}

void CPresentation::UnlockScene()
{
    ZV_CHECK(m_RootScene != nullptr, kErrorNoRootScene, "unlocking without a root scene");
    m_RootScene->Unlock();
}

int32_t CPresentation::GetPresentationWidth() const
{
    return RectWidth(m_PresentationRect);
}

int32_t CPresentation::GetPresentationHeight() const
{
    return RectHeight(m_PresentationRect);
}

bool CPresentation::GetLatestEvent(CEvent* event, CString* name)
{
    const CEvent latest = m_EventController->GetLatestEvent();
    if (event)
        *event = latest;
    if (name)
        *name = m_EventController->GetEventName(latest.GetId());
    return true;
}

bool CPresentation::EvaluateScript(const CString& text, int32_t* resultLength)
{
    return m_DOMManager->EvaluateScriptlet(text, resultLength);
}

CString CPresentation::GetScriptResult()
{
    return m_DOMManager->GetScriptletResult();
}

// Rebuilds from what outlives a run: the library, the kept instance records, m_Setup, m_Version
// and the run's parent. Clearing the initialised flag early makes IsReady false, so Play and the
// other state methods do nothing until the instantiation has set it again. An exception on the way
// leaves the presentation in the state reached so far.
void CPresentation::Restart()
{
    ZV_CHECK(m_RootScene != nullptr, kErrorNoRootScene, "restart without a root scene");
    Pause();
    // The run ends as at the presentation's end: its transfers, loads and
    // boxes end or are given up, and what is queued for it goes.
    CancelRun();
    StopLoadsAndClearQueues();
    SetInitialization(false);

    // Pause above returns early when the presentation is not ready or is already paused, so the
    // clock is stopped directly before it is reset.
    m_Clock->Pause();
    m_Clock->Reset();
    m_CurrentTime = m_PreviousTime = m_Clock->GetTimeMs();
    m_TimeManager->Reset();

    TearDownContent();
    m_Library->NotifyAssetsRemoved();

    // The next run: what its scripts and components start belongs to it.
    std::shared_ptr<CCancellation> parent;
    {
        std::lock_guard lock(m_RunLock);
        // Copied out under the lock because StartRun takes the same non-recursive lock itself.
        parent = m_RunParent;
    }
    StartRun(parent);
    const CCancellationScope run(GetRun());
    m_DOMManager->InitializeScripting(m_Setup);
    DetachRootScene();
    // The tree is rebuilt under the new scene's lock, so whoever else takes that lock sees the
    // scene either empty or complete, with its root activated.
    CreateRootScene();
    {
        CScopedLock lock(m_RootScene->GetLock());
        m_Library->NotifyAssetsAdded();
        InstantiateWithVersion(m_Version);
        CVAsset* root = m_AssetMediator->FindById(GetRootAssetId());
        ZV_CHECK(root != nullptr, kErrorNoRootAsset, "no root asset after the rebuild");
        root->GetTreeNode()->ActivateTree(false);
    }

    if (m_Setup.cursor)
        m_Setup.cursor->SetCursor(0);
    m_Clock->StopTimer();
    if (!IsClientModeSet())
        Play();
}

CFontCache* CPresentation::GetFontCache() const
{
    // Once, whichever thread asks first; a font library that does not start
    // raises here, and the next call tries again.
    std::call_once(m_FontCacheMade, [this] { m_FontCache = std::make_unique<CFontCache>(GetFontCatalogue()); });
    return m_FontCache.get();
}

// Strings count four bytes per character, so the default name "[Untitled]", ten characters,
// reports 40. Event queues count the events they hold, not the space their vectors have reserved.
void CPresentation::ReportMemory(const std::function<void(const char*, int64_t)>& report) const
{
    const auto eventBytes = [](const std::vector<CEvent>& events) {
        return static_cast<int64_t>(events.size() * sizeof(CEvent));
    };
    report("m_BaseURL", int64_t{m_BaseURL.GetLength()} * 4);
    report("m_PresentationName", int64_t{m_PresentationName.GetLength()} * 4);
    report("m_EventController", m_EventController->GetMemoryUsage() + int64_t{sizeof(CEventController)});
    report("m_PresentationData", sizeof(CPresentationData));
    report("m_TimeManager", m_TimeManager->GetMemoryUsage() + int64_t{sizeof(CTimeManager)});
    report("m_PendingAttachments", eventBytes(m_PendingAttachments));
    report("m_PendingDetachments", eventBytes(m_PendingDetachments));
    report("m_Loader", int64_t{sizeof(CPresentationLoader)} + m_Loader->ReportMemory());
    report("m_EventDispatch", sizeof(CEventDispatch));
    // Reads the member rather than calling GetFontCache, so that asking for a memory report does
    // not start the font library.
    report("m_FontCache", m_FontCache ? m_FontCache->GetMemorySize() + int64_t{sizeof(CFontCache)} : 0);
    report("m_PendingNotifications", eventBytes(m_PendingNotifications));
}

void CPresentation::SetBaseURL(const CString& url)
{
    m_BaseURL = url;
    m_Library->SetBaseUrl(url);
}

void CPresentation::SetOriginPolicy(std::shared_ptr<COriginPolicy> policy)
{
    std::lock_guard<std::mutex> lock(m_OriginPolicyLock);
    m_OriginPolicy = std::move(policy);
}

std::shared_ptr<COriginPolicy> CPresentation::GetOriginPolicy() const
{
    std::lock_guard<std::mutex> lock(m_OriginPolicyLock);
    // The policy derived from the base address is kept, so a later SetBaseURL does not alter it;
    // the base address has to be set before the first question. Setting a null policy makes the
    // next call derive one afresh.
    if (!m_OriginPolicy)
        m_OriginPolicy = COriginPolicy::ForSource(m_BaseURL);
    return m_OriginPolicy;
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

// Changes only these two pointers. The scripts keep the host stored in m_Setup by Initialize, also
// after a Restart.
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
        // Both queues are emptied before any listener runs, because a listener may queue more, and
        // growing a vector while looping over it would invalidate the loop. If the listener of
        // attachment A queues detachment D and attachment B, the rest of this round is delivered
        // first, then D and B in the next. The method returns once both queues are empty.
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
    CScopedLock lock(m_NotificationLock);
    m_PendingNotifications.push_back(event);
}

std::vector<CEvent> CPresentation::TakePendingNotifications()
{
    CScopedLock lock(m_NotificationLock);
    // The swap keeps the lock short and lets the caller deliver the events without holding it, so
    // other threads can go on queueing; what they add waits for the next take.
    return std::exchange(m_PendingNotifications, {});
}
