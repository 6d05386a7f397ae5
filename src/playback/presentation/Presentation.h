// One loaded presentation: the owner of its event registry, change notifier,
// host facade, clock, time manager, hover tracker, script manager, loader,
// root scene and pending event queues, with a process-wide id. Only the
// control thread touches it, except the pending notifications, which have a
// lock of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "components/traversal/FrameStatistics.h"
#include "components/traversal/MouseEvents.h"
#include "components/traversal/PixelRect.h"
#include "foundation/objects/TrackedObject.h"
#include "foundation/text/CString.h"
#include "foundation/threads/CriticalSection.h"
#include "foundation/threads/PausableClock.h"
#include "foundation/threads/TimeSource.h"
#include "foundation/values/GUID.h"
#include "foundation/values/ZVSharedPtr.h"
#include "loading/AssetActivator.h"
#include "playback/presentation/PresentationScriptServices.h"
#include "playback/presentation/ScriptManager.h"
#include "properties/events/Event.h"
#include "properties/events/IEventListener.h"

class CEventController;
class CAsset;
class CCancellation;
class CFrameRecord;
class CEventDispatch;
class CFontCache;
class CHoverTracker;
class CLibrary;
class CMediaLoads;
class CPresentationData;
class CPresentationLoader;
class CURL;
class CScene;
class CStateApplyRequest;
class IKeyStateSource;
class IPlayerCursor;
class IRenderItemSink;
class CUpdateMessenger;
class IPlayerServices;
class IPlayerRequest;
class IPlayerSize;
class CTimeManager;
class CAttribute;
class CVAsset;
class CVAssetMediator;
class IEventPoster;
class IInterpreterCoordinator;
class IPlayerScriptHost;
class IVAssetMediator;

class CPresentation : public IPresentationScriptServices {
public:
    static constexpr uint32_t kErrorNoRootScene = 0x800455f0u;
    static constexpr uint32_t kErrorNoRootAsset = 0x80004005u;

    // Play states.
    static constexpr int32_t kPlaying = 2;
    static constexpr int32_t kPaused = 3;
    static constexpr int32_t kFrozen = 4;
    static constexpr int32_t kThawed = 5;

    // Cursor kinds: the effective one, the script's, and the override.
    static constexpr int32_t kCursorEffective = 1;
    static constexpr int32_t kCursorScript = 2;
    static constexpr int32_t kCursorOverride = 3;

    // What GetService hands out.
    static constexpr int32_t kServiceLibrary = 2;
    static constexpr int32_t kServiceScriptEngine = 3;

    static constexpr int32_t kMaxFixedTimeStep = 1000;

    // The owner value is the presentation manager's, handed back unchanged.
    // The clock reads the time source (the player's); null: the system's.
    explicit CPresentation(void* owner = nullptr, ITimeSource* timeSource = nullptr);
    CPresentation(const CPresentation&) = delete;
    CPresentation& operator=(const CPresentation&) = delete;
    virtual ~CPresentation();

    // 1 for the first presentation of the process, then counting up.
    int32_t GetId() const override { return m_Id; }
    // Presentations alive in the process.
    static int32_t GetLiveCount();
    // Whether the id is that of "_onLoaderProgress", "_onLoaderError" or
    // "_onLoaderComplete" here. Fixed at construction, so any thread may ask.
    bool IsLoaderEventId(int32_t id) const;
    bool IsLoaderProgressId(int32_t id) const { return id == m_LoaderEventIds[0]; }

    // Called once, right after registration: keeps the player's interfaces,
    // starts scripting and makes the root scene (none raises 0x800455f0).
    bool Initialize(int32_t playerId, IPlayerScriptHost* scriptHost, IPlayerCursor* cursor, IPlayerSize* size,
                    IPlayerRequest* request, IEventPoster* eventPoster, IKeyStateSource* keys = nullptr);
    // Stops loads, empties the queues, drops the scene and scripting; never throws.
    void Shutdown();
    // The root scene lets go of every child; never throws.
    void ClearRootScene();
    // Stops the loads and drops what is queued for this presentation only.
    void StopLoadsAndClearQueues();
    // The root scene's component (null before Initialize and after Shutdown).
    CScene* GetScene() const { return m_RootScene; }
    IScriptManager& GetDOMManager() const { return *m_DOMManager; }
    CPresentationLoader& GetLoader() const { return *m_Loader; }
    // Kind 2: the library, kind 3: the script engine; other kinds leave the output.
    bool GetService(int32_t kind, void** out);
    // Hands the scripts each of the player's information objects, and the
    // host's own object.
    void AddInfoObjects(IPlayerServices& player);
    // Hands a host command to the scripts.
    void ForwardHostCommand(const CString& command, const CString& parameter);
    // Hands the flag to the root scene.
    void SetActive(bool active);

    // Ready once it has a root scene and the load set it initialised.
    void SetInitialization(bool initialized);
    bool IsReady() const { return m_RootScene != nullptr && m_Initialized; }
    void SetTimeSync(bool sync) { m_TimeSync = sync; }
    bool GetTimeSync() const { return m_TimeSync; }
    bool IsFirstFrame() const { return m_FirstFrame; }
    // The four play states; each acts only when ready and not in it already.
    void Play();
    void Pause();
    // Stops the clock and tells the media ("onGlobalFreeze").
    void Freeze();
    // Resumes the clock and tells the media ("onGlobalThaw").
    void Thaw();
    bool IsPaused() const { return m_PlayState == kPaused || m_PlayState == kFrozen; }
    int32_t GetPlayState() const { return m_PlayState; }
    CPausableClock& GetClock() { return *m_Clock; }
    void SetClockAndStart(int32_t milliseconds) override;
    // Scripts' garbage now, the library's at the next frame.
    void CollectGarbage() override;
    bool IsLibraryFlushPending() const { return m_LibraryFlushPending; }

    // Kind 2 sets the script cursor, 3 the override; answers the effective one.
    int32_t SetCursor(int32_t kind, int32_t value);
    int32_t GetCursor(int32_t kind) const;

    // The file's settings.
    void SetName(const CString& name) { m_PresentationName = name; }
    const CString& GetName() const { return m_PresentationName; }
    void SetFrameRect(const CPixelRect& rect) { m_FrameRect = rect; }
    const CPixelRect& GetFrameRect() const { return m_FrameRect; }
    void SetPresentationRect(const CPixelRect& rect) { m_PresentationRect = rect; }
    const CPixelRect& GetPresentationRect() const { return m_PresentationRect; }
    void SetViewRect(const CPixelRect& rect) { m_ViewRect = rect; }
    const CPixelRect& GetViewRect() const { return m_ViewRect; }
    // Red in bits 0-7, green 8-15, blue 16-23.
    void SetBorderColor(uint32_t color) { m_BorderColor = color; }
    uint32_t GetBorderColor() const { return m_BorderColor; }
    void SetScaleMode(int32_t mode) { m_ScaleMode = mode; }
    void SetPreferredRenderer(const int32_t* renderer)
    {
        if (renderer)
            m_PreferredRenderer = *renderer;
    }
    int32_t GetPreferredRenderer() const { return m_PreferredRenderer; }
    void SetFSAAMode(int32_t mode) { m_FSAAMode = mode; }
    int32_t GetFSAAMode() const { return m_FSAAMode; }
    void SetVersion(int32_t version) { m_Version = version; }
    int32_t GetVersion() const { return m_Version; }
    int32_t GetHostId() const { return m_HostId; }
    void SetSceneOptionByte(uint8_t value) { m_SceneOptionByte = value; }
    uint8_t GetSceneOptionByte() const { return m_SceneOptionByte; }
    int32_t GetFixedTimeStep() const { return m_FixedTimeStep; }

    // Enters and leaves the root scene's lock; without a scene 0x800455f0.
    void LockScene() override;
    void UnlockScene() override;

    // ---- The frame (PresentationFrame.cpp), on the control thread

    // Mouse events, the clock and time manager, queued notifications,
    // garbage, "onUpdate", the scene walk and the render into the sink. A
    // failure ends the frame quietly; the next starts afresh.
    void RenderFrame(IRenderItemSink* sink, bool mouseInside, const CPointerPosition& position);
    // Draws the current state without input, notifications or scripts.
    // Passes on only the failures that stop the player.
    void Redraw(IRenderItemSink* sink);
    // Once, after the first frame was shown: the root tree comes alive and
    // the clock starts from zero.
    void ApplyFirstFrame();
    // Between two paced frames: the script collection the engine wants now,
    // after the frame was shown rather than inside the next one.
    void CollectGarbageBetweenFrames();
    // The view's own enter and leave events on the root asset id, then the
    // tracker's per-asset events.
    void GenerateMouseOverAndOutEvents(bool inside, const CPointerPosition& position);
    // Hits the root scene at the position; the tracker learns the hit asset.
    // False without a hit (the hit object is then the scene, when there is one).
    bool PickAt(const CPointerPosition& position, CAsset** hitObject, CAsset** hitAsset);
    // Delivers the queued notifications; unhandled ones climb the tree.
    void ProcessPendingNotifications();
    // Offers the event to each ancestor of the asset in turn until one handles it.
    void BubbleNotification(CVAsset* asset, const CEvent& event);
    // Pending detaches and disposals, script garbage, the library's unused
    // sources and the loader's finished loads.
    void CollectFrameGarbage(bool maybeCollect);
    CUpdateMessenger& GetUpdateMessenger() { return *m_UpdateMessenger; }
    bool IsMouseInside() const { return m_MouseInside; }

    // ---- Assets (PresentationAssets.cpp)

    // The all-ones id of the root virtual asset.
    static const CGUID& GetRootAssetId();
    // With the flag: a root virtual asset over the root scene, with its own
    // clock, registered; the presentation ready and frozen. The presentation
    // owns that asset.
    void CreateDefaultScene(bool flag);
    CVAsset* GetDefaultRootAsset() const { return m_DefaultRoot.get(); }
    // The library source asset and its library descendants (last child
    // first); with refuseIfLive nothing while any of them has a live
    // instance.
    bool RemoveSourceAsset(const CGUID& sourceId, bool refuseIfLive);
    // Whether the id is a node id in the live tree under the root asset.
    bool IsInLiveTree(const CGUID& id);
    // Whether the source asset or any library descendant is live.
    bool IsSubtreeLive(const CGUID& id);
    // A new registered asset with a new component of the type (the caller
    // owns the asset).
    CVAsset* CreateAsset(int32_t typeCode);
    // CreateAsset; a component with a shared buffer also becomes a library
    // source asset of which the new asset is an instance.
    CVAsset* CreateAssetFromSource(int32_t typeCode) override;
    // A procedural model (1 plane, 2 sphere, 3 cone, 4 cylinder, 5 box) and
    // its material, both library source assets; the model's.
    CVAsset* CreatePrimitive(int32_t subtype, int32_t a, int32_t b);
    // A live Video, Music or Sound of the name (in that order), else a
    // library one.
    bool CompleteMediaActivation(const CString& name) override;
    CString DumpLibrary() override;
    // The mediator's host: the asset's component, made from its library
    // source asset when it has none; with activate its values applied.
    CAsset* LoadRealAsset(CVAsset* asset, bool activate);
    // Both components loaded, the child's joins the parent's.
    void LinkRealAssets(CVAsset* parent, CVAsset* child);
    bool UnlinkRealAssets(CVAsset* parent, CVAsset* child);
    int32_t GetPresentationWidth() const override;
    int32_t GetPresentationHeight() const override;
    bool GetLatestEvent(CEvent* event, CString* name) override;

    // ---- Run-time instances (PresentationInstances.cpp), for the scripts;
    // the caller owns each asset returned

    // The live asset of the id; null when none is registered.
    CVAsset* FindAssetById(const CGUID& id) const;
    // A live, registered copy of the library source asset's subtree, each
    // copy holding a copy of its source's component. A null source raises
    // 0x800432C8.
    CVAsset* InstantiateSourceAsset(CVAsset* source);
    // The first library source asset of the name (case counts) whose type has
    // every bit of the type code, instantiated; null when there is none.
    CVAsset* InstantiateByName(int32_t typeCode, const CString& name) override;
    // A copy of the asset with copies of its children, the whole tree
    // registered here. A null asset raises 0x80004005.
    CVAsset* AdoptAssetTree(CVAsset* asset);
    // Every live asset plays on its own clock (unclocked) or on its slide's.
    void BroadcastToAssets(bool unclocked);

    // ---- Instantiation (PresentationInstantiation.cpp)

    using InstanceList = CAssetActivator::InstanceList;
    // Keeps the load's instance records: Restart rebuilds the tree from them.
    void SetInstanceList(std::unique_ptr<InstanceList> list) { m_VAssetCache = std::move(list); }
    InstanceList* GetInstanceList() const { return m_VAssetCache.get(); }
    // A live virtual asset per record (null list: the kept one; none kept:
    // nothing), the root record's over the root scene; records without a
    // source, other than scenes, leave the list. Then each record links its
    // asset, the request is applied, and the presentation is initialised.
    // An instance id met twice raises 0x80004005.
    void InstantiateFromInstanceList(InstanceList* list, const CStateApplyRequest& request);
    // The same with a request of the file's revision.
    virtual void InstantiateWithVersion(int32_t version, InstanceList* list = nullptr);

    // Bytes used, by member, into the report (name, bytes).
    void ReportMemory(const std::function<void(const char* name, int64_t bytes)>& report) const;
    // The tracked-object record's provider: the same sizes as the record's
    // members (PresentationMemoryReport.cpp).
    void ReportMemoryTo(CTrackedObject& record);
    // The target of the presentation's own load events.
    const CGUID& GetGuid() const { return m_Guid; }
    void* GetOwner() const { return m_Owner; }
    CTrackedObject& GetTrackedObject() { return m_Tracked; }

    CEventController* GetEventRegistry() const override { return m_EventController.get(); }
    CEventDispatch* GetEventDispatch() const override { return m_EventDispatch.get(); }
    // The host object handed to components, assets and loaders.
    CPresentationData* GetActivationHost() const { return m_PresentationData.get(); }
    CTimeManager* GetTimeManager() const { return m_TimeManager.get(); }
    // Made on first use: a presentation without text or fonts of its own
    // never starts the font library.
    CFontCache* GetFontCache() const;
    // The presentation's own mediator unless another was set.
    IVAssetMediator* GetMediator() const override { return m_Mediator; }
    void SetMediator(IVAssetMediator* mediator) { m_Mediator = mediator; }
    // The registry of the presentation's live virtual assets.
    CVAssetMediator& GetAssetMediator() const { return *m_AssetMediator; }
    // The library of source assets and shared buffers.
    CLibrary* GetLibrary() const { return m_Library.get(); }
    // The base of the presentation's relative sources; the library's too.
    void SetBaseURL(const CString& url);
    const CString& GetBaseURL() const override { return m_BaseURL; }
    // What the presentation may reach, set by whoever opens it; until then
    // the policy of a presentation opened from its base address.
    void SetOriginPolicy(std::shared_ptr<COriginPolicy> policy);
    std::shared_ptr<COriginPolicy> GetOriginPolicy() const override;
    // The threads and bytes the media downloads of the running run share;
    // any thread.
    std::shared_ptr<CMediaLoads> GetMediaLoads() const;

    // ---- The run: from the load or a restart to the next restart or the end

    // What the run started (its transfers, loads, worker pools, boxes and
    // running scripts) ends with it. A child of the given cancellation (the
    // player's ending; none: the calling thread's), made at construction and
    // again when the manager registers the presentation.
    void StartRun(const std::shared_ptr<CCancellation>& parent);
    // The running run's cancellation; any thread. The control thread works
    // for the presentation under it.
    std::shared_ptr<CCancellation> GetRun() const;
    // Ends the running run now, from any thread: what it started ends or
    // fails at once. A restart or the shutdown then tears it down.
    void CancelRun();
    // The record of the component under the pointer.
    CHoverTracker* GetHoverTracker() const { return m_HoverTracker.get(); }
    // Mouse-over again, next frame, for the component under a still pointer.
    void ClearHoverHistory();
    // The component leaves the tree or is destroyed: the tracker lets go of it.
    void ForgetHoverTarget(CAsset* component);

    // The player's interfaces a presentation keeps from its registration.
    void SetPlayerServices(IPlayerScriptHost* scriptHost, IEventPoster* loadEventSink);
    IPlayerScriptHost* GetScriptHost() const { return m_ScriptHost; }
    IEventPoster* GetLoadEventSink() const override { return m_LoadEventSink; }
    IPlayerCursor* GetCursorInterface() const { return m_Setup.cursor; }
    // The player's interpreter coordinator, through which components made
    // from a source URL are read; null until the manager hands it over.
    void SetInterpreterCoordinator(IInterpreterCoordinator* coordinator) { m_InterpreterCoordinator = coordinator; }
    IInterpreterCoordinator* GetInterpreterCoordinator() const { return m_InterpreterCoordinator; }

    // Dispatches at once through the registry; true when a listener handled it.
    bool DispatchEvent(const CEvent& event);

    // Copies of "onAttach" and "onDetach" events, delivered by
    // ProcessPendingAttachments.
    void QueueAttachment(CEvent event) { m_PendingAttachments.push_back(std::move(event)); }
    void QueueDetachment(CEvent event) { m_PendingDetachments.push_back(std::move(event)); }
    // Dispatches every queued detachment, then every attachment, in queue
    // order; events queued meanwhile are delivered in further rounds.
    void ProcessPendingAttachments();
    // Events for the start of the next frame; any thread may queue them.
    void QueueNotification(const CEvent& event);
    std::vector<CEvent> TakePendingNotifications();

    // Starts loading the source (relative to the base URL) into the asset on
    // a load thread; slideIndex goes to the new content's instantiation and
    // flag is the reuse-by-content option. A source that cannot be opened
    // sends the asset "onLoadError" at once and starts nothing
    // (PresentationAsyncLoad.cpp).
    virtual void DoAsynchronousLoad(CVAsset* asset, const CString& source, int32_t slideIndex, bool flag);
    // A file an interpreter reads (music, video) handed to it for the
    // asset's own component; false for any other file. Raises when the
    // asset is of another kind or the file cannot be read.
    bool LoadMediaIntoAsset(CVAsset& asset, const CURL& url);
    // Carries out the presentation's own command (30001-39998) that the asset
    // sent: 30001-30005 through the script host, 30006 through the scripts.
    // A wrong argument count raises 0x80004005 with the command's line; a
    // text argument that is no string raises the attribute's failure.
    virtual bool HandleCommand(int32_t command, CVAsset* asset, const CAttribute* arguments, int32_t count);

    // ---- Input and host commands (PresentationInput.cpp, PresentationCommands.cpp)

    // The listener of the global target's button, key and command events;
    // true when an asset's listener handled the event.
    bool OnEvent(const CEvent& event);
    // The component under the pointer gets the event, bubbling up; where
    // none is hit and the pointer is inside the view, the root asset id.
    bool OnLeftButtonDown(const CPointerPosition& position, int32_t eventId);
    bool OnMiddleButtonDown(const CPointerPosition& position, int32_t eventId);
    bool OnRightButtonDown(const CPointerPosition& position, int32_t eventId);
    // The pressed component (looked up again: one gone since counts as none)
    // gets the release and the click; else the root asset id, inside the view.
    bool OnLeftButtonUp(const CPointerPosition& position, int32_t eventId);
    bool OnMiddleButtonUp(const CPointerPosition& position, int32_t eventId);
    bool OnRightButtonUp(const CPointerPosition& position, int32_t eventId);
    // The event on the root asset id with "internalCmdCmd" and
    // "internalCmdParam"; true.
    bool FireCommandEvent(const CString& command, const CString& parameter, int32_t eventId);
    void SetMouseInside(bool inside) { m_MouseInside = inside; }
    // The component under the pointer, picked as the frame picks; null when
    // nothing is hit. Tests put their own hits here.
    virtual CAsset* PickAtPointer(const CPointerPosition& position)
    {
        CAsset* object = nullptr;
        CAsset* asset = nullptr;
        return PickAt(position, &object, &asset) ? asset : nullptr;
    }

    // Where the presentation's clocks read the time (the player's source);
    // the clock starts over, paused, on the new source.
    void SetTimeSource(ITimeSource& source);
    ITimeSource& GetTimeSource() const { return *m_TimeSource; }
    // The player's frame statistics while the presentation is current.
    void SetFrameStatistics(CFrameRecord* record) { m_FrameRecord = record; }
    CFrameRecord* GetFrameStatistics() const { return m_FrameRecord; }

    // What the player asks of its current presentation, on the control
    // thread. Least forms: the clock, the scene and the scripts complete them.
    virtual int32_t GetScaleMode() { return m_ScaleMode; }
    // Stored as the root scene's option when there is one.
    virtual void SetSceneOption(bool option);
    // Milliseconds per frame, 0..1000 (0: the clock's own time).
    virtual void SetFixedTimeStep(int32_t milliseconds);
    int32_t GetCurrentTime() override { return m_CurrentTime; }
    // Holds the clock at the time; answers the time before.
    virtual int32_t SetCurrentTime(int32_t milliseconds);
    // Back to the loaded state: clock at zero, fresh scripting, fresh root
    // scene. Without a root scene 0x800455f0.
    virtual void Restart();
    // Evaluates a scriptlet; its result text stays until the next evaluation.
    virtual bool EvaluateScript(const CString& text, int32_t* resultLength);
    virtual CString GetScriptResult();

private:
    void CreateRootScene();
    void DetachRootScene();
    // The end of a run's content, shared by the restart and the shutdown:
    // scripting first, so that what scripts made under the file's
    // components leaves them while they are whole; then the tree, the
    // instanced assets and the registry. Throws what the steps throw.
    void TearDownContent();
    // Deletes the assets made from the instance list, last made first.
    void ReleaseInstancedAssets();

public:
    // An instanced asset going by another way (disposed by a script or a
    // tree): the presentation no longer deletes it.
    void ForgetInstancedAsset(CVAsset* asset);

private:
    void DispatchGlobal(int32_t eventId);
    void RegisterInputListener();
    void UnregisterInputListener();
    // Components pressed are kept by their virtual asset's id, so one
    // disposed of before the release is never touched.
    bool ButtonDown(CGUID& pressed, const CPointerPosition& position, int32_t eventId);
    bool ButtonUp(CGUID& pressed, const CPointerPosition& position, int32_t eventId, int32_t clickId);
    CAsset* FindPressedComponent(const CGUID& id) const;
    void DispatchAtRoot(int32_t eventId, const CPointerPosition& position);

    CString m_PresentationName{u"[Untitled]"};
    int32_t m_HostId = 0;
    int32_t m_Version = 0;
    bool m_Initialized = false;
    int32_t m_PlayState = kPaused;
    bool m_TimeSync = true;
    // The component; the handle keeps it until the asset tree takes it.
    CScene* m_RootScene = nullptr;
    ZVSharedPtr<CAsset> m_RootSceneHandle;
    std::unique_ptr<IScriptManager> m_DOMManager;
    CScriptingSetup m_Setup;
    std::unique_ptr<CPausableClock> m_Clock;
    int32_t m_CurrentTime = 0;
    int32_t m_PreviousTime = 0;
    int32_t m_CursorCurrent = 0;
    int32_t m_CursorOverride = 0;
    int32_t m_CursorDefault = 0;
    CPixelRect m_FrameRect;
    CPixelRect m_PresentationRect;
    CPixelRect m_ViewRect;
    uint32_t m_BorderColor = 0;
    int32_t m_ScaleMode = 0;
    uint8_t m_SceneOptionByte = 0;
    bool m_FirstFrame = true;
    int32_t m_FixedTimeStep = 0;
    bool m_LibraryFlushPending = false;
    int32_t m_PreferredRenderer = 1;
    int32_t m_FSAAMode = 0;
    std::unique_ptr<CPresentationLoader> m_Loader;

    int32_t m_Id;
    int32_t m_LoaderEventIds[3] = {};
    CGUID m_Guid;
    void* m_Owner;
    CTrackedObject m_Tracked;
    std::unique_ptr<CEventController> m_EventController;
    std::unique_ptr<CEventDispatch> m_EventDispatch;
    // Before the library, so the texts that use its faces go first.
    mutable std::unique_ptr<CFontCache> m_FontCache;
    mutable std::once_flag m_FontCacheMade;
    std::unique_ptr<CPresentationData> m_PresentationData;
    std::unique_ptr<CTimeManager> m_TimeManager;
    std::unique_ptr<CHoverTracker> m_HoverTracker;
    std::unique_ptr<CVAssetMediator> m_AssetMediator;
    // The run's cancellation and what its music, image and video loads
    // share (the loads keep it too); replaced together by a restart.
    mutable std::mutex m_RunLock;
    std::shared_ptr<CCancellation> m_RunParent;
    std::shared_ptr<CCancellation> m_Run;
    std::shared_ptr<CMediaLoads> m_MediaLoads;
    // After everything its sources and buffers use, so it goes first.
    std::unique_ptr<CLibrary> m_Library;
    // The root asset CreateDefaultScene made; goes first on destruction.
    std::unique_ptr<CVAsset> m_DefaultRoot;
    // The instance records of the load, and the assets made of them (in
    // making order; they go last first).
    std::unique_ptr<InstanceList> m_VAssetCache;
    std::vector<std::unique_ptr<CVAsset>> m_InstancedAssets;
    CString m_BaseURL;
    mutable std::mutex m_OriginPolicyLock;
    mutable std::shared_ptr<COriginPolicy> m_OriginPolicy;
    IVAssetMediator* m_Mediator = nullptr;
    IPlayerScriptHost* m_ScriptHost = nullptr;
    IEventPoster* m_LoadEventSink = nullptr;
    IInterpreterCoordinator* m_InterpreterCoordinator = nullptr;
    ITimeSource* m_TimeSource = &GetSystemTimeSource();
    CFrameRecord* m_FrameRecord = nullptr;
    std::vector<CEvent> m_PendingAttachments;
    std::vector<CEvent> m_PendingDetachments;
    std::vector<CEvent> m_PendingNotifications;
    CCriticalSection m_NotificationLock;
    bool m_MouseInside = false;
    CEvent m_UpdateEvent;
    std::unique_ptr<CUpdateMessenger> m_UpdateMessenger;
    // The walk's and time manager's counters of the frame in progress.
    CFrameStatistics m_FrameCounters;
    CGUID m_PressedLeft;
    CGUID m_PressedMiddle;
    CGUID m_PressedRight;
    std::unique_ptr<IEventListener> m_InputListener;
};
