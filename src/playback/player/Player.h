// The player of one frame window. It owns its control thread (CController),
// its presentation manager, sound system, interpreter coordinator, render
// context and input filter.
//
// Thread ownership: the control thread owns the presentations, the virtual
// assets and the render context. The public operations run on the window's
// thread and only post numbered commands, which the player handles when the
// controller hands them back; an operation that needs a result waits for its
// command (never on the control thread itself, where the work runs at once).
// What other threads write and the control thread reads is atomic or taken
// under the settings lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "components/traversal/MouseEvents.h"
#include "components/traversal/PixelRect.h"
#include "foundation/errors/ClassInfo.h"
#include "foundation/text/CString.h"
#include "foundation/threads/Cancellation.h"
#include "playback/controller/Controller.h"
#include "playback/controller/ControllerClient.h"
#include "playback/controller/FrameRecord.h"
#include "playback/player/PlayerCommands.h"
#include "playback/player/PlayerHostLink.h"
#include "playback/player/PlayerInfo.h"
#include "playback/player/PlayerMessageFilter.h"
#include "playback/player/PlayerServiceBundle.h"
#include "playback/player/PlayerServices.h"
#include "playback/player/RenderContext.h"
#include "playback/player/WindowBackground.h"
#include "playback/presentation/EventPoster.h"
#include "playback/presentation/PlayerScriptInterfaces.h"
#include "playback/presentation/PresentationManager.h"
#include "properties/events/IEventListener.h"

class CComponentFactory;
class CEvent;
class CICECoordinator;
class CInputStream;
class COriginPolicy;
class CPresentation;
class CSoundSystem;
class CZVExceptionClass;
class IInterpreterRegistry;
class ITypesFactory;

class CPlayer : public IControllerClient,
                public IPlayerServices,
                public IEventPoster,
                public IPlayerScriptHost,
                public IPlayerCursor,
                public IPlayerSize,
                public IPlayerRequest,
                public IKeyStateSource {
public:
    // Failure codes.
    static constexpr uint32_t kErrorPlayer = 0x800438a4u;  // start failed, no render context, no rectangle
    static constexpr uint32_t kErrorNoController = 0x800438bau;
    static constexpr uint32_t kErrorOpenURL = 0x800438bbu;
    static constexpr uint32_t kErrorNoCurrentPresentation = 0x800438bcu;
    static constexpr uint32_t kErrorCreateController = 0x800438c6u;
    static constexpr uint32_t kErrorPresentation = 0x800438cdu;
    // Failures of the control thread that stop the player.
    static constexpr uint32_t kFirstFatalCode = 0x80042710u;
    static constexpr uint32_t kLastFatalCode = 0x80042903u;

    // Play states as GetPlayState answers them.
    static constexpr int32_t kPlaying = 2;
    static constexpr int32_t kNotPlaying = 3;
    static constexpr int32_t kFailed = 4;

    // Options of DoOption.
    static constexpr int32_t kOptionFrameRecord = 1;
    static constexpr int32_t kOptionIsPaced = 2;
    static constexpr int32_t kOptionPacing = 3;
    static constexpr int32_t kOptionProfileText = 4;
    static constexpr int32_t kOptionResetProfile = 5;
    static constexpr int32_t kOptionSceneOption = 6;
    static constexpr int32_t kOptionFixedTimeStep = 7;

    static constexpr int32_t kPacedFrameRate = 30;
    static constexpr int32_t kUnpacedFrameRate = 10000;
    static constexpr int32_t kMaxFixedTimeStep = 1000;
    // How long the player's end waits for its control thread to end the
    // scripts. Its boxes, transfers and scripts are cancelled by then, so a
    // thread still ending them is at work (seconds, on a busy machine), and
    // giving it up keeps the whole player for good: only a thread stuck for
    // good should reach this.
    static constexpr int32_t kScriptsEndWaitMs = 60000;
    // How long the end lets a control thread sit in a wait nobody can bound
    // (a stalled read) before giving it up: what it could cancel is
    // cancelled by then, so about a frame.
    static constexpr int32_t kEndOutsideGraceMs = 50;

    explicit CPlayer(const CPlayerServiceBundle& services = CPlayerServiceBundle());
    // A player still created is destroyed first, so its thread never outlives it.
    // The operations a synchronous player replaces are virtual: a derived
    // player calls Destroy in its own destructor, while they are still its own.
    ~CPlayer() override;
    CPlayer(const CPlayer&) = delete;
    CPlayer& operator=(const CPlayer&) = delete;

    // Creation and teardown.
    // Destroy begins by ending what the player started, as its frame's close
    // does: its scripts, boxes, transfers and loads end at once, and none
    // start again. Its threads run under this cancellation.
    const std::shared_ptr<CCancellation>& GetEnding() const { return m_Ending; }
    bool IsEnding() const { return m_Ending->IsCancelled(); }
    // True once the end gave up a control thread that did not stop: such a
    // player is never freed (DestroyPlayer keeps it), the thread may come
    // back into it.
    bool IsThreadGivenUp() const { return m_ThreadGivenUp; }
    // Starts the control thread (paused) and has the render context made on
    // it; false the second time, and when the controller did not start.
    // A host given here replaces the bundle's.
    virtual bool OnCreate(int32_t ignored, IPlayerHost* host, CInputStream* builtInStream);
    void Destroy();
    virtual bool StartController();
    virtual bool StopClient();
    virtual void CreateController();
    virtual void DestroyController();

    // The view.
    // Opens the render context on the window; waits for it. False on any failure.
    virtual bool AttachWindow(WindowHandle window, const CPixelRect* rect);
    // Draws the current state once more; nothing while playing. Waits when asked.
    bool Paint(bool wait);
    void SetViewRect(const CPixelRect& rect);
    void SetViewportRect(const CPixelRect& rect);
    void SetViewOffset(int32_t x, int32_t y);
    void SetFitToWindow(bool fit);
    int32_t GetScaleMode();
    void SetScaleMode(int32_t mode);
    // Null clears the override.
    void SetPresentationSize(const CPixelRect* rect);
    // Red in bits 0-7, green 8-15, blue 16-23.
    void SetBorderColor(int32_t packedColor);

    // Presentations.
    void SendCommand(const CString& command, const CString& parameter);
    // The view's input as presentation events; never consumes it (false).
    // A failure of the filter is reported (the player stops): true.
    bool FilterInput(const IInputMessage* message);
    // A new presentation loading the stream: synchronously with flag bit 0
    // (it is active on return), else on a load thread (active on completion;
    // the manager takes the stream then). The id; 0 on failure.
    int32_t OpenStream(CInputStream* stream, const CString& url, int32_t flags);
    // The same for the address against the base URL; 0 when it cannot be
    // opened (the player stays usable).
    int32_t OpenURL(const CString& url, int32_t flags);
    void SetBaseURL(const CString& url);
    // What the presentations opened from now on may reach; without one each
    // gets the policy of the address it was opened from, asking nobody. The
    // built-in presentation is always the program's own.
    void SetOriginPolicy(std::shared_ptr<COriginPolicy> policy);
    void RestartPresentation();
    void SetActivePresentation(int32_t presentationId);
    void DestroyPresentation(int32_t presentationId);
    // query true: answers 0 and changes nothing; else stores the flag and answers the one before.
    bool EnableBuiltInPresentation(bool query, bool enable);
    bool EvaluateScript(const CString& text, int32_t* resultLength);
    CString GetScriptResult();
    int32_t GetPresentationTime();
    int32_t SetPresentationTime(int32_t milliseconds);

    // Playback.
    // 4 after a failure, 2 while playing, 3 otherwise.
    int32_t GetPlayState() const;
    // Whether the controller was playing.
    virtual bool DoPause();
    // Asks the controller to play; true in every case.
    bool DoPlay();
    // Wants frames again, then DoPlay.
    virtual bool Play();
    virtual void Step();
    // The value's type depends on the option: 1 CFrameRecord** (out), 2
    // int32_t* (out), 3, 6 and 7 const int32_t*, 4 a char buffer of capacity
    // bytes (the profile text, cut there and terminated), 5 any. A null value
    // does nothing.
    bool DoOption(int32_t option, void* value, size_t capacity = 0);
    void SetClientMode(int32_t flags);
    int32_t GetClientMode() const { return m_ClientMode.load(std::memory_order_relaxed); }

    // Rendering.
    // Copies the info and recreates the render context from it.
    void SetRendererInfo(const CRendererInfo& info);
    CRendererInfo GetRendererInfo() const;
    int32_t GetRendererKind() const { return GetRendererInfo().kind; }
    void SetRasterizerPath(const CString& path);
    void ReadPixels(void* destination, int32_t x, int32_t y, int32_t width, int32_t height);
    void FlushRenderContext();
    // Has the render context made on the control thread; waits for it.
    virtual bool WaitForController();
    void DestroyRenderContext();

    // Services and registrations.
    bool RegisterInterpreter(IInterpreterRegistry* registry);
    bool UnregisterInterpreter(IInterpreterRegistry* registry);
    bool AddRegistration(int32_t kind, int32_t firstValue, int32_t secondValue, int32_t& sequenceNumber);
    void RemoveRegistration(int32_t sequenceNumber);
    CPresentationManager& GetPresentationManager() { return m_PresentationManager; }
    CComponentFactory& GetComponentFactory();
    ITypesFactory& GetTypesFactory();
    // The coordinator; the registry receives the program's built-in one.
    CICECoordinator& GetInterpreterSupport(IInterpreterRegistry** registry);
    int32_t GetPlayerId() const { return m_PlayerId; }
    CController* GetController() const { return m_Controller.load(std::memory_order_acquire); }
    uint32_t GetControllerStartResult() const { return m_ControllerStartResult.load(std::memory_order_acquire); }
    CSoundSystem* GetSoundSystem() const { return m_SoundSystem.get(); }

    // Failures: the player stores the failure, stops and tells the host.
    void ReportError(uint32_t code, int32_t cause, const CString& text, int32_t line, const char* detail);
    void ReportException(const CZVExceptionClass& exception);
    uint32_t GetLastErrorCode() const { return m_LastErrorCode.load(std::memory_order_acquire); }

    // IControllerClient (control thread).
    void OnControllerMessage(int32_t messageId, intptr_t parameter) override;
    void OnControllerIdle() override;
    void OnControllerFrame() override;
    void OnControllerSpareTime() override;
    void OnControllerDiscard(int32_t messageId, intptr_t parameter) override;

    // IPlayerServices.
    void OnManagerNotify(int32_t type, int32_t value) override;
    IEventPoster* GetEventPoster() override { return this; }
    IPlayerHost* GetHost() override { return m_Host.Get(); }
    CICECoordinator* GetInterpreterCoordinator() override { return m_Coordinator.get(); }
    ITimeSource& GetTimeSource() override { return *m_TimeSource; }
    // Yields the information object once (index 0, then 1).
    bool EnumerateInfoObjects(int32_t& index, CPlayerInfo** info) override;
    IPlayerScriptHost* GetScriptHost() override { return this; }
    IPlayerCursor* GetCursorInterface() override { return this; }
    IPlayerSize* GetSizeInterface() override { return this; }
    IPlayerRequest* GetRequestInterface() override { return this; }
    IKeyStateSource* GetKeyStateSource() override { return this; }
    std::shared_ptr<CCancellation> GetPlayerEnding() override { return m_Ending; }

    // IEventPoster: any thread; the event is copied for the control thread.
    // Never waits for room in the queue: the control thread may be waiting
    // for the posting load thread to stop.
    void PostLoadEvent(const CEvent& event, int32_t presentationId) override;
    // Priority 2 for a loader's own reports, 1 otherwise; false when not
    // posted. Waits while the queue is full unless told not to.
    bool PostEvent(const CEvent& event, int32_t presentationId, bool waitForRoom = true);
    int32_t AddEventListener(const CGUID& target, const CString& name, IEventListener* listener,
                             int32_t presentationId) override;
    int32_t RemoveEventListener(const CGUID& target, const CString& name, IEventListener* listener,
                                int32_t presentationId) override;
    void RemoveEventTarget(const CGUID& target, int32_t presentationId) override;
    void DiscardQueuedMessages(int32_t presentationId) override;

    // IPlayerScriptHost (the thread that runs scripts). The dialogs run
    // under the modal guard.
    void Alert(const CString& text) override;
    void Output(const CString& text) override;
    void Beep() override;
    uint8_t Navigate(const CNavigateRequest& request) override;
    void ExternalCommand(const CString& command, const CString& parameter) override;
    uint8_t Confirm(const CString& text) override;
    void Prompt(const CString& text, const CString& defaultText, int32_t capacity, char16_t* buffer) override;
    void ReportScriptError(const CScriptErrorReport& report) override;

    // IPlayerCursor and IPlayerSize (the thread that runs scripts).
    void GetPresentationMousePosition(int32_t* x, int32_t* y) override;
    int32_t GetCursor() override;
    bool IsPresentationMouseButtonDown(int32_t button) override { return m_MessageFilter.IsButtonDown(button); }
    int32_t SetCursor(int32_t cursor) override;
    int32_t GetCursorOverride() override;
    int32_t SetCursorOverride(int32_t cursor) override;
    int32_t GetPresentationWidth() override;
    int32_t GetPresentationHeight() override;
    // The host's mouse position in window pixels.
    void GetMousePosition(int32_t& x, int32_t& y);
    // The same into the point (preset to the view's top left); whether it
    // lies in the view rectangle, edges included (mirrored by a view offset).
    bool GetMousePosition(CPointerPosition& point);
    // Whether the point (relative: to the presentation's top left) lies in
    // the presentation rectangle, edges included.
    bool IsPointInPresentation(CPointerPosition point, bool relative) const;

    // IPlayerRequest.
    uint8_t Request(int32_t value) override;
    // IKeyStateSource: the host's answer, false without a host.
    bool IsKeyDown(int32_t keyCode) override;

    // The control thread's own view of its state, for tests reading on that
    // thread or after it stopped.
    CPresentation* GetCurrentPresentation() const { return m_CurrentPresentation; }
    CRenderContext* GetRenderContext() const { return m_RenderContext.get(); }
    const CPixelRect& GetViewRect() const { return m_ViewRect; }
    const CFrameRecord& GetFrameRecord() const { return m_FrameRecord; }
    const CPixelRect& GetPresentationRect() const { return m_PresentationRect; }
    size_t GetDeferredMessageCount() const { return m_DeferredMessages.size(); }
    const CWindowBackgroundItem& GetWindowBackground() const { return m_WindowBackground; }

    // Render and resize requests wait here until the next frame or idle pass,
    // so a burst of them costs one redraw (control thread). A newer request
    // of the same kind replaces the older, releasing its parameter.
    void DeferMessage(int32_t messageId, intptr_t parameter);
    // Commands first, then loader progress by presentation and loader id.
    void DispatchDeferredMessages();
    // Drops everything deferred: waiters resume, copies are freed.
    void ClearDeferredMessages();
    // Message 16: delivers the event record at once, or keeps a loader's
    // progress until the next dispatch (only the newest of each load
    // survives). Takes the record.
    void QueueLoaderEvent(CPlayerEventRecord* record);
    // The sink of the load events of the presentations the player opens.
    bool OnPresentationEvent(const CEvent& event);

protected:
    // How commands reach their handlers: through the controller, or at once
    // where the player has none of its own (the synchronous player).
    // Posts with the command priority; false without a controller or when
    // the post failed (the caller then keeps the parameter).
    virtual bool PostCommand(int32_t command, intptr_t parameter);
    // Posts and waits for the handler, or runs at once on the control thread.
    // False when the command was not handled.
    virtual bool RunCommandAndWait(int32_t command, CCommandWait& wait, intptr_t parameter);
    // Runs work on the control thread; false when it could not run there.
    // An exception the work raised is raised again in the caller. With a
    // limit, false also when the work had not ended by then: it may still
    // run until the thread ends, so such work refers to nothing of the
    // caller's.
    virtual bool RunOnControlThread(const std::function<void()>& work,
                                    int32_t waitMilliseconds = CConditional::kInfinite);
    // As RunOnControlThread with a limit, but a control thread stalled
    // outside (a read that does not end) is given up at once rather than
    // waited for: the player's end.
    bool RunOnControlThreadUnlessStalled(const std::function<void()>& work, int32_t waitMilliseconds,
                                         int32_t graceMs = CThreadWatch::kOutsideWaitGraceMs);

    // How long the end waits for the control thread to end the scripts
    // (tests shorten it).
    void SetScriptsEndWait(int32_t milliseconds) { m_ScriptsEndWaitMs.store(milliseconds); }

    void HandleAttachWindow(const CAttachRequest& request);
    void CreateRenderContext();
    void MarkLayoutDirty() { m_LayoutDirty = true; }
    void SetControllerStartResult(uint32_t value) { m_ControllerStartResult.store(value, std::memory_order_release); }

private:
    // Posts the work and waits for it as wait does (true: ended).
    bool RunOnControlThreadWaiting(const std::function<void()>& work,
                                   const std::function<bool(CConditional& done)>& wait);
    // Commands (control thread).
    void HandleCommand(int32_t command, intptr_t parameter);
    void HandleViewRect(const CPixelRect& rect);
    void HandleRestart();
    // The run the control thread works under for the presentation: its own,
    // or the player's ending when there is none.
    std::shared_ptr<CCancellation> RunOf(const CPresentation* presentation) const;
    void HandleSetActivePresentation(int32_t presentationId);
    void HandleDestroyPresentation(int32_t presentationId);
    // Fires the record's event at the presentation (null: the record's own)
    // when it exists; the record goes in every case.
    void DeliverEvent(std::unique_ptr<CPlayerEventRecord> record, CPresentation* presentation = nullptr);
    void ActivatePresentation(int32_t presentationId);
    void NegotiateRenderer();
    // Draws the current state once more without advancing time.
    void RenderOneFrame();
    void LayoutView();
    void SubmitWindowBackground();
    void ApplyPendingResize();
    void SyncPresentationClock();
    void UpdateCursor();
    // Whether the player's border, scale mode and size overrides apply: not
    // while the built-in presentation is current.
    bool OverridesApply() const;
    uint32_t EffectiveBorderColor() const;
    void ReportControlThreadException(const CZVExceptionClass& exception);
    bool IsScriptingOn() const;

    // Render context (control thread).
    void OpenRenderContext();
    void RecreateRenderContext();
    // A renderer setting that the open context already serves (the host
    // chose the same again) keeps it: a new one would cost a device and its
    // first shaders for the same pictures.
    void ApplyRendererInfo();
    bool RenderContextServes(const CRendererInfo& request) const;
    void ReleaseRenderContext();
    // A device failure: the next command recreates the context as the
    // software rasteriser. False when that one failed already.
    bool FallBackToSoftware();

    bool IsPlaying() const;
    // Control thread: tells the host when the play state changed.
    void ReportPlayState();

    // 2 for a loader's own report (a loader event name without
    // "_presentationID"), 1 for every other event.
    int32_t EventPriority(const CEvent& event, int32_t presentationId) const;

    void CreatePresentationManager();
    // Opening (PlayerOpening.cpp). Work on the control thread, waited for
    // (at once without a controller).
    void RunOpening(const std::function<void()>& work);
    // Steps of OpenStream there; answers the new presentation's id.
    int32_t OpenStreamHere(CInputStream* stream, const CString& url, bool synchronous);
    // OpenStream with the name a failure is logged under: the address as
    // the caller gave it rather than as it was resolved.
    int32_t OpenStreamNamed(CInputStream* stream, const CString& url, const CString& name, int32_t flags);
    void LoadBuiltInPresentation(CInputStream* stream);
    void CreateSoundSystem();
    void DestroySoundSystem();

    const std::shared_ptr<CCancellation> m_Ending;
    ITimeSource* m_TimeSource;
    RenderContextFactory m_RenderContextFactory;
    std::atomic<bool> m_Created{false};
    int32_t m_CurrentCursor = 0;
    CFrameRecord m_FrameRecord;
    CPlayerMessageFilter m_MessageFilter{this};
    CPlayerHostLink m_Host;
    std::atomic<uint32_t> m_ControllerStartResult{0};
    int32_t m_BuiltInPresentationId = 0;
    std::atomic<int32_t> m_ClientMode{0};
    std::atomic<uint32_t> m_LastErrorCode{0};
    std::atomic<CController*> m_Controller{nullptr};
    // Set when the control thread did not stop and was given up: what it
    // owns is then never freed under it.
    bool m_ThreadGivenUp = false;
    std::atomic<int32_t> m_ScriptsEndWaitMs{kScriptsEndWaitMs};
    std::unique_ptr<CICECoordinator> m_Coordinator;
    std::unique_ptr<CSoundSystem> m_SoundSystem;
    WindowHandle m_Window = 0;
    CPresentationManager m_PresentationManager;
    const int32_t m_PlayerId;
    std::atomic<bool> m_Failed{false};
    bool m_PendingResize = false;
    CPlayerInfo m_PlayerInfo;
    std::unique_ptr<CRenderContext> m_RenderContext;
    // What the context was made for, as asked, and the kind the factory chose.
    CRendererInfo m_RenderContextRequest;
    int32_t m_RenderContextKind = 0;
    bool m_RenderContextOpen = false;
    CPresentation* m_CurrentPresentation = nullptr;
    CPresentation* m_BuiltInPresentation = nullptr;
    std::atomic<int32_t> m_BorderColor{0};
    std::atomic<bool> m_BorderColorSet{false};
    std::atomic<int32_t> m_ScaleMode{0};
    std::atomic<bool> m_ScaleModeSet{false};
    CPixelRect m_PresentationRect{0, 0, 1, 1};
    CPixelRect m_ViewRect{0, 0, 1, 1};
    CPixelRect m_SavedViewRect;
    CPixelRect m_ViewportRect;
    bool m_ViewportSet = false;
    CViewOffset m_ViewOffset;
    std::atomic<bool> m_LayoutDirty{true};
    std::atomic<bool> m_PlayWanted{true};
    // The play state the host last heard of (control thread); the controller starts paused.
    bool m_ReportedPlaying = false;
    std::atomic<bool> m_LoadBuiltIn{true};

    // Written on the window's thread, read on the control thread.
    mutable std::mutex m_SettingsLock;
    CRendererInfo m_RendererInfo;
    CString m_RasterizerPath;
    CString m_BaseURL;
    std::shared_ptr<COriginPolicy> m_OriginPolicy;
    std::optional<CPixelRect> m_PresentationSize;
    CString m_LastErrorText;

    // Deferred commands (render and resize) sort before loader progress,
    // which is kept per presentation and load.
    struct CDeferredKey {
        int32_t group = 0;  // 0 commands, 1 loader events
        int32_t presentationId = 0;
        int32_t id = 0;  // the command or the loader id
        auto operator<=>(const CDeferredKey&) const = default;
    };
    std::map<CDeferredKey, intptr_t> m_DeferredMessages;

    // Hands the opened presentations' load events to OnPresentationEvent.
    class CLoadEventSink : public IEventListener {
    public:
        explicit CLoadEventSink(CPlayer& player) : m_Player(player) {}
        bool OnEvent(const CEvent& event) override { return m_Player.OnPresentationEvent(event); }

    private:
        CPlayer& m_Player;
    };
    CLoadEventSink m_LoadEventSink{*this};

    CWindowBackgroundItem m_WindowBackground;

    CInstanceCounter<g_ClassInfo_CPlayer, CPlayer> m_Instance;
};
