// What the shell asks of the desktop: the main thread's loop, frame windows
// and message boxes. The real backend keeps every widget on the GUI (main)
// thread and reaches it by queued calls; a headless one records the calls for
// tests. Frame logic runs on frame threads and touches no widget itself.
//
// Frame-side calls never wait for the GUI thread, except MessageBox, which
// must be answered; CancelBlockingCalls (at shutdown) makes every waiting and
// later MessageBox return kIdCancel, so that a GUI thread ending the frame
// threads never waits for a frame that waits for it. A box waited for on a
// thread whose cancellation (its frame's, Cancellation.h) is cancelled ends
// the same way, for that frame alone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/text/CString.h"
#include "shell/app/CursorShape.h"
#include "shell/app/ViewImage.h"
#include "shell/app/ViewInput.h"
#include "shell/frame/FrameCommands.h"

// Message box styles and answers (the Windows values).
constexpr uint32_t MB_OK = 0x00000000;
constexpr uint32_t MB_OKCANCEL = 0x00000001;
constexpr uint32_t MB_YESNO = 0x00000004;
constexpr uint32_t MB_RETRYCANCEL = 0x00000005;
constexpr uint32_t MB_ICONHAND = 0x00000010;
constexpr uint32_t MB_ICONQUESTION = 0x00000020;
constexpr uint32_t MB_ICONEXCLAMATION = 0x00000030;
constexpr uint32_t MB_ICONINFORMATION = 0x00000040;
constexpr int32_t kIdOk = 1;
constexpr int32_t kIdCancel = 2;
constexpr int32_t kIdRetry = 4;
constexpr int32_t kIdYes = 6;
constexpr int32_t kIdNo = 7;

// Show commands (ShowWindow).
constexpr int32_t SW_HIDE = 0;
constexpr int32_t SW_SHOWNORMAL = 1;
constexpr int32_t SW_SHOWMINIMIZED = 2;
constexpr int32_t SW_SHOWMAXIMIZED = 3;
constexpr int32_t SW_MINIMIZE = 6;

using FrameWindowId = uint32_t;
constexpr FrameWindowId kNoWindow = 0;

struct CWindowRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};

// Where the keyboard's menu key opens the popup menu: at the cursor when it
// is over the view, else at the view's centre (screen coordinates).
inline void PlaceKeyboardPopupMenu(int32_t cursorX, int32_t cursorY, const CWindowRect& view, int32_t& x, int32_t& y)
{
    const bool inside = cursorX >= view.left && cursorX < view.right && cursorY >= view.top && cursorY < view.bottom;
    x = inside ? cursorX : view.left + view.Width() / 2;
    y = inside ? cursorY : view.top + view.Height() / 2;
}

// What the desktop tells a frame window. Called on the GUI thread; an
// implementation only posts to its frame's loop.
class IFrameWindowEvents {
public:
    virtual ~IFrameWindowEvents() = default;
    // The user asked to close the window (the close box, the window manager).
    virtual void OnCloseRequested() = 0;
    // Files dropped on the window: local paths, an empty entry for anything
    // that is no local file.
    virtual void OnFilesDropped(const std::vector<CString>& paths) { (void)paths; }
    // A menu item or an accelerator chose the command.
    virtual void OnCommand(uint32_t command) { (void)command; }
    // The user asked for the popup menu: a right click at the screen point,
    // or the keyboard's menu key (keyboard set, the point meaningless).
    virtual void OnContextMenu(int32_t x, int32_t y, bool keyboard)
    {
        (void)x;
        (void)y;
        (void)keyboard;
    }
    // The window's client area now has this size (its status bar follows).
    virtual void OnResized(int32_t clientWidth, int32_t clientHeight)
    {
        (void)clientWidth;
        (void)clientHeight;
    }
    // The program gained or lost the input: one of its windows has the
    // keyboard focus, or none has any more. Told to every frame.
    virtual void OnActivationChanged(bool active) { (void)active; }
};

// Where a docked window stands: its side (EPluginDockSide, never hidden),
// its size along that side, and whether it is shown.
struct CDockState {
    int32_t side = 0;
    int32_t size = 0;
    bool shown = true;
    bool operator==(const CDockState&) const = default;
};

// The frame's view modes.
constexpr int32_t kViewModeNormal = 0;
constexpr int32_t kViewModeCompact = 1;
constexpr int32_t kViewModeFullScreen = 2;
// Where a frame window shows in a view mode: normal has its caption, borders,
// menu bar and status bar; compact none of them; full screen is compact and
// always on top. The rectangle is the window's own, inside whatever frame the
// desktop draws around it (none in the borderless modes).
struct CViewModeRequest {
    int32_t mode = kViewModeNormal;
    CWindowRect rect;
    bool topmost = false;
    bool centre = false;
    // Shown at once (a user's command) rather than at the window's first show.
    bool show = false;
};

// Where a frame window stands: its normal (restored) rectangle, inside the
// desktop's frame, and whether it is shown minimised or maximised (a show
// command).
struct CWindowState {
    CWindowRect normal;
    int32_t showCommand = SW_SHOWNORMAL;
};

// One screen of the desktop, for the crash report's system information.
struct CScreenInfo {
    CString name;
    int32_t width = 0;
    int32_t height = 0;
    int32_t colorDepth = 0;
    double refreshRate = 0;
};

// The crash report dialog: what it shows and what the user chose. The
// document shown is the whole report as it would be sent; the dialog asks
// makeDocument again whenever the user changes a field.
struct CReportDialogFields {
    CString description;
    CString email;
    bool includeSystemInfo = true;
};
struct CReportDialogRequest {
    CString title;
    CString explanation;
    CReportDialogFields fields;
    std::function<CString(const CReportDialogFields&)> makeDocument;
};
enum class EReportChoice { DontSend, Submit, Save };
struct CReportDialogAnswer {
    EReportChoice choice = EReportChoice::DontSend;
    CReportDialogFields fields;
};

// The program's own question before a presentation reaches further than
// its origin allows (starting a program, the capture device). Every text but
// the source and the detail is the program's; those two come from the
// presentation and are shown as plain text in fields of their own.
struct CPermissionQuestion {
    CString caption;
    CString explanation;
    CString sourceLabel;
    CString source;
    CString detailLabel;
    CString detail;
    CString allowButton;  // the other button is "Cancel", the default
};

using ViewWindowId = uint32_t;

// What the desktop tells a player view. Called on the GUI thread; an
// implementation only queues for its frame thread.
class IViewWindowEvents {
public:
    virtual ~IViewWindowEvents() = default;
    virtual void OnViewInput(const CViewInputEvent& event) = 0;
    // The client size, also once right after the view is made.
    virtual void OnViewResized(int32_t width, int32_t height) = 0;
};

class IWindowBackend {
public:
    virtual ~IWindowBackend() = default;

    // The main thread's loop: runs the tasks posted to it until QuitMainLoop
    // and returns the code given there.
    virtual int32_t RunMainLoop() = 0;
    // The main thread, from a task of its loop.
    virtual void QuitMainLoop(int32_t exitCode) = 0;
    // Any thread: runs the task on the main thread's loop.
    virtual void PostToMainThread(std::function<void()> task) = 0;

    // Any thread: whether a window can be shown at all (a display can be
    // reached). Asked once, quietly; without one CreateFrameWindow answers
    // kNoWindow and says why on the standard error, boxes answer kIdCancel
    // and dialogs their cancelled answer.
    virtual bool CanShowWindows() { return true; }

    // Frame threads; none of these waits for the GUI thread. A window's
    // events stop for good once DestroyFrameWindow returns.
    virtual FrameWindowId CreateFrameWindow(IFrameWindowEvents* events, const CWindowRect& initial) = 0;
    virtual void DestroyFrameWindow(FrameWindowId window) = 0;
    virtual void SetWindowTitle(FrameWindowId window, const CString& title) = 0;
    // The window's own rectangle, inside the desktop's frame around it (as
    // GetWindowState reports it); centred on the desktop when centre is set.
    virtual void SetWindowRect(FrameWindowId window, const CWindowRect& rect, bool centre) = 0;
    virtual void ShowWindow(FrameWindowId window, int32_t showCommand) = 0;
    virtual void SetForegroundWindow(FrameWindowId window) = 0;
    // The window's placement as last reported by the desktop; false for an
    // unknown window. Never waits for the GUI thread.
    virtual bool GetWindowState(FrameWindowId window, CWindowState& state)
    {
        (void)window;
        (void)state;
        return false;
    }
    // While locked the user cannot resize the window.
    virtual void SetWindowSizeLocked(FrameWindowId window, bool locked)
    {
        (void)window;
        (void)locked;
    }
    // The desktop's work area (the primary screen less its panels). Waits
    // for the GUI thread; the fallback once blocking calls are cancelled.
    virtual CWindowRect GetWorkArea() { return CWindowRect{0, 0, 1024, 768}; }
    // The desktop's simple beep.
    virtual void Beep() {}
    // The frame's status bar: the right edges of its parts in pixels (-1
    // reaches the right end), and one part's text.
    virtual void SetStatusParts(FrameWindowId window, const std::vector<int32_t>& rightEdges)
    {
        (void)window;
        (void)rightEdges;
    }
    virtual void SetStatusText(FrameWindowId window, int32_t part, const CString& text)
    {
        (void)window;
        (void)part;
        (void)text;
    }
    // Docks a desktop window of another program's making (a plug-in's) in
    // the frame on a side (EPluginDockSide) with a size along it, under the
    // title; false when the id names no window.
    virtual bool DockWindow(FrameWindowId frame, uintptr_t window, int32_t side, int32_t size, const CString& title)
    {
        (void)frame;
        (void)window;
        (void)side;
        (void)size;
        (void)title;
        return false;
    }
    // Shows or hides a window DockWindow docked; shown again it returns to
    // where it stood. Never waits for the GUI thread.
    virtual void ShowDockedWindow(FrameWindowId frame, uintptr_t window, bool show)
    {
        (void)frame;
        (void)window;
        (void)show;
    }
    // Where a docked window stands as last reported by the desktop; false
    // when the window was never docked in the frame. Never waits.
    virtual bool GetDockedWindowState(FrameWindowId frame, uintptr_t window, CDockState& state)
    {
        (void)frame;
        (void)window;
        (void)state;
        return false;
    }
    // Toggles Caps Lock on the keyboard the way a press and release would (an
    // outside marker for measurements); false when the desktop cannot.
    virtual bool ToggleCapsLock() { return false; }

    // The primary screen's whole rectangle. Waits for the GUI thread.
    virtual CWindowRect GetScreenRect() { return CWindowRect{0, 0, 1024, 768}; }

    // Menus and view modes; none of these waits for the GUI thread. The
    // menus become the window's menu bar and its popup menu, whose items
    // send their commands through IFrameWindowEvents::OnCommand, as do the
    // accelerators (GetAcceleratorTable) pressed in the window.
    virtual void SetFrameMenus(FrameWindowId window, const CMenuItem& menuBar, const CMenuItem& popup)
    {
        (void)window;
        (void)menuBar;
        (void)popup;
    }
    // The items of every menu of the window with these commands follow the states.
    virtual void SetCommandStates(FrameWindowId window, const std::vector<CCommandState>& states)
    {
        (void)window;
        (void)states;
    }
    // Opens the popup menu at the screen point; a point of (-1, -1) stands
    // for the keyboard's menu key: the menu opens at the cursor, or at the
    // view's centre when the cursor is outside the window.
    virtual void ShowPopupMenu(FrameWindowId window, int32_t x, int32_t y)
    {
        (void)window;
        (void)x;
        (void)y;
    }
    virtual void SetViewMode(FrameWindowId window, const CViewModeRequest& request)
    {
        (void)window;
        (void)request;
    }

    // Frame threads: the player view, a child filling the frame's client area
    // with an OpenGL surface. Waits until the GUI thread has made it (kNoWindow
    // once blocking calls are cancelled); its events stop for good once
    // DestroyViewWindow returns.
    virtual ViewWindowId CreateViewWindow(FrameWindowId frame, IViewWindowEvents* events) = 0;
    virtual void DestroyViewWindow(ViewWindowId view) = 0;
    // A view may be made without its GL window, which loads the GL driver
    // (a first frame drawn in software needs none). Frame threads: makes it
    // now, waiting for the GUI thread; answers whether the view has one.
    virtual bool MakeViewGLWindow(ViewWindowId view)
    {
        (void)view;
        return true;
    }
    // Any thread: whether views are made without their GL window.
    virtual bool MakesViewGLWindowOnRequest() const { return false; }
    // What the view's GL binding draws into (0: nothing to draw into).
    virtual uintptr_t GetViewSurfaceHandle(ViewWindowId view) = 0;
    // The picture shown instead of the presentation (the error screen),
    // copied as it is; null shows the presentation again.
    virtual void SetViewImage(ViewWindowId view, std::shared_ptr<const CViewImage> image) = 0;
    // Any thread, never waiting: the pointer's shape over the view.
    virtual void SetViewCursor(ViewWindowId view, ECursorShape shape)
    {
        (void)view;
        (void)shape;
    }
    // Any thread, never waiting: the pointer in view client pixels as the
    // view last saw it; false when it has not seen it.
    virtual bool GetViewCursorPosition(ViewWindowId view, int32_t& x, int32_t& y)
    {
        (void)view;
        x = y = -1;
        return false;
    }
    // Any thread: moves the pointer to view client pixels.
    virtual void SetViewCursorPosition(ViewWindowId view, int32_t x, int32_t y)
    {
        (void)view;
        (void)x;
        (void)y;
    }

    // Any thread, the main thread included: a modal box owned by the window
    // (kNoWindow: none); returns the button pressed, kIdCancel once
    // CancelBlockingCalls has run.
    virtual int32_t MessageBox(FrameWindowId owner, const CString& text, const CString& caption, uint32_t style) = 0;
    // The main thread: releases every waiting MessageBox with kIdCancel and
    // answers every later one so.
    virtual void CancelBlockingCalls() = 0;
    virtual bool AreBlockingCallsCancelled() const = 0;

    // Where a command-line program writes what the user asked to read (the usage text).
    virtual void WriteUserText(const CString& text) = 0;

    // The crash report. Any thread; each waits for the user like MessageBox
    // and answers "don't send" / "" once CancelBlockingCalls has run. A
    // backend without a desktop shows nothing and lists no screens.
    virtual std::vector<CScreenInfo> GetScreens() { return {}; }
    virtual CReportDialogAnswer ShowReportDialog(const CReportDialogRequest& request)
    {
        return {EReportChoice::DontSend, request.fields};
    }
    // A file to open, owned by the window: "" when the user declined. The
    // filter names the files offered ("Zevro Media Files (*.zm)").
    virtual CString AskOpenFileName(FrameWindowId owner, const CString& filter)
    {
        (void)owner;
        (void)filter;
        return CString();
    }
    // The script's alert: the text with a "Do not display this message
    // again" box; 1 when it was ticked, 0 when not, -1 when no dialog could
    // be shown. No owner: it stays in front of every window.
    virtual int32_t ShowAlertDialog(const CString& caption, const CString& text)
    {
        MessageBox(kNoWindow, text, caption, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // A warning owned by the window with a "Do not display this message
    // again" box; true when the user ticked it.
    virtual bool ShowDontShowAgainDialog(FrameWindowId owner, const CString& caption, const CString& text)
    {
        MessageBox(owner, text, caption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // The script's prompt: the text the user left in the field, which starts
    // as the default text, all of it selected. Closed only with OK; "" once
    // blocking calls are cancelled.
    virtual CString ShowPromptDialog(FrameWindowId owner, const CString& message, const CString& defaultText)
    {
        (void)owner;
        (void)message;
        return defaultText;
    }
    // The program's question, owned by the window; true only when the user
    // chose the allow button. Any thread; false once blocking calls are
    // cancelled, and from a backend that cannot ask.
    virtual bool AskPermission(FrameWindowId owner, const CPermissionQuestion& question)
    {
        (void)owner;
        (void)question;
        return false;
    }
    // A projector's program information.
    virtual void ShowProgramInfoDialog(FrameWindowId owner, const CString& name, const CString& author,
                                       const CString& description)
    {
        (void)owner;
        (void)name;
        (void)author;
        (void)description;
    }
    // A file name to save to, "" when the user declined.
    virtual CString AskSaveFileName(const CString& caption, const CString& suggestedName)
    {
        (void)caption;
        (void)suggestedName;
        return CString();
    }
};
