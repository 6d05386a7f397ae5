// The frame window's logic, on its frame thread: its options, its window in
// the backend, its player view, every way it opens a presentation (options,
// the open dialog, the recent list, a dropped file, another program's
// request, the projector's appended presentation), its title, and the
// player's requests that reach it as the container's observer.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/net/OriginPolicy.h"
#include "foundation/threads/Cancellation.h"
#include "shell/app/MessageLoop.h"
#include "shell/app/ScriptHostObject.h"
#include "shell/app/ScriptOutputLog.h"
#include "shell/app/WindowBackend.h"
#include "shell/frame/LaunchGate.h"
#include "shell/frame/LoadRequestChannel.h"
#include "shell/frame/ProjectorHook.h"
#include "shell/frame/RecentDocumentList.h"
#include "shell/measure/FrameMeter.h"
#include "shell/options/FrameOptions.h"
#include "shell/options/OptionMap.h"
#include "shell/plugins/PluginInterface.h"
#include "shell/view/PlayerObserver.h"

class CPlayerView;
class CPlayerContainer;
class CPluginManager;

// Posted to the frame when a presentation has finished loading.
constexpr uint32_t WM_PRESENTATION_LOADED = WM_USER + 36;
// wParam 1 locks the window's size, 0 frees it.
constexpr uint32_t WM_SIZE_LOCK = WM_USER + 1423;
// The frame's own: requests from other programs wait; an error was reported.
constexpr uint32_t WM_LOAD_REQUESTS = WM_USER + 2100;
constexpr uint32_t WM_PLAYER_ERROR = WM_USER + 2101;
// Timer 2: the plug-ins hear once that the frame is up.
constexpr uintptr_t kPluginStartTimer = 2;
// The player's play state changed: the menu items follow on the next idle.
constexpr uint32_t WM_PLAYER_STATE = WM_USER + 2102;
// A presentation failed to load: the title stops naming what no longer shows.
constexpr uint32_t WM_PRESENTATION_FAILED = WM_USER + 2103;
// The popup menu; lParam holds the screen point (low word x, high word y),
// -1 for the keyboard's menu key.
constexpr uint32_t WM_CONTEXTMENU = 0x007B;

// The frame's settings from its options.
struct CFrameSettings {
    int32_t windowWidth = -1;
    int32_t windowHeight = -1;
    int32_t presentationWidth = -1;
    int32_t presentationHeight = -1;
    int32_t scaleMode = 0;  // 0 free, 16 exact, 32 aspect
    bool scaleSet = false;
    uint32_t borderColor = 0;  // red in the low byte
    bool borderColorSet = false;
    int32_t viewMode = 0;  // 0 normal, 1 compact, 2 full screen
    bool quiet = false;
    bool exitDisabled = false;
    bool switchingDisabled = false;
    bool pluginsDisabled = false;
    bool pluginWindowsDisabled = false;
    bool splashWanted = true;
    // The cooperative value ("-coop"): 1, the container's own, pauses the
    // presentation while the program is inactive.
    int32_t pauseWhenInactive = 1;
    // Renderer kinds switched off (2 OpenGL, 3 Direct3D 7, 4 software).
    std::vector<int32_t> renderersOff;
};

class CMainFrame : public IMessageTarget,
                   public IFrameWindowEvents,
                   public IPlayerObserver,
                   public IIdleHandler,
                   private IFrameMeterHost,
                   private IPluginHost,
                   private IScriptHostFrame,
                   private IPermissionAsker {
public:
    explicit CMainFrame(IWindowBackend& backend);
    ~CMainFrame() override;
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    CFrameOptions& GetOptions() { return m_Options; }
    const COptionMap& GetEffectiveOptions() const { return m_Effective; }
    const CFrameSettings& GetSettings() const { return m_Settings; }
    bool IsProjector() const { return m_Projector != nullptr; }
    // Before Create: the presentation appended to the program (projector mode).
    void SetProjector(std::unique_ptr<IProjectorPresentation> projector) { m_Projector = std::move(projector); }

    // Merges the option maps (default search, "startup.cfg", command line),
    // applies them, creates the window, reads the recent list and starts
    // listening for other programs' requests. The loop must outlive the window.
    bool Create(CMessageLoop& loop, const CWindowRect& initial, const CString& base);
    // Makes the player view (when the process installed player services)
    // and opens the first presentation: the projector's, else the one the
    // options name, else only the built-in one.
    void CreateView(const CString& base);
    CPlayerView* GetView() const { return m_View.get(); }
    // Removes the view and the window; their events stop.
    void DestroyWindow();
    // What the frame started: its thread runs under it, and so every thread
    // the frame's player starts. Cancelled once the frame closes.
    const std::shared_ptr<CCancellation>& GetClosing() const { return m_Closing; }
    // Any thread: ends the transfers, scripts and boxes of the frame at once,
    // so that the close its thread handles waits for none of them.
    void BeginClose() { m_Closing->Cancel(); }
    // Whether what calls now (the frame's thread, or a player's) has ended:
    // it gets no box, and its cancelled boxes are no answers.
    bool CallerEnds() const;
    // What the frame's "navigate" requests pass through.
    CLaunchGate& GetLaunchGate() { return *m_Launches; }
    FrameWindowId GetWindow() const { return m_Window; }

    // The window size both "-w" and "-h" (or the file) asked for; false
    // unless both were given.
    bool GetRequestedSize(int32_t& width, int32_t& height) const;

    // Opens a name (a path or an address); true when it opened. What the
    // name is gets decided here, once (CanonicalSourceName: a relative path
    // from the frame's base), and that one form goes to the origin policy,
    // the player, the title and the recent list. The title and the recent
    // list follow once it has loaded; a failure drops the name from the
    // recent list and leaves the title to the program's name, as the error
    // screen replaces whatever showed before.
    bool OpenPresentationFile(const CString& given, int32_t flags);
    bool OpenProjectorPresentation(int32_t flags);
    void SetTitle(const CString& name);
    void RemoveFromRecentList(const CString& name);
    const CRecentDocumentList& GetRecentList() const { return m_Recent; }
    const CString& GetCurrentName() const { return m_CurrentName; }
    // The socket other programs reach this frame on; empty without one.
    const std::string& GetLoadRequestPath() const { return m_Requests.GetPath(); }
    bool IsPresentationLoaded() const { return m_Loaded.load(); }
    // Plug-ins load and the "Debug" commands work (the preference "DebugMode").
    bool IsDebugMode() const { return m_DebugMode.load(); }
    CPluginManager* GetPluginManager() const { return m_Plugins.get(); }
    const CFrameMeter& GetMeter() const { return *m_Meter; }

    intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    // GUI thread: only post to the frame's loop.
    void OnCloseRequested() override;
    void OnFilesDropped(const std::vector<CString>& paths) override;
    void OnCommand(uint32_t command) override;
    void OnContextMenu(int32_t x, int32_t y, bool keyboard) override;
    void OnResized(int32_t clientWidth, int32_t clientHeight) override;
    void OnActivationChanged(bool active) override;

    // The menu items' states from the frame's state, told to the backend
    // when they change; runs whenever the loop goes idle.
    void UpdateUI();
    bool OnIdle(int32_t idleCount) override;
    int32_t GetViewMode() const { return m_ViewMode; }
    // Mode 0 normal, 1 compact, 2 full screen; any other does nothing. A
    // user's switch (interactive) shows the window at once.
    void SetViewMode(int32_t mode, bool interactive);

    // The player's requests; most come on its control thread.
    void Alert(const CString& text) override;
    void Prompt(const CString& text, const CString& defaultText, int32_t capacity, char16_t* buffer) override;
    void Output(const CString& text) override;
    void Beep() override;
    // The player's cursor and pointer position, through the view's cursor module.
    void SetCursor(int32_t cursor) override;
    void GetMousePosition(int32_t& x, int32_t& y) override;
    // The view's key table, by script key code.
    bool IsKeyDown(int32_t keyCode) override;
    uint8_t Confirm(const CString& text) override;
    // A presentation's: through the frame's launch gate.
    uint8_t Navigate(const CNavigateRequest& request) override;
    void ExternalCommand(const CString& command, const CString& parameter) override;
    void ReportScriptError(const CScriptErrorReport& report) override;
    void Notify(int32_t code, int32_t value) override;
    void OnLoadStatus(int32_t kind, const CString& text, int32_t value) override;
    void SetStatus(int32_t status) override;
    void OnError(uint32_t code, int32_t cause, const char16_t* text, const char16_t* file, int32_t line,
                 const char* detail) override;
    // The frame's object for scripts ("ZevroMediaPlayer").
    bool GetHostObject(INativeObject** object) override;
    const CScriptHostObject& GetScriptHostObject() const { return m_HostObject; }

private:
    void ApplyOptions();
    void ApplyContainerOptions(CPlayerContainer& container);
    bool Post(uint32_t message, uintptr_t wParam = 0);
    void OnClose(uintptr_t wParam);
    // The program gained or lost the input (WM_ACTIVATEAPP).
    void OnActivateApp(bool active);
    void SavePlacement();
    void OnPresentationLoaded();
    // A load that failed after its open returned: the title and the recent
    // list let it go.
    void OnPresentationFailed();
    void RunCommand(uint32_t command);
    void OnViewCommand(int32_t mode);
    void OnPauseCommand();
    void OnRendererCommand(int32_t kind);
    void OnAppAbout();
    void OnAppInfo();
    void SetMenus();
    void SaveWindowRect();
    void ApplyPresentationSettings();
    void OnFileOpen();
    void OnRecentFile(uint32_t command);
    void OnDropFiles();
    int32_t OnLoadRequest(const CLoadRequest& request);
    void WriteRecentList();

    // Plug-ins (debug mode only).
    void SetUpDebugMode();
    void DockPluginWindows();
    // The plug-in's first window: false when it names none.
    bool GetFirstPluginWindow(int32_t index, uintptr_t& window, int32_t& side, int32_t& size, CString& name);
    void OnPluginWindowCommand(uint32_t command);
    void SavePluginDockStates();
    // Commands of the "Plugins" items, checked while their window shows.
    void AddPluginWindowStates(std::vector<CCommandState>& states);
    void ShowDeprecationWarning();
    void UnloadPlugins();
    void TellPluginsOfPlayer();
    // The observer's calls that reach the plug-ins first.
    IPlayerObserver* PluginObserver() const;
    int32_t OpenPresentation(const CString& name, int32_t noAutoPlay) override;
    bool SetBaseURL(const CString& url) override;
    int32_t ClosePresentation() override;

    // Measuring.
    CPlayerContainer* GetMeteredContainer() override;
    FrameWindowId GetMeteredWindow() override { return m_Window; }
    void PostMeteredClose() override { Post(WM_CLOSE, 0); }
    void SetFrameRateTimer(bool on) override;
    void OpenReport(const CNavigateRequest& request) override { OpenAddress(request, nullptr); }

    // The script host object's requests.
    void PostPresentationExit() override { Post(WM_CLOSE, 1); }
    std::shared_ptr<CLaunchGate> GetLaunches() override { return m_Launches; }
    // The origin policy's questions, in the program's own box (any thread).
    bool AskPermission(const CPermissionRequest& request) override;
    // Makes the policy of what the frame opens next its host object's and
    // its player's.
    void UseOriginPolicy(std::shared_ptr<COriginPolicy> policy);
    // Tells the plug-ins, then hands the address to the desktop, through the
    // gate when there is one (the program's own addresses pass none).
    uint8_t OpenAddress(const CNavigateRequest& request, const std::shared_ptr<CLaunchGate>& gate);

    IWindowBackend& m_Backend;
    CFrameOptions m_Options;
    COptionMap m_Effective;
    CFrameSettings m_Settings;
    std::unique_ptr<IProjectorPresentation> m_Projector;
    FrameWindowId m_Window = kNoWindow;
    std::unique_ptr<CPlayerView> m_View;
    // The view as the player's control thread reaches it (cursor calls):
    // cleared before the view goes, whose destruction ends the player first.
    std::atomic<CPlayerView*> m_PlayerView{nullptr};
    // Set before the window exists and read by the GUI thread's events.
    std::atomic<CMessageLoop*> m_Loop{nullptr};

    // The frame thread alone.
    CString m_Base;  // the folder relative names are taken from, ending in "/"
    CString m_CurrentName;
    // The policy the file given at the start was opened ahead under, until
    // its open takes it (one policy, so permissions asked once hold for both).
    std::shared_ptr<COriginPolicy> m_AheadPolicy;
    CString m_AheadName;
    CRecentDocumentList m_Recent;
    CLoadRequestServer m_Requests;
    bool m_SizeLocked = false;
    int32_t m_ViewMode = 0;
    // The normal view's rectangle, as the window last left it; the compact
    // view takes its size and the normal view returns to it.
    CWindowRect m_SavedRect;
    std::vector<CCommandState> m_ShownStates;

    std::mutex m_DropLock;
    std::deque<std::vector<CString>> m_Drops;

    std::unique_ptr<CFrameMeter> m_Meter;
    std::unique_ptr<CPluginManager> m_Plugins;
    // The "Plugins" popup's items, one for each docked window.
    std::vector<CMenuItem> m_PluginMenuItems;
    // The About item's text, with this program's version.
    std::u16string m_AboutText;
    CPluginHostRecord m_PluginHost;
    bool m_DebugModeDecided = false;

    // Touched by the control thread too.
    std::atomic<bool> m_DebugMode{false};
    std::atomic<CPlayerContainer*> m_MeteredContainer{nullptr};
    std::atomic<bool> m_Loaded{false};
    std::atomic<bool> m_ScriptErrorBoxEnabled{false};
    // Set by a ticked "do not display again", until the next presentation.
    std::atomic<bool> m_AlertsSuppressed{false};
    // The scripts' "output" in the log, a share for each presentation opened.
    CScriptOutputLog m_OutputLog;
    const std::shared_ptr<CCancellation> m_Closing = std::make_shared<CCancellation>();
    const std::shared_ptr<CLaunchGate> m_Launches = std::make_shared<CLaunchGate>();
    // Handed to the player's presentations, which the view ends before the frame goes.
    CScriptHostObject m_HostObject{*this};
};
