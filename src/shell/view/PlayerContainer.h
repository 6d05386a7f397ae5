// Hosts one player inside a view: makes a fresh player with the process's
// services for every open, hands it the built-in presentation, answers the
// player's error, renderer and load-failure reports itself and forwards the
// rest to the frame (the observer). While no presentation is shown it keeps
// the error screen's texts, which the view paints.
//
// The frame thread calls the container's own operations; the player calls
// the host operations on its control thread as well, so the error state and
// the player pointer are guarded.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "playback/player/PlayerHost.h"
#include "playback/player/PlayerServiceBundle.h"
#include "render/probe/RendererProbe.h"
#include "shell/crash/SystemInfo.h"
#include "shell/view/ErrorScreenPainter.h"
#include "shell/view/PlayerObserver.h"

class CInputStream;
class COriginPolicy;
class CPlayer;
class IInputMessage;

// What a player is made with: the services bundle and the built-in
// presentation's bytes (empty: none).
struct CPlayerContainerServices {
    CPlayerServiceBundle bundle;
    std::vector<uint8_t> builtInPresentation;
    // Called with each new player before it is created (sound output and
    // the like that the bundle does not carry); may be empty.
    std::function<void(CPlayer&)> preparePlayer;
    // Offers the crash report of an error shown (its text and stack text);
    // returns when the user has answered. May be empty.
    std::function<void(const CString& errorText, const CString& stackText)> offerCrashReport;
    // The GL driver's texts for the reports the view offers; may be empty.
    GLStringsSource glStrings;
    // Whether the computer is online (the help line and link); empty: the
    // network interfaces are asked.
    std::function<bool()> isOnline;
};

// The texts and colours of the screen shown while no presentation is.
struct CErrorScreen {
    uint32_t code = 0;
    CString message;
    CString details;
    // The message ends with the help line: a click opens the help page.
    bool helpOffered = false;
};

class CPlayerContainer : public IPlayerHost {
public:
    static constexpr uint32_t kErrorLoadFailed = 0x800438bbu;
    static constexpr uint32_t kErrorNoRenderer = 0x800438d0u;
    static constexpr uint32_t kErrorGeneral = 0x80044e20u;
    // The client mode bit that lets presentations start the script debugger.
    static constexpr int32_t kClientModeScriptDebugger = 0x20;
    // The help line appended to an error when the computer is online.
    static constexpr const char16_t* kHelpText = u"\n\nClick here for additional information.";
    // The error-help page; the version text and the code fill it in.
    static constexpr const char16_t* kHelpAddress =
        u"https://help.zevro.invalid/client/error/clienterrorhelp.php3?lang=en&vers=%s&id=%08X";
    // The browser window a help page opens in.
    static constexpr const char16_t* kHelpTarget = u"_ZevroClientError_";
    // Load-status kind of a failed load.
    static constexpr int32_t kLoadFailed = 4;
    // Player states as the observer hears them.
    static constexpr int32_t kStateStarted = 1;
    static constexpr int32_t kStateResumed = 2;
    static constexpr int32_t kStatePaused = 3;
    static constexpr int32_t kStateError = 4;

    explicit CPlayerContainer(CPlayerContainerServices services);
    ~CPlayerContainer() override;
    CPlayerContainer(const CPlayerContainer&) = delete;
    CPlayerContainer& operator=(const CPlayerContainer&) = delete;

    // The view's window (as the render context binds it) and its client size.
    void Init(WindowHandle window, int32_t width, int32_t height);
    void SetObserver(IPlayerObserver* observer) { m_Observer.store(observer, std::memory_order_release); }
    // Called on the frame thread when a failed load was announced from another
    // thread, so that the error screen is built there.
    void SetLoadFailedPoster(std::function<void()> poster) { m_PostLoadFailed = std::move(poster); }
    // Called on the control thread once a presentation's first frame was
    // drawn, so that what waited for it runs on the frame thread.
    void SetFirstFramePoster(std::function<void()> poster) { m_PostFirstFrame = std::move(poster); }
    // On the frame thread after the first frame: the renderer probe, answered
    // from the last start's answer, probes for real, and a view's GL window
    // made on request is made.
    void OnFirstFrameShown();
    // The view's GL window is made on request (loading the GL driver takes
    // longer than a first frame drawn in software): until the first frame
    // shows, an OpenGL renderer is drawn by the software rasteriser, and the
    // first frame shown makes the window and moves the player to OpenGL.
    // The maker waits for the window; it answers whether it was made.
    void SetGLWindowMaker(std::function<bool()> maker);

    void SetBaseURL(const CString& url);
    // What the presentations opened from now on may reach (the frame's
    // thread, like the openings).
    void SetOriginPolicy(std::shared_ptr<COriginPolicy> policy);
    void SetLoadBuiltIn(bool load) { m_LoadBuiltIn = load; }
    bool GetLoadBuiltIn() const { return m_LoadBuiltIn; }
    // Starts a new player and opens the name (a path or an address, as
    // CanonicalSourceName gives it); without a name only the built-in
    // presentation plays. Answers whether a
    // presentation opened; a failure shows the error screen and leaves no player.
    bool OpenFile(const CString& name, int32_t flags);
    // The same for a presentation already in a stream (a projector's own);
    // the name is its source. The stream must last until the load ends.
    bool OpenStream(CInputStream* stream, const CString& name, int32_t flags);
    bool IsOpened() const { return m_Opened; }
    // Whether OpenFile loads the name before the player plays (so that the
    // first frame drawn is the file's): a local file opened synchronously and
    // small enough to load in about what the built-in presentation's first
    // frame and the wait for the next frame period would cost. The view shows
    // that presentation while a larger or remote one loads.
    bool LoadsBeforePlaying(const CString& name, int32_t flags) const;
    // Starts the next open's player (its control thread, scripts and the
    // built-in presentation) before the view's window exists; the open takes
    // it and attaches the window. Until then it is nobody's: no input, size
    // or plug-in reaches it. A failure is left to the open to show. Given the
    // file the next open names, one that loads before playing is opened
    // too, so that it loads while the window is made; OpenFile of the same
    // name and flags takes that open (and shows its failure) instead of
    // loading again.
    void StartPlayer(const CString& name = CString(), int32_t flags = 0);
    // The cooperative value: 1 (the initial one) pauses the presentation
    // while the program is inactive; any other keeps it playing.
    void SetPauseWhenInactive(int32_t value) { m_PauseWhenInactive = value; }
    // The current presentation's clock in milliseconds; 0 without a player.
    int32_t GetFixedTime();
    // Starts the active presentation again.
    void Restart();
    // 0x00BBGGRR. The border shows while nothing is; the player gets it too.
    void SetBorderColor(COLORREF colour);
    // Takes effect only before Init; otherwise the splash's corner colour is the background.
    void SetBackgroundColor(COLORREF colour);
    COLORREF GetBackgroundColor() const { return m_BackgroundColor; }
    // The error screen shows the details rather than the message.
    void SetShowDetails(bool show);
    // The script debugger may be started (also when the preference says so).
    void SetScriptDebugger(bool enable) { m_ScriptDebugger = enable; }
    bool HasPlayer() const;
    // The running player, null without one (handed to plug-ins).
    CPlayer* GetPlayer() const { return m_StartedAhead ? nullptr : m_Player.load(); }
    void SetRect(int32_t width, int32_t height);
    // Whether the program has the input (it counts as active until told
    // otherwise): inactive pauses a presentation by the cooperative value,
    // active resumes it unless the user paused it.
    void SetRunning(bool running);
    bool IsRunning() const { return m_Running; }
    // A pause by the user lasts until the user plays again; an automatic one
    // until the program is active again.
    void Pause(bool byUser);
    void Play();
    bool IsPaused() const { return m_Paused; }
    bool IsPausedByUser() const { return m_PausedByUser; }
    // Releases the player.
    void Close();
    // The player's play state (CPlayer::kPlaying, kNotPlaying, kFailed);
    // kNotPlaying without a player.
    int32_t GetPlayState() const;
    // The scale mode (0, 16, 32), the presentation's size (both or neither
    // given, -1 when absent) and the border colour (red in the low byte; -1:
    // unset), after an open. Nothing without a player.
    void ApplyPresentationSettings(const int32_t* scaleMode, int32_t width, int32_t height,
                                   const uint32_t* borderColor);
    // To the player; false without one.
    bool HandleInput(const IInputMessage& message);

    // Renderer control: negotiation asks the process's renderer probe,
    // narrowed by this container's switches and the presentation's request.
    void DisableRenderer(int32_t kind);
    // Switches off the two other kinds of 2, 3 and 4; others do nothing.
    void KeepOnlyRenderer(int32_t kind);
    RendererSwitches GetRendererSwitches() const;
    bool IsRendererAvailable(int32_t kind) const;
    int32_t GetRendererKind() const;
    // The user's choice of renderer: when it differs from the current one it
    // is stored and passed to the player.
    void SetRendererKind(int32_t kind);
    // Passes the chosen renderer to the player again.
    void ApplyRendererInfo();
    // The software rasteriser has no library here; the path stays empty and
    // no file is ever written for it.
    const CString& GetRasterizerPath() const { return m_RasterizerPath; }

    bool HasError() const;
    CErrorScreen GetErrorScreen() const;
    // What the view shows while the player draws nothing (no player, an
    // error, or no active presentation): the background or the error screen.
    // False, with the image untouched, while the player draws.
    bool PaintBackground(CViewImage& image) const;
    // The help page of the shown error, "" without one.
    CString FormatHelpURL() const;
    // A click on the error screen: with an error shown and the computer
    // online, the frame (or, before one observes, the desktop) is asked to
    // open the help page. True when it was asked.
    bool OpenHelpPage();
    // Clears a shown load failure the way a new open does (tests, the frame).
    void OnLoadFailed();
    // No renderer the switches and the presentation allow runs here: the
    // presentation goes and the screen says so; the log says why.
    void OnNoRenderer();
    // The screen shows a failed open (the file did not load, or no renderer
    // may show it), which the next open clears.
    bool HasFailedOpen() const;
    // Records the error, builds its screen and tells the observer.
    void ShowError(uint32_t code, int32_t cause, const CString& text, const CString& file, int32_t line,
                   const char* data);
    // The player's option (CPlayer::DoOption); false without a player. Any
    // thread, the player's own control thread included.
    bool PlayerOption(int32_t option, void* value);
    // Reads the player's frame (tests, screenshots); false without a player.
    bool ReadPixels(void* destination, int32_t x, int32_t y, int32_t width, int32_t height);
    // The player's state (tests): whether it shows a presentation.
    bool HasActivePresentation() const;
    int32_t GetActivePresentation() const { return m_ActivePresentation; }

    // IPlayerHost.
    void Alert(const CString& text) override;
    void Output(const CString& text) override;
    void Beep() override;
    uint8_t Confirm(const CString& text) override;
    void Prompt(const CString& text, const CString& defaultText, int32_t capacity, char16_t* buffer) override;
    uint8_t Request(int32_t value) override;
    void ExternalCommand(const CString& command, const CString& parameter) override;
    uint8_t Navigate(const CNavigateRequest& request) override;
    void ReportScriptError(const CScriptErrorReport& report) override;
    void Notify(int32_t code, int32_t value) override;
    bool GetContainerInfo(IPlayerContainerInfo** info) override;
    bool GetHostObject(INativeObject** object) override;
    void GetMousePosition(int32_t& x, int32_t& y) override;
    void SetCursor(int32_t cursor) override;
    bool IsKeyDown(int32_t keyCode) override;
    void OnLoadStatus(int32_t kind, const CString& text, int32_t value) override;
    void SetStatus(int32_t status) override;
    void OnError(uint32_t code, int32_t cause, const char16_t* text, const char16_t* file, int32_t line,
                 const char* detail) override;
    void NegotiateRenderer(const CRendererInfo& info) override;
    void SetRenderer(const CRendererInfo& info) override;

private:
    // Attaches the window to the next open's player (made now unless started
    // ahead); it plays at once or, when told not to, once its file loaded.
    void Start(bool play);
    void PlayUnlessPaused();
    // Makes and creates a new player, with no window yet.
    void MakePlayer();
    // Starts a new player and lets open load into it (its presentation id, 0
    // on failure); without open only the built-in presentation plays.
    bool StartAndOpen(const std::function<int32_t(CPlayer&)>& open, bool loadBeforePlaying = false);
    void ReleasePlayer();
    void SetError(uint32_t code);
    // The load failure's screen; the reason, when given, goes to the log with it.
    void ShowLoadFailure(uint32_t code, const CString& reason = CString());
    // The message with the help line when the computer is online.
    CString WithHelp(const CString& message, bool& offered) const;
    void ReadScriptDebuggerPreference();
    bool IsOnline() const;
    // Whether the software rasteriser may stand in for OpenGL; under the lock.
    bool CanStandIn() const;
    // What the player is given to draw the chosen renderer with; under the lock.
    CRendererInfo DrawnRenderer(const CRendererInfo& chosen);
    // Makes the view's GL window if it waits to be made; false when it could not be.
    bool MakeGLWindow();
    IPlayerObserver* Observer() const { return m_Observer.load(std::memory_order_acquire); }
    // The opening's name as the log names what failed: " for NAME", or
    // nothing when only the built-in presentation was asked for.
    void SetSourceName(const CString& name);
    CString ForSource() const;

    CPlayerContainerServices m_Services;
    std::atomic<IPlayerObserver*> m_Observer{nullptr};
    std::function<void()> m_PostLoadFailed;
    std::function<void()> m_PostFirstFrame;
    std::atomic<bool> m_FirstFramePosted{false};

    // Only the frame thread sets and destroys the player; the player's own
    // control thread reads it in host calls, which end before its Destroy returns.
    std::atomic<CPlayer*> m_Player{nullptr};
    // The presentation the player last made active (0: none).
    std::atomic<int32_t> m_ActivePresentation{0};
    // The player was started ahead of its open (StartPlayer) and has no window yet.
    std::atomic<bool> m_StartedAhead{false};
    // The file that player opened ahead, and the open's answer. Frame thread.
    struct COpenedAhead {
        bool made = false;
        CString name;
        int32_t flags = 0;
        int32_t id = 0;
    };
    COpenedAhead m_OpenedAhead;

    WindowHandle m_Window = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    CString m_BaseURL;
    std::shared_ptr<COriginPolicy> m_OriginPolicy;
    CString m_RasterizerPath;
    bool m_LoadBuiltIn = true;
    std::atomic<bool> m_Opened{false};
    bool m_Running = true;
    bool m_Paused = false;
    bool m_PausedByUser = false;
    int32_t m_PauseWhenInactive = 1;
    bool m_ScriptDebugger = false;
    std::atomic<bool> m_ShowDetails{false};
    COLORREF m_BackgroundColor = 0;
    bool m_BackgroundOverride = false;
    bool m_Initialised = false;
    std::atomic<COLORREF> m_BorderColor{0};
    std::atomic<bool> m_BorderColorSet{false};

    mutable std::mutex m_ErrorLock;
    CErrorScreen m_Error;
    // What the last open was given (a path, an address, the projector),
    // as the caller gave it; errors come on the control thread too.
    CString m_SourceName;
    CRendererInfo m_RendererInfo;
    RendererSwitches m_Switches;
    // The mode the presentation asked for at the last negotiation.
    int32_t m_RequestedMode = CRendererInfo::kAutomatic;
    // Replaced at every negotiation; its flags are the process's.
    std::unique_ptr<CRendererProbe> m_Probe;
    // Makes the view's GL window; empty once it was made (or never waits).
    std::function<bool()> m_MakeGLWindow;
    // The player draws in software in place of the chosen OpenGL.
    bool m_StandingIn = false;
};

// The text of an error code as the error screen shows it.
CString LoadErrorText(uint32_t code);
