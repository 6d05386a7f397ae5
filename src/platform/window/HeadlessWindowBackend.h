// A window backend with no desktop: it records what frames ask for (windows,
// titles, sizes, message boxes, user texts) and answers message boxes from a
// script, for tests. Its main loop is a plain task queue on the thread that
// runs it, which stands for the GUI thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/app/WindowBackend.h"

class CHeadlessWindowBackend : public IWindowBackend {
public:
    struct CProjectorInfoRecord {
        FrameWindowId owner = kNoWindow;
        CString name;
        CString author;
        CString description;
    };
    // A scripted answer that keeps the box open until CancelBlockingCalls
    // (for frame threads only: the main thread would wait for itself).
    static constexpr int32_t kHoldUntilCancelled = -1;

    struct WindowRecord {
        FrameWindowId id = kNoWindow;
        CString title;
        CWindowRect rect;
        bool centred = false;
        bool shown = false;
        int32_t showCommand = -1;
        bool foreground = false;
        bool destroyed = false;
        bool sizeLocked = false;
        std::vector<int32_t> statusParts;
        std::map<int32_t, CString> statusTexts;
        CMenuItem menuBar;
        CMenuItem popupMenu;
        std::map<uint32_t, CCommandState> states;
        CViewModeRequest viewMode;
        int32_t viewModeChanges = 0;
    };
    struct DockRecord {
        FrameWindowId frame = kNoWindow;
        uintptr_t window = 0;
        int32_t side = 0;
        int32_t size = 0;
        CString title;
        bool shown = true;
    };
    struct PopupRecord {
        FrameWindowId window = kNoWindow;
        int32_t x = 0;
        int32_t y = 0;
    };
    struct PromptRecord {
        FrameWindowId owner = kNoWindow;
        CString message;
        CString defaultText;
    };
    struct PermissionRecord {
        FrameWindowId owner = kNoWindow;
        CPermissionQuestion question;
        bool allowed = false;
    };
    struct MessageBoxRecord {
        FrameWindowId owner = kNoWindow;
        CString text;
        CString caption;
        uint32_t style = 0;
        int32_t answer = 0;
        bool answered = false;
    };

    struct ViewRecord {
        ViewWindowId id = kNoWindow;
        FrameWindowId frame = kNoWindow;
        // The picture shown instead of the presentation (null: none).
        std::shared_ptr<const CViewImage> image;
        // How many pictures were shown in all.
        int32_t imagesShown = 0;
        ECursorShape cursor = ECursorShape::kArrow;
        // The pointer as the view last saw it or was moved to (-1: never).
        int32_t pointerX = -1;
        int32_t pointerY = -1;
        bool pointerKnown = false;
        bool destroyed = false;
    };
    // The client size a new view reports.
    static constexpr int32_t kViewWidth = 320;
    static constexpr int32_t kViewHeight = 240;
    // The handle the headless GL binding is given: any non-zero value draws.
    static constexpr uintptr_t kViewSurface = 1;

    CHeadlessWindowBackend();
    ~CHeadlessWindowBackend() override;

    int32_t RunMainLoop() override;
    void QuitMainLoop(int32_t exitCode) override;
    void PostToMainThread(std::function<void()> task) override;

    FrameWindowId CreateFrameWindow(IFrameWindowEvents* events, const CWindowRect& initial) override;
    void DestroyFrameWindow(FrameWindowId window) override;
    void SetWindowTitle(FrameWindowId window, const CString& title) override;
    void SetWindowRect(FrameWindowId window, const CWindowRect& rect, bool centre) override;
    void ShowWindow(FrameWindowId window, int32_t showCommand) override;
    void SetForegroundWindow(FrameWindowId window) override;
    bool GetWindowState(FrameWindowId window, CWindowState& state) override;
    void SetWindowSizeLocked(FrameWindowId window, bool locked) override;
    CWindowRect GetWorkArea() override;
    void Beep() override;
    void SetStatusParts(FrameWindowId window, const std::vector<int32_t>& rightEdges) override;
    void SetStatusText(FrameWindowId window, int32_t part, const CString& text) override;
    bool DockWindow(FrameWindowId frame, uintptr_t window, int32_t side, int32_t size, const CString& title) override;
    void ShowDockedWindow(FrameWindowId frame, uintptr_t window, bool show) override;
    bool GetDockedWindowState(FrameWindowId frame, uintptr_t window, CDockState& state) override;
    bool ToggleCapsLock() override;
    CString AskOpenFileName(FrameWindowId owner, const CString& filter) override;
    ViewWindowId CreateViewWindow(FrameWindowId frame, IViewWindowEvents* events) override;
    void DestroyViewWindow(ViewWindowId view) override;
    uintptr_t GetViewSurfaceHandle(ViewWindowId view) override;
    void SetViewImage(ViewWindowId view, std::shared_ptr<const CViewImage> image) override;
    void SetViewCursor(ViewWindowId view, ECursorShape shape) override;
    bool GetViewCursorPosition(ViewWindowId view, int32_t& x, int32_t& y) override;
    void SetViewCursorPosition(ViewWindowId view, int32_t x, int32_t y) override;
    int32_t MessageBox(FrameWindowId owner, const CString& text, const CString& caption, uint32_t style) override;
    void CancelBlockingCalls() override;
    bool AreBlockingCallsCancelled() const override;
    void WriteUserText(const CString& text) override;
    std::vector<CScreenInfo> GetScreens() override;
    CReportDialogAnswer ShowReportDialog(const CReportDialogRequest& request) override;
    CString AskSaveFileName(const CString& caption, const CString& suggestedName) override;
    CWindowRect GetScreenRect() override;
    void SetFrameMenus(FrameWindowId window, const CMenuItem& menuBar, const CMenuItem& popup) override;
    void SetCommandStates(FrameWindowId window, const std::vector<CCommandState>& states) override;
    void ShowPopupMenu(FrameWindowId window, int32_t x, int32_t y) override;
    void SetViewMode(FrameWindowId window, const CViewModeRequest& request) override;
    // Alerts are recorded with the message boxes (style MB_OK | MB_ICONEXCLAMATION).
    int32_t ShowAlertDialog(const CString& caption, const CString& text) override;
    // Recorded with the message boxes (style MB_OK); answered from the alert's script.
    bool ShowDontShowAgainDialog(FrameWindowId owner, const CString& caption, const CString& text) override;
    CString ShowPromptDialog(FrameWindowId owner, const CString& message, const CString& defaultText) override;
    bool AskPermission(FrameWindowId owner, const CPermissionQuestion& question) override;
    void ShowProgramInfoDialog(FrameWindowId owner, const CString& name, const CString& author,
                               const CString& description) override;

    // The alert's script: whether "do not display again" is ticked, in order, then not.
    void AddAlertAnswer(bool ticked);
    // The prompt's script: texts handed out in order, then the default text.
    void AddPromptAnswer(const CString& text);
    std::vector<PromptRecord> GetPrompts() const;
    // The permission questions' script: answers handed out in order, then Cancel.
    void AddPermissionAnswer(bool allow);
    std::vector<PermissionRecord> GetPermissionQuestions() const;
    std::vector<CProjectorInfoRecord> GetProgramInfoDialogs() const;
    // As the user choosing a menu item: false (nothing sent) when no menu of
    // the window holds the command or its item is disabled.
    bool ChooseMenuItem(FrameWindowId window, uint32_t command);
    // As a key pressed in the window: its accelerator's command, if any, is
    // sent; false when the key has none.
    bool PressKey(FrameWindowId window, int32_t virtualKey, uint32_t modifiers);
    // As a right click at the screen point, or the keyboard's menu key.
    void RequestContextMenu(FrameWindowId window, int32_t x, int32_t y, bool keyboard);
    void SetCursorPosition(int32_t x, int32_t y);
    void SetScreenRect(const CWindowRect& screen);
    std::vector<PopupRecord> GetPopupMenus() const;
    // The script: answers handed out in order, then the default.
    void AddDialogAnswer(int32_t answer);
    void SetDefaultDialogAnswer(int32_t answer);

    // The crash report's script: screens listed, dialog answers and file
    // names handed out in order (then "don't send" and "").
    void SetScreens(std::vector<CScreenInfo> screens);
    void AddReportAnswer(const CReportDialogAnswer& answer);
    void AddSaveFileName(const CString& path);
    struct ReportDialogRecord {
        CString title;
        CString explanation;
        CString shownDocument;  // as first shown, with the request's fields
        CReportDialogAnswer answer;
    };
    std::vector<ReportDialogRecord> GetReportDialogs() const;
    std::vector<CString> GetSavePrompts() const;

    // As the user resizing the window to this client size: the frame is
    // told on the calling thread. Nothing else here reports a resize.
    bool ResizeFrame(FrameWindowId window, int32_t clientWidth, int32_t clientHeight);
    // As the user closing the window: the frame is told on the main loop.
    void RequestClose(FrameWindowId window);
    // As the desktop when the program gains or loses the input: every frame
    // is told on the calling thread.
    void SetApplicationActive(bool active);
    // As the desktop would on a drop, told on the main loop; nothing for a gone window.
    void DropFiles(FrameWindowId window, std::vector<CString> paths);
    void SetWorkArea(const CWindowRect& area);
    // The open dialog's script: names handed out in order, then "" (declined).
    void AddOpenFileName(const CString& path);
    std::vector<CString> GetOpenFilters() const;
    int32_t GetBeepCount() const;
    std::vector<DockRecord> GetDockedWindows() const;
    int32_t GetCapsLockToggles() const;

    // As the desktop would, on the calling thread (standing for the GUI
    // thread): false when the view is gone.
    bool FeedViewInput(ViewWindowId view, const CViewInputEvent& event);
    bool ResizeView(ViewWindowId view, int32_t width, int32_t height);
    std::vector<ViewRecord> GetViews() const;

    std::vector<WindowRecord> GetWindows() const;
    int32_t GetLiveWindowCount() const;
    std::vector<MessageBoxRecord> GetMessageBoxes() const;
    std::vector<CString> GetUserTexts() const;
    // Polls the condition until it holds or the time runs out. The limit only
    // bounds a failure, so it allows for a sanitizer build on a busy machine.
    static bool WaitUntil(const std::function<bool()>& condition, int32_t milliseconds = 60000);

private:
    WindowRecord* Find(FrameWindowId window);

    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<std::function<void()>> m_Tasks;
    bool m_Quit = false;
    int32_t m_ExitCode = 0;

    FrameWindowId m_NextId = 1;
    std::map<FrameWindowId, WindowRecord> m_Windows;
    std::map<FrameWindowId, IFrameWindowEvents*> m_Events;
    std::map<ViewWindowId, ViewRecord> m_Views;
    std::map<ViewWindowId, IViewWindowEvents*> m_ViewEvents;
    std::vector<MessageBoxRecord> m_Boxes;
    std::deque<int32_t> m_Answers;
    int32_t m_DefaultAnswer = kIdOk;
    bool m_Cancelled = false;
    std::vector<CString> m_UserTexts;
    std::vector<CScreenInfo> m_Screens;
    std::deque<CReportDialogAnswer> m_ReportAnswers;
    std::vector<ReportDialogRecord> m_ReportDialogs;
    std::deque<CString> m_SaveNames;
    std::deque<CString> m_OpenNames;
    std::vector<CString> m_OpenFilters;
    CWindowRect m_WorkArea{0, 0, 1280, 800};
    int32_t m_Beeps = 0;
    std::vector<DockRecord> m_Docked;
    int32_t m_CapsLockToggles = 0;
    std::vector<CString> m_SavePrompts;
    std::deque<CString> m_PromptAnswers;
    std::deque<bool> m_AlertAnswers;
    // The next scripted answer of an alert-shaped box (not ticked when none is
    // left or at shutdown); the caller holds the lock.
    bool NextAlertAnswer();
    std::vector<PromptRecord> m_Prompts;
    std::deque<bool> m_PermissionAnswers;
    std::vector<PermissionRecord> m_PermissionQuestions;
    std::vector<CProjectorInfoRecord> m_InfoDialogs;
    std::vector<PopupRecord> m_Popups;
    int32_t m_CursorX = 0;
    int32_t m_CursorY = 0;
    CWindowRect m_Screen{0, 0, 1280, 800};
};
