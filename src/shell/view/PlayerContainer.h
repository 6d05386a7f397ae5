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
#include "shell/view/PlayerObserver.h"

class CInputStream;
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
};

// The texts and colours of the screen shown while no presentation is.
struct CErrorScreen {
    uint32_t code = 0;
    CString message;
    CString details;
};

class CPlayerContainer : public IPlayerHost {
public:
    static constexpr uint32_t kErrorLoadFailed = 0x800438bbu;
    static constexpr uint32_t kErrorNoRenderer = 0x800438d0u;
    static constexpr uint32_t kErrorGeneral = 0x80044e20u;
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

    void SetBaseURL(const CString& url);
    void SetLoadBuiltIn(bool load) { m_LoadBuiltIn = load; }
    // Starts a new player and opens the file (an address or a path); without
    // a name only the built-in presentation plays. Answers whether a
    // presentation opened; a failure shows the error screen and leaves no player.
    bool OpenFile(const CString& name, int32_t flags);
    bool IsOpened() const { return m_Opened; }
    bool HasPlayer() const;
    void SetRect(int32_t width, int32_t height);
    void SetRunning(bool running);
    void Pause(bool byUser);
    void Play();
    // Releases the player.
    void Close();
    // The player's play state (CPlayer::kPlaying, kNotPlaying, kFailed);
    // kNotPlaying without a player.
    int32_t GetPlayState() const;
    // Restarts the presentation; nothing without a player, and a failure is
    // the player's to report.
    void Restart();
    // The scale mode (0, 16, 32), the presentation's size (both or neither
    // given, -1 when absent) and the border colour (red in the low byte; -1:
    // unset), after an open. Nothing without a player.
    void ApplyPresentationSettings(const int32_t* scaleMode, int32_t width, int32_t height,
                                   const uint32_t* borderColor);
    // To the player; false without one.
    bool HandleInput(const IInputMessage& message);

    // Renderer control: only OpenGL draws on this system, so negotiation
    // chooses it unless it was switched off.
    void DisableRenderer(int32_t kind);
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
    // Clears a shown load failure the way a new open does (tests, the frame).
    void OnLoadFailed();
    void OnNoRenderer();
    // Records the error, builds its screen and tells the observer.
    void ShowError(uint32_t code, int32_t cause, const CString& text, const CString& file, int32_t line,
                   const char* data);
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
    void GetMousePosition(int32_t& x, int32_t& y) override;
    void SetCursor(int32_t cursor) override;
    void OnLoadStatus(int32_t kind, const CString& text, int32_t value) override;
    void SetStatus(int32_t status) override;
    void OnError(uint32_t code, int32_t cause, const char16_t* text, const char16_t* file, int32_t line,
                 const char* detail) override;
    void NegotiateRenderer(const CRendererInfo& info) override;
    void SetRenderer(const CRendererInfo& info) override;

private:
    void Start();
    void ReleasePlayer();
    void SetError(uint32_t code);
    void ShowLoadFailure(uint32_t code);
    IPlayerObserver* Observer() const { return m_Observer.load(std::memory_order_acquire); }

    CPlayerContainerServices m_Services;
    std::atomic<IPlayerObserver*> m_Observer{nullptr};
    std::function<void()> m_PostLoadFailed;

    // Only the frame thread sets and destroys the player; the player's own
    // control thread reads it in host calls, which end before its Destroy returns.
    std::atomic<CPlayer*> m_Player{nullptr};
    // The presentation the player last made active (0: none).
    std::atomic<int32_t> m_ActivePresentation{0};

    WindowHandle m_Window = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    CString m_BaseURL;
    CString m_RasterizerPath;
    bool m_LoadBuiltIn = true;
    std::atomic<bool> m_Opened{false};
    bool m_Running = false;
    bool m_Paused = false;
    bool m_PausedByUser = false;

    mutable std::mutex m_ErrorLock;
    CErrorScreen m_Error;
    CRendererInfo m_RendererInfo;
    bool m_OpenGLOff = false;
    bool m_Direct3DOff = false;
    bool m_SoftwareOff = false;
};

// The text of an error code as the error screen shows it.
CString LoadErrorText(uint32_t code);
