/*
 * Plays the desktop's part in memory: requests from frames and views become records that a test
 * reads back, and dialogs take their answers from queues the test fills beforehand. One mutex
 * guards this state, and getters return copies taken under it. Events sent to frames and views go
 * out with that mutex held, except a new view's first size; it is not recursive, so a handler must
 * return before its thread calls the backend again. Destroying a window or view removes its event
 * receiver but keeps its record. Posted tasks run one at a time, without the mutex, on the thread
 * inside the main loop.
 */
#include "platform/window/HeadlessWindowBackend.h"

#include "foundation/threads/Cancellation.h"

#include "shell/plugins/PluginInterface.h"

#include <chrono>

CHeadlessWindowBackend::CHeadlessWindowBackend() = default;
CHeadlessWindowBackend::~CHeadlessWindowBackend() = default;

// Runs posted tasks in order until a quit is seen. A quit is noticed between tasks and goes before
// those still waiting, which stay queued for a later run.
int32_t CHeadlessWindowBackend::RunMainLoop()
{
    std::unique_lock lock(m_Mutex);
    // Clears the quit of an earlier run so that the loop can be entered again; a quit therefore
    // counts only once the loop has begun.
    m_Quit = false;
    for (;;) {
        m_Changed.wait(lock, [&] { return m_Quit || !m_Tasks.empty(); });
        if (m_Quit)
            return m_ExitCode;
        auto task = std::move(m_Tasks.front());
        m_Tasks.pop_front();
        // The task runs unlocked because tasks take the mutex themselves, as those of RequestClose
        // and DropFiles do, and may post further tasks. It was moved out of the queue first, so
        // posts made meanwhile cannot disturb it.
        lock.unlock();
        task();
        lock.lock();
    }
}

void CHeadlessWindowBackend::QuitMainLoop(int32_t exitCode)
{
    std::lock_guard lock(m_Mutex);
    m_Quit = true;
    m_ExitCode = exitCode;
    m_Changed.notify_all();
}

// Wakes all waiters because message boxes held open wait on the same condition variable; waking
// just one could reach a box and leave the loop asleep.
void CHeadlessWindowBackend::PostToMainThread(std::function<void()> task)
{
    std::lock_guard lock(m_Mutex);
    m_Tasks.push_back(std::move(task));
    m_Changed.notify_all();
}

// The caller must hold the mutex. Destroyed windows are found too, since their records stay, and
// for the same reason the pointer remains valid while other windows are added.
CHeadlessWindowBackend::WindowRecord* CHeadlessWindowBackend::Find(FrameWindowId window)
{
    auto found = m_Windows.find(window);
    return found == m_Windows.end() ? nullptr : &found->second;
}

// The events pointer is kept as it is, not owned, so the receiver must live until
// DestroyFrameWindow has returned. Frames and views draw their ids from one counter, so no id is
// used for both.
FrameWindowId CHeadlessWindowBackend::CreateFrameWindow(IFrameWindowEvents* events, const CWindowRect& initial)
{
    std::lock_guard lock(m_Mutex);
    const FrameWindowId id = m_NextId++;
    WindowRecord& record = m_Windows[id];
    record.id = id;
    record.rect = initial;
    m_Events[id] = events;
    return id;
}

// Taking the mutex makes this wait for an event being delivered; once it returns, the receiver is
// no longer in the map and hears nothing more. The record stays, marked destroyed, for GetWindows.
void CHeadlessWindowBackend::DestroyFrameWindow(FrameWindowId window)
{
    std::lock_guard lock(m_Mutex);
    if (WindowRecord* record = Find(window))
        record->destroyed = true;
    m_Events.erase(window);
}

// After CancelBlockingCalls no view is made and its receiver is not called. Otherwise the view
// hears its size before the caller has the id.
ViewWindowId CHeadlessWindowBackend::CreateViewWindow(FrameWindowId frame, IViewWindowEvents* events)
{
    ViewWindowId id = kNoWindow;
    {
        std::lock_guard lock(m_Mutex);
        if (m_Cancelled)
            return kNoWindow;
        id = m_NextId++;
        ViewRecord record;
        record.id = id;
        record.frame = frame;
        m_Views[id] = record;
        m_ViewEvents[id] = events;
    }
    // Sent after the mutex is released, so the view may call the backend from this handler.
    events->OnViewResized(kViewWidth, kViewHeight);
    return id;
}

void CHeadlessWindowBackend::DestroyViewWindow(ViewWindowId view)
{
    std::lock_guard lock(m_Mutex);
    auto found = m_Views.find(view);
    if (found != m_Views.end())
        found->second.destroyed = true;
    m_ViewEvents.erase(view);
}

// Looks among the event receivers because a destroyed view still has a record; its handle turns to
// 0 as soon as the receiver is removed.
uintptr_t CHeadlessWindowBackend::GetViewSurfaceHandle(ViewWindowId view)
{
    std::lock_guard lock(m_Mutex);
    return m_ViewEvents.count(view) != 0 ? kViewSurface : 0;
}

void CHeadlessWindowBackend::SetViewImage(ViewWindowId view, std::shared_ptr<const CViewImage> image)
{
    std::lock_guard lock(m_Mutex);
    auto found = m_Views.find(view);
    if (found != m_Views.end()) {
        // Counted before the move, which would leave the pointer empty. A null image takes the
        // picture away without counting: showing A, then null, then B gives 2.
        found->second.imagesShown += image ? 1 : 0;
        found->second.image = std::move(image);
    }
}

void CHeadlessWindowBackend::SetViewCursor(ViewWindowId view, ECursorShape shape)
{
    std::lock_guard lock(m_Mutex);
    auto found = m_Views.find(view);
    if (found != m_Views.end())
        found->second.cursor = shape;
}

bool CHeadlessWindowBackend::GetViewCursorPosition(ViewWindowId view, int32_t& x, int32_t& y)
{
    std::lock_guard lock(m_Mutex);
    auto found = m_Views.find(view);
    // Written before the check, so the outputs hold -1 even when the answer is false.
    x = y = -1;
    if (found == m_Views.end() || !found->second.pointerKnown)
        return false;
    x = found->second.pointerX;
    y = found->second.pointerY;
    return true;
}

void CHeadlessWindowBackend::SetViewCursorPosition(ViewWindowId view, int32_t x, int32_t y)
{
    std::lock_guard lock(m_Mutex);
    auto found = m_Views.find(view);
    if (found != m_Views.end()) {
        found->second.pointerX = x;
        found->second.pointerY = y;
        found->second.pointerKnown = true;
    }
}

// Pointer events update the recorded position before the view hears them; key and character events
// leave it where it was.
bool CHeadlessWindowBackend::FeedViewInput(ViewWindowId view, const CViewInputEvent& event)
{
    // Held while the view hears it, so that DestroyViewWindow waits for it.
    std::lock_guard lock(m_Mutex);
    auto found = m_ViewEvents.find(view);
    if (found == m_ViewEvents.end())
        return false;
    const bool key = event.kind == CViewInputEvent::EKind::kKeyDown || event.kind == CViewInputEvent::EKind::kKeyUp ||
                     event.kind == CViewInputEvent::EKind::kCharacter;
    if (!key) {
        // The record is certain to exist here: it is added together with the receiver and is not
        // removed when the receiver is.
        m_Views[view].pointerX = event.x;
        m_Views[view].pointerY = event.y;
        m_Views[view].pointerKnown = true;
    }
    found->second->OnViewInput(event);
    return true;
}

// The size is only passed on to the view and is not kept in its record.
bool CHeadlessWindowBackend::ResizeView(ViewWindowId view, int32_t width, int32_t height)
{
    std::lock_guard lock(m_Mutex);
    auto found = m_ViewEvents.find(view);
    if (found == m_ViewEvents.end())
        return false;
    found->second->OnViewResized(width, height);
    return true;
}

// Destroyed views are included. The map is ordered by id and ids only count up, so the list is in
// order of creation.
std::vector<CHeadlessWindowBackend::ViewRecord> CHeadlessWindowBackend::GetViews() const
{
    std::lock_guard lock(m_Mutex);
    std::vector<ViewRecord> views;
    for (const auto& [id, record] : m_Views)
        views.push_back(record);
    return views;
}

void CHeadlessWindowBackend::SetWindowTitle(FrameWindowId window, const CString& title)
{
    std::lock_guard lock(m_Mutex);
    if (WindowRecord* record = Find(window))
        record->title = title;
}

void CHeadlessWindowBackend::SetWindowRect(FrameWindowId window, const CWindowRect& rect, bool centre)
{
    std::lock_guard lock(m_Mutex);
    if (WindowRecord* record = Find(window)) {
        record->rect = rect;
        // Only noted: the rectangle stays as given, unlike in SetViewMode, which works out the
        // centred position.
        record->centred = centre;
    }
}

void CHeadlessWindowBackend::ShowWindow(FrameWindowId window, int32_t showCommand)
{
    std::lock_guard lock(m_Mutex);
    if (WindowRecord* record = Find(window)) {
        // Every command but SW_HIDE counts as shown, a minimizing one too; the command itself is
        // kept for GetWindowState.
        record->shown = showCommand != SW_HIDE;
        record->showCommand = showCommand;
    }
}

// No other window loses its mark, so the flag tells that a window was once brought forward, not
// which one is in front now.
void CHeadlessWindowBackend::SetForegroundWindow(FrameWindowId window)
{
    std::lock_guard lock(m_Mutex);
    if (WindowRecord* record = Find(window))
        record->foreground = true;
}

bool CHeadlessWindowBackend::GetWindowState(FrameWindowId window, CWindowState& state)
{
    std::lock_guard lock(m_Mutex);
    const WindowRecord* record = Find(window);
    if (record == nullptr || record->destroyed)
        return false;
    state.normal = record->rect;
    // The record starts with -1, meaning ShowWindow was not called yet; that is reported as
    // SW_SHOWNORMAL so callers get a usable command.
    state.showCommand = record->showCommand < 0 ? SW_SHOWNORMAL : record->showCommand;
    return true;
}

void CHeadlessWindowBackend::SetWindowSizeLocked(FrameWindowId window, bool locked)
{
    std::lock_guard lock(m_Mutex);
    if (WindowRecord* record = Find(window))
        record->sizeLocked = locked;
}

CWindowRect CHeadlessWindowBackend::GetWorkArea()
{
    std::lock_guard lock(m_Mutex);
    return m_WorkArea;
}

void CHeadlessWindowBackend::SetWorkArea(const CWindowRect& area)
{
    std::lock_guard lock(m_Mutex);
    m_WorkArea = area;
}

void CHeadlessWindowBackend::Beep()
{
    std::lock_guard lock(m_Mutex);
    ++m_Beeps;
}

int32_t CHeadlessWindowBackend::GetBeepCount() const
{
    std::lock_guard lock(m_Mutex);
    return m_Beeps;
}

// The filter is noted even when the call is refused. After cancellation the queued names are left
// untouched and the result is empty, as if the user had declined.
CString CHeadlessWindowBackend::AskOpenFileName(FrameWindowId, const CString& filter)
{
    std::lock_guard lock(m_Mutex);
    m_OpenFilters.push_back(filter);
    if (m_Cancelled || m_OpenNames.empty())
        return CString();
    CString path = m_OpenNames.front();
    m_OpenNames.pop_front();
    return path;
}

void CHeadlessWindowBackend::AddOpenFileName(const CString& path)
{
    std::lock_guard lock(m_Mutex);
    m_OpenNames.push_back(path);
}

std::vector<CString> CHeadlessWindowBackend::GetOpenFilters() const
{
    std::lock_guard lock(m_Mutex);
    return m_OpenFilters;
}

void CHeadlessWindowBackend::DropFiles(FrameWindowId window, std::vector<CString> paths)
{
    // The window is looked up when the task runs, not when it is posted, so one destroyed in
    // between is passed over.
    PostToMainThread([this, window, paths = std::move(paths)] {
        std::lock_guard lock(m_Mutex);
        auto found = m_Events.find(window);
        if (found != m_Events.end())
            found->second->OnFilesDropped(paths);
    });
}

// Records the box, takes the next scripted answer or the default, and waits only if that answer is
// kHoldUntilCancelled. With the script {kHoldUntilCancelled} the box stays open, listed as
// unanswered, until CancelBlockingCalls or the caller's own cancellation turns the answer into
// kIdCancel.
int32_t CHeadlessWindowBackend::MessageBox(FrameWindowId owner, const CString& text, const CString& caption,
                                           uint32_t style)
{
    // A box held for its answer ends too when its caller's frame closes. The
    // close may come with the lock held (RequestClose tells the frame under
    // it), so the held box looks again now and then instead of being told.
    const std::shared_ptr<CCancellation> closing = CCancellation::Current();
    std::unique_lock lock(m_Mutex);
    // An index, not a reference: the wait below releases the mutex, and another thread's box may
    // then make the vector move its elements. Boxes are only appended, so the index keeps pointing
    // at this one.
    const size_t index = m_Boxes.size();
    // Added before the wait so that a test can see the open box through GetMessageBoxes and then
    // end it.
    m_Boxes.push_back({owner, text, caption, style, 0, false});
    int32_t answer = m_DefaultAnswer;
    if (!m_Answers.empty()) {
        answer = m_Answers.front();
        m_Answers.pop_front();
    }
    const auto ended = [&] { return m_Cancelled || (closing && closing->IsCancelled()); };
    if (answer == kHoldUntilCancelled)
        while (!ended())
            m_Changed.wait_for(lock, std::chrono::milliseconds(20));
    // Cancellation outranks the script, so even a box that never waited answers kIdCancel, though
    // its scripted answer has been used up.
    if (ended())
        answer = kIdCancel;
    m_Boxes[index].answer = answer;
    m_Boxes[index].answered = true;
    return answer;
}

// Lasting, as nothing here clears the flag again. It frees held message boxes, makes later file,
// prompt, permission and report dialogs answer as declined, and stops new views.
void CHeadlessWindowBackend::CancelBlockingCalls()
{
    std::lock_guard lock(m_Mutex);
    m_Cancelled = true;
    m_Changed.notify_all();
}

bool CHeadlessWindowBackend::AreBlockingCallsCancelled() const
{
    std::lock_guard lock(m_Mutex);
    return m_Cancelled;
}

void CHeadlessWindowBackend::WriteUserText(const CString& text)
{
    std::lock_guard lock(m_Mutex);
    m_UserTexts.push_back(text);
}

std::vector<CScreenInfo> CHeadlessWindowBackend::GetScreens()
{
    std::lock_guard lock(m_Mutex);
    return m_Screens;
}

CReportDialogAnswer CHeadlessWindowBackend::ShowReportDialog(const CReportDialogRequest& request)
{
    // The document is made outside the lock, as a dialog would on its own thread.
    ReportDialogRecord record{request.title,
                              request.explanation,
                              request.makeDocument ? request.makeDocument(request.fields) : CString(),
                              {}};
    std::lock_guard lock(m_Mutex);
    // Without a scripted answer the report is not sent and the fields come back as they were
    // passed in.
    record.answer = {EReportChoice::DontSend, request.fields};
    if (!m_ReportAnswers.empty()) {
        record.answer = m_ReportAnswers.front();
        m_ReportAnswers.pop_front();
    }
    // Only the choice is overridden; the fields of a scripted answer stay, and that answer is used
    // up even after cancellation.
    if (m_Cancelled)
        record.answer.choice = EReportChoice::DontSend;
    m_ReportDialogs.push_back(record);
    return record.answer;
}

// Only the suggested name is recorded. As with the open dialog, cancellation returns an empty name
// without taking one from the queue.
CString CHeadlessWindowBackend::AskSaveFileName(const CString& caption, const CString& suggestedName)
{
    (void)caption;
    std::lock_guard lock(m_Mutex);
    m_SavePrompts.push_back(suggestedName);
    if (m_Cancelled || m_SaveNames.empty())
        return CString();
    CString path = m_SaveNames.front();
    m_SaveNames.pop_front();
    return path;
}

void CHeadlessWindowBackend::SetScreens(std::vector<CScreenInfo> screens)
{
    std::lock_guard lock(m_Mutex);
    m_Screens = std::move(screens);
}

void CHeadlessWindowBackend::AddReportAnswer(const CReportDialogAnswer& answer)
{
    std::lock_guard lock(m_Mutex);
    m_ReportAnswers.push_back(answer);
}

void CHeadlessWindowBackend::AddSaveFileName(const CString& path)
{
    std::lock_guard lock(m_Mutex);
    m_SaveNames.push_back(path);
}

std::vector<CHeadlessWindowBackend::ReportDialogRecord> CHeadlessWindowBackend::GetReportDialogs() const
{
    std::lock_guard lock(m_Mutex);
    return m_ReportDialogs;
}

std::vector<CString> CHeadlessWindowBackend::GetSavePrompts() const
{
    std::lock_guard lock(m_Mutex);
    return m_SavePrompts;
}

// Feeds MessageBox alone; alerts, prompts, permissions and reports each have a queue of their own.
void CHeadlessWindowBackend::AddDialogAnswer(int32_t answer)
{
    std::lock_guard lock(m_Mutex);
    m_Answers.push_back(answer);
}

void CHeadlessWindowBackend::SetDefaultDialogAnswer(int32_t answer)
{
    std::lock_guard lock(m_Mutex);
    m_DefaultAnswer = answer;
}

// Destroyed windows have no receiver and are skipped. The map is being walked while the handlers
// run, so they must not create or destroy windows.
void CHeadlessWindowBackend::SetApplicationActive(bool active)
{
    std::lock_guard lock(m_Mutex);
    for (auto& [window, events] : m_Events)
        events->OnActivationChanged(active);
}

void CHeadlessWindowBackend::RequestClose(FrameWindowId window)
{
    PostToMainThread([this, window] {
        // Under the lock, as the real backend does: a frame that destroys its
        // window at the same time waits, and is not told after.
        std::lock_guard lock(m_Mutex);
        auto found = m_Events.find(window);
        if (found != m_Events.end())
            found->second->OnCloseRequested();
    });
}

std::vector<CHeadlessWindowBackend::WindowRecord> CHeadlessWindowBackend::GetWindows() const
{
    std::lock_guard lock(m_Mutex);
    std::vector<WindowRecord> windows;
    for (const auto& [id, record] : m_Windows)
        windows.push_back(record);
    return windows;
}

// Counts by the flag because destroyed windows stay in the map: after three are created and one
// destroyed this gives 2, while GetWindows lists 3.
int32_t CHeadlessWindowBackend::GetLiveWindowCount() const
{
    std::lock_guard lock(m_Mutex);
    int32_t live = 0;
    for (const auto& [id, record] : m_Windows)
        live += record.destroyed ? 0 : 1;
    return live;
}

std::vector<CHeadlessWindowBackend::MessageBoxRecord> CHeadlessWindowBackend::GetMessageBoxes() const
{
    std::lock_guard lock(m_Mutex);
    return m_Boxes;
}

std::vector<CString> CHeadlessWindowBackend::GetUserTexts() const
{
    std::lock_guard lock(m_Mutex);
    return m_UserTexts;
}

// The condition runs without the mutex, so it may use the getters. It is tested before the clock,
// so it gets one try even with a limit of 0, and a last one after the final sleep. The steady
// clock keeps changes of the system time from moving the limit.
bool CHeadlessWindowBackend::WaitUntil(const std::function<bool()>& condition, int32_t milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void CHeadlessWindowBackend::SetStatusParts(FrameWindowId window, const std::vector<int32_t>& rightEdges)
{
    std::lock_guard lock(m_Mutex);
    if (WindowRecord* record = Find(window))
        record->statusParts = rightEdges;
}

// Texts are stored by part number without regard to SetStatusParts, so the two may be called in
// either order.
void CHeadlessWindowBackend::SetStatusText(FrameWindowId window, int32_t part, const CString& text)
{
    std::lock_guard lock(m_Mutex);
    if (WindowRecord* record = Find(window))
        record->statusTexts[part] = text;
}

bool CHeadlessWindowBackend::DockWindow(FrameWindowId frame, uintptr_t window, int32_t side, int32_t size,
                                        const CString& title)
{
    std::lock_guard lock(m_Mutex);
    // Any non-zero id stands for a window here.
    if (window == 0 || !Find(frame))
        return false;
    // A window asked for with kDockHidden is recorded as not shown; its side is kept as asked and
    // translated only in GetDockedWindowState.
    m_Docked.push_back({frame, window, side, size, title, side != kDockHidden});
    return true;
}

// Goes through the whole list, so if the same window was docked in the same frame more than once,
// each of its records changes.
void CHeadlessWindowBackend::ShowDockedWindow(FrameWindowId frame, uintptr_t window, bool show)
{
    std::lock_guard lock(m_Mutex);
    for (DockRecord& dock : m_Docked)
        if (dock.frame == frame && dock.window == window)
            dock.shown = show;
}

bool CHeadlessWindowBackend::GetDockedWindowState(FrameWindowId frame, uintptr_t window, CDockState& state)
{
    std::lock_guard lock(m_Mutex);
    for (const DockRecord& dock : m_Docked)
        if (dock.frame == frame && dock.window == window && Find(frame)) {
            // A window asked to start hidden stands at the bottom.
            state = {dock.side == kDockHidden ? kDockBottom : dock.side, dock.size, dock.shown};
            return true;
        }
    return false;
}

// Only the frame hears of the size; the rectangle in the window's record stays as it was. A
// destroyed window has a record but no receiver, hence the second test.
bool CHeadlessWindowBackend::ResizeFrame(FrameWindowId window, int32_t clientWidth, int32_t clientHeight)
{
    std::lock_guard lock(m_Mutex);
    auto events = m_Events.find(window);
    if (!Find(window) || events == m_Events.end())
        return false;
    events->second->OnResized(clientWidth, clientHeight);
    return true;
}

// Only counts the request and reports success; no key state is kept.
bool CHeadlessWindowBackend::ToggleCapsLock()
{
    std::lock_guard lock(m_Mutex);
    ++m_CapsLockToggles;
    return true;
}

std::vector<CHeadlessWindowBackend::DockRecord> CHeadlessWindowBackend::GetDockedWindows() const
{
    std::lock_guard lock(m_Mutex);
    return m_Docked;
}

int32_t CHeadlessWindowBackend::GetCapsLockToggles() const
{
    std::lock_guard lock(m_Mutex);
    return m_CapsLockToggles;
}

CWindowRect CHeadlessWindowBackend::GetScreenRect()
{
    std::lock_guard lock(m_Mutex);
    return m_Screen;
}

void CHeadlessWindowBackend::SetScreenRect(const CWindowRect& screen)
{
    std::lock_guard lock(m_Mutex);
    m_Screen = screen;
}

// Replaces both menus whole. ChooseMenuItem searches these copies, so it knows a command only
// after the frame has set a menu holding it.
void CHeadlessWindowBackend::SetFrameMenus(FrameWindowId window, const CMenuItem& menuBar, const CMenuItem& popup)
{
    std::lock_guard lock(m_Mutex);
    if (WindowRecord* record = Find(window)) {
        record->menuBar = menuBar;
        record->popupMenu = popup;
    }
}

// Merges by command: a later state replaces the earlier one for the same command, and commands not
// in the list keep theirs.
void CHeadlessWindowBackend::SetCommandStates(FrameWindowId window, const std::vector<CCommandState>& states)
{
    std::lock_guard lock(m_Mutex);
    if (WindowRecord* record = Find(window))
        for (const CCommandState& state : states)
            record->states[state.command] = state;
}

void CHeadlessWindowBackend::ShowPopupMenu(FrameWindowId window, int32_t x, int32_t y)
{
    std::lock_guard lock(m_Mutex);
    const WindowRecord* record = Find(window);
    if (record == nullptr)
        return;
    // The view fills the window here.
    if (x == -1 && y == -1)
        PlaceKeyboardPopupMenu(m_CursorX, m_CursorY, record->rect, x, y);
    m_Popups.push_back({window, x, y});
}

void CHeadlessWindowBackend::SetViewMode(FrameWindowId window, const CViewModeRequest& request)
{
    std::lock_guard lock(m_Mutex);
    WindowRecord* record = Find(window);
    if (record == nullptr)
        return;
    record->viewMode = request;
    ++record->viewModeChanges;
    record->rect = request.rect;
    // The position in the request is dropped and only its size kept. In the starting work area of
    // 1280 by 800, a 640 by 480 window gets left 320, top 160, right 960 and bottom 640. One wider
    // than the area gets a left edge outside it: a width of 1400 gives -60.
    if (request.centre) {
        const int32_t width = request.rect.Width();
        const int32_t height = request.rect.Height();
        record->rect.left = m_WorkArea.left + (m_WorkArea.Width() - width) / 2;
        record->rect.top = m_WorkArea.top + (m_WorkArea.Height() - height) / 2;
        record->rect.right = record->rect.left + width;
        record->rect.bottom = record->rect.top + height;
    }
    // Can only show: a request without this flag leaves the window as visible or hidden as it was.
    if (request.show)
        record->shown = true;
}

void CHeadlessWindowBackend::AddAlertAnswer(bool ticked)
{
    std::lock_guard lock(m_Mutex);
    m_AlertAnswers.push_back(ticked);
}

// The scripted answer is taken from the queue even after cancellation, but then counts as not
// ticked.
bool CHeadlessWindowBackend::NextAlertAnswer()
{
    bool ticked = false;
    if (!m_AlertAnswers.empty()) {
        ticked = m_AlertAnswers.front();
        m_AlertAnswers.pop_front();
    }
    return ticked && !m_Cancelled;
}

// Alerts never wait, so the record is added already answered, with 1 for ticked and 0 for not, the
// same value the caller gets.
int32_t CHeadlessWindowBackend::ShowAlertDialog(const CString& caption, const CString& text)
{
    std::lock_guard lock(m_Mutex);
    const bool ticked = NextAlertAnswer();
    m_Boxes.push_back({kNoWindow, text, caption, MB_OK | MB_ICONEXCLAMATION, ticked ? 1 : 0, true});
    return ticked ? 1 : 0;
}

bool CHeadlessWindowBackend::ShowDontShowAgainDialog(FrameWindowId owner, const CString& caption, const CString& text)
{
    std::lock_guard lock(m_Mutex);
    const bool ticked = NextAlertAnswer();
    m_Boxes.push_back({owner, text, caption, MB_OK, ticked ? 1 : 0, true});
    return ticked;
}

void CHeadlessWindowBackend::AddPromptAnswer(const CString& text)
{
    std::lock_guard lock(m_Mutex);
    m_PromptAnswers.push_back(text);
}

CString CHeadlessWindowBackend::ShowPromptDialog(FrameWindowId owner, const CString& message,
                                                 const CString& defaultText)
{
    std::lock_guard lock(m_Mutex);
    m_Prompts.push_back({owner, message, defaultText});
    // Cancellation gives an empty text, while a script that has run out accepts the default text
    // below. The prompt is recorded in both cases.
    if (m_Cancelled)
        return CString();
    if (m_PromptAnswers.empty())
        return defaultText;
    CString answer = m_PromptAnswers.front();
    m_PromptAnswers.pop_front();
    return answer;
}

std::vector<CHeadlessWindowBackend::PromptRecord> CHeadlessWindowBackend::GetPrompts() const
{
    std::lock_guard lock(m_Mutex);
    return m_Prompts;
}

void CHeadlessWindowBackend::AddPermissionAnswer(bool allow)
{
    std::lock_guard lock(m_Mutex);
    m_PermissionAnswers.push_back(allow);
}

bool CHeadlessWindowBackend::AskPermission(FrameWindowId owner, const CPermissionQuestion& question)
{
    std::lock_guard lock(m_Mutex);
    bool allowed = false;
    if (!m_Cancelled && !m_PermissionAnswers.empty()) {
        allowed = m_PermissionAnswers.front();
        m_PermissionAnswers.pop_front();
    }
    // Recorded once the outcome is known, so the record carries the answer given. A cancelled
    // question is refused without using up a scripted answer.
    m_PermissionQuestions.push_back({owner, question, allowed});
    return allowed;
}

std::vector<CHeadlessWindowBackend::PermissionRecord> CHeadlessWindowBackend::GetPermissionQuestions() const
{
    std::lock_guard lock(m_Mutex);
    return m_PermissionQuestions;
}

void CHeadlessWindowBackend::ShowProgramInfoDialog(FrameWindowId owner, const CString& name, const CString& author,
                                                   const CString& description)
{
    std::lock_guard lock(m_Mutex);
    m_InfoDialogs.push_back({owner, name, author, description});
}

std::vector<CHeadlessWindowBackend::CProjectorInfoRecord> CHeadlessWindowBackend::GetProgramInfoDialogs() const
{
    std::lock_guard lock(m_Mutex);
    return m_InfoDialogs;
}

// Goes through what a user would face: the window must still have a receiver, the command must be
// in its menu bar or popup, and it must not be disabled. A command whose state was never set
// counts as enabled.
bool CHeadlessWindowBackend::ChooseMenuItem(FrameWindowId window, uint32_t command)
{
    std::lock_guard lock(m_Mutex);
    const WindowRecord* record = Find(window);
    auto events = m_Events.find(window);
    if (record == nullptr || events == m_Events.end())
        return false;
    if (!FindMenuCommand(record->menuBar, command) && !FindMenuCommand(record->popupMenu, command))
        return false;
    auto state = record->states.find(command);
    if (state != record->states.end() && !state->second.enabled)
        return false;
    events->second->OnCommand(command);
    return true;
}

// Goes from the accelerator table straight to the frame; menus and command states are not
// consulted as they are in ChooseMenuItem. A command of 0 means that the key has no accelerator.
bool CHeadlessWindowBackend::PressKey(FrameWindowId window, int32_t virtualKey, uint32_t modifiers)
{
    const uint32_t command = FindAcceleratorCommand(virtualKey, modifiers);
    std::lock_guard lock(m_Mutex);
    auto events = m_Events.find(window);
    if (command == 0 || events == m_Events.end())
        return false;
    events->second->OnCommand(command);
    return true;
}

void CHeadlessWindowBackend::RequestContextMenu(FrameWindowId window, int32_t x, int32_t y, bool keyboard)
{
    std::lock_guard lock(m_Mutex);
    auto events = m_Events.find(window);
    if (events != m_Events.end())
        events->second->OnContextMenu(x, y, keyboard);
}

// This is the screen cursor that ShowPopupMenu uses for keyboard menus; the pointer positions of
// views are kept separately in their records.
void CHeadlessWindowBackend::SetCursorPosition(int32_t x, int32_t y)
{
    std::lock_guard lock(m_Mutex);
    m_CursorX = x;
    m_CursorY = y;
}

std::vector<CHeadlessWindowBackend::PopupRecord> CHeadlessWindowBackend::GetPopupMenus() const
{
    std::lock_guard lock(m_Mutex);
    return m_Popups;
}
