// The frame window's logic, on its frame thread: its options, its window in
// the backend, its player view and the handling of its messages.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "shell/app/MessageLoop.h"
#include "shell/app/WindowBackend.h"
#include "shell/options/FrameOptions.h"
#include "shell/options/OptionMap.h"
#include "shell/projector/AppendedPresentation.h"

class CPlayerView;

inline constexpr const char16_t* kFrameTitle = u"ZMPlayer";

class CMainFrame : public IMessageTarget, public IFrameWindowEvents {
public:
    explicit CMainFrame(IWindowBackend& backend);
    ~CMainFrame() override;
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    CFrameOptions& GetOptions() { return m_Options; }
    const COptionMap& GetEffectiveOptions() const { return m_Effective; }
    bool IsProjector() const { return m_Projector; }
    void SetProjector(bool projector) { m_Projector = projector; }
    // The projector's presentation and program information (projector mode).
    void SetAppendedPresentation(CAppendedPresentation appended);
    const CProjectorInfo& GetProjectorInfo() const { return m_Appended.info; }
    // The built-in presentation is the splash; "-d splash" or "DisableSplash"
    // with a number other than 0 turns it off.
    bool IsSplashWanted() const;
    // "-q" or "Quiet" with a number other than 0.
    bool IsQuiet() const;

    // Merges the option maps (default search, "startup.cfg", command line)
    // and creates the window, whose messages go to the loop. The loop must
    // outlive the window.
    bool Create(CMessageLoop& loop, const CWindowRect& initial, const CString& base);
    // Makes the player view (when the process installed player services)
    // and opens the file the options name, or the built-in presentation.
    void CreateView(const CString& base);
    CPlayerView* GetView() const { return m_View.get(); }
    // Removes the view and the window; their events stop.
    void DestroyWindow();
    FrameWindowId GetWindow() const { return m_Window; }

    // The window size both "-w" and "-h" (or the file) asked for; false
    // unless both were given.
    bool GetRequestedSize(int32_t& width, int32_t& height) const;

    intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    // GUI thread: only posts to the frame's loop.
    void OnCloseRequested() override;

private:
    // A digits-only option holding a number other than 0.
    bool IsNonZero(int32_t key) const;
    // Plays the presentation appended to the executable, after the splash.
    void OpenProjectorPresentation();

    IWindowBackend& m_Backend;
    CFrameOptions m_Options;
    COptionMap m_Effective;
    bool m_Projector = false;
    CAppendedPresentation m_Appended;
    FrameWindowId m_Window = kNoWindow;
    std::unique_ptr<CPlayerView> m_View;
    // Set before the window exists and read by the GUI thread's events.
    std::atomic<CMessageLoop*> m_Loop{nullptr};
};
