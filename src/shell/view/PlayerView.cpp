/*
 * Connects the desktop's view window to the player container. Window events are queued under a
 * lock, and a posted message has the frame thread drain them in order, sizes to the container and
 * input through the filter to the player. The window is made on a second thread between
 * BeginCreate and FinishCreate, and the container gets its surface only after that thread is
 * joined. Load failures and first frames come back as posted messages too, so HandleMessage acts
 * on them in the loop.
 */
#include "shell/view/PlayerView.h"

#include "foundation/errors/ZVException.h"
#include "foundation/threads/StartupMarks.h"
#include "media/sound/SoundSystem.h"
#include "shell/crash/CrashReportOffer.h"
#include "shell/view/CursorModule.h"
#include "shell/view/InputRecords.h"

namespace {

using EKind = CViewInputEvent::EKind;
using EButton = CViewInputEvent::EButton;

bool IsKey(EKind kind)
{
    return kind == EKind::kKeyDown || kind == EKind::kKeyUp || kind == EKind::kCharacter;
}

// Every error the container shows is offered as a crash report through this
// view's desktop, unless the services already say how.
CPlayerContainerServices WithReportOffer(IWindowBackend& backend, CPlayerContainerServices services)
{
    // The callback copies the GL texts, as the services are moved on, but refers to the backend,
    // which must outlive the container.
    if (!services.offerCrashReport)
        services.offerCrashReport = [&backend, glStrings = services.glStrings](const CString& errorText,
                                                                               const CString& stackText) {
            OfferCrashReport(backend, errorText, stackText, glStrings, ReadCrashMailSettings());
        };
    return services;
}

}  // namespace

CPlayerView::CPlayerView(IWindowBackend& backend, CPlayerContainerServices services)
    : m_Backend(backend), m_Container(WithReportOffer(backend, std::move(services)))
{
}

CPlayerView::~CPlayerView()
{
    Destroy();
}

bool CPlayerView::IsViewMessage(uint32_t message)
{
    // These are the same four messages HandleMessage acts on, so the two lists must change
    // together.
    return message == WM_VIEW_LOAD_FAILED || message == WM_VIEW_CANCEL_CAPTURE || message == WM_VIEW_EVENTS ||
           message == WM_VIEW_FIRST_FRAME;
}

bool CPlayerView::Create(CMessageLoop& loop, FrameWindowId frame, IMessageTarget* router)
{
    BeginCreate(loop, frame, router);
    return FinishCreate();
}

void CPlayerView::BeginCreate(CMessageLoop& loop, FrameWindowId frame, IMessageTarget* router)
{
    // The router is stored before the loop, because Queue and the posters take a non-null loop as
    // leave to post and then read the router.
    m_Router.store(router ? router : this);
    m_Loop.store(&loop);
    m_Container.SetLoadFailedPoster([this] {
        if (CMessageLoop* target = m_Loop.load())
            target->PostMessage(m_Router.load(), WM_VIEW_LOAD_FAILED);
    });
    m_Container.SetFirstFramePoster([this] {
        if (CMessageLoop* target = m_Loop.load())
            target->PostMessage(m_Router.load(), WM_VIEW_FIRST_FRAME);
    });
    // A view made without its GL window has it made after the first frame.
    if (m_Backend.MakesViewGLWindowOnRequest())
        m_Container.SetGLWindowMaker([this] {
            // The view is read when the maker runs, since the window thread has yet to store it
            // here; after Destroy it is kNoWindow and the maker answers false.
            const ViewWindowId view = m_View.load();
            return view != kNoWindow && m_Backend.MakeViewGLWindow(view);
        });
    // The table is the process's: only the first view's call loads it.
    CCursorModule::LoadCursors(CCursorModule::GetFrameCursors());
    // Started only once the loop and router are set, because the new window reports its size
    // through this view at once.
    m_WindowMaker = std::thread([this, frame] { m_View = m_Backend.CreateViewWindow(frame, this); });
    // The sound library opens its device meanwhile.
    m_StartingSound = StartSound();
}

std::unique_ptr<CSoundSystem> CPlayerView::StartSound()
{
    try {
        return std::make_unique<CSoundSystem>();
    } catch (...) {
        return nullptr;
    }
}

bool CPlayerView::FinishCreate()
{
    // Without a thread to join, a repeated call only answers from m_View and does not run Init
    // again.
    if (!m_WindowMaker.joinable())
        return m_View != kNoWindow;
    m_WindowMaker.join();
    MarkStartup("view");
    if (m_View == kNoWindow)
        return false;
    // The size the view reported on creation is queued; take it now.
    TakeQueued();
    m_Container.Init(m_Backend.GetViewSurfaceHandle(m_View), m_Width, m_Height);
    return true;
}

void CPlayerView::Destroy()
{
    // A view destroyed between the two halves still has its thread; joining it first lets the
    // exchange below find the window it made.
    if (m_WindowMaker.joinable())
        m_WindowMaker.join();
    // The player is released before the window it draws in. The exchange then makes a second call,
    // such as the destructor's after an explicit Destroy, leave the window alone.
    m_Container.Close();
    m_StartingSound.reset();
    if (const ViewWindowId view = m_View.exchange(kNoWindow); view != kNoWindow)
        m_Backend.DestroyViewWindow(view);
}

bool CPlayerView::Open(const CString& name, int32_t flags)
{
    const bool opened = m_Container.OpenFile(name, flags);
    // Dropped only after the open, so that the sound library stays started while the player makes
    // its own sound system.
    m_StartingSound.reset();
    ShowErrorScreen();
    return opened;
}

bool CPlayerView::OpenStream(CInputStream* stream, const CString& name)
{
    const bool opened = m_Container.OpenStream(stream, name, 1);
    m_StartingSound.reset();
    ShowErrorScreen();
    return opened;
}

void CPlayerView::ShowErrorScreen()
{
    if (m_View == kNoWindow)
        return;
    // Only an error covers the player's surface; otherwise the player draws
    // the border and background itself.
    auto image = std::make_shared<CViewImage>();
    if (m_Container.HasError() && m_Container.PaintBackground(*image)) {
        m_ShowingImage = true;
        m_Backend.SetViewImage(m_View, std::move(image));
    } else if (m_ShowingImage) {
        // Only a picture set here earlier is taken away, so an open with no error before it leaves
        // the backend alone.
        m_ShowingImage = false;
        m_Backend.SetViewImage(m_View, nullptr);
    }
}

int32_t CPlayerView::Send(const CViewInputEvent& event)
{
    if (IsKey(event.kind)) {
        return SendRecord(MakeKeyMessage(event)) ? 1 : 0;
    }
    return SendRecord(MakeMouseMessage(event)) ? 1 : 0;
}

int32_t CPlayerView::OnInput(const CViewInputEvent& event)
{
    // Done before the player check and the filter, so the table follows the keys even when neither
    // lets the event through. The side key wins: sideKey 161 with virtualKey 16 sets 161, and
    // sideKey 0 sets 16.
    if (event.kind == EKind::kKeyDown || event.kind == EKind::kKeyUp)
        m_Keys.SetDown(event.sideKey != 0 ? event.sideKey : event.virtualKey, event.kind == EKind::kKeyDown);
    // Comes before the player check because a failed open leaves no player, and that is when the
    // help line shows.
    if (event.kind == EKind::kButtonDown && event.button == EButton::kLeft)
        m_Container.OpenHelpPage();
    if (!m_Container.HasPlayer())
        return -1;
    // A non-zero answer consumes the event: the player never sees it, and the result is 0 rather
    // than -1.
    if (m_Filter && m_Filter->ProcessMessage(event) != 0)
        return 0;
    switch (event.kind) {
        case EKind::kButtonDown:
            // A new press ends the wait for the lost release, so its own release is sent.
            m_CaptureLost = false;
            m_HeldButton = event.button;
            return Send(event);
        case EKind::kButtonUp:
            // CancelCapture has already sent this release; the flag stays set until the next
            // press.
            if (m_CaptureLost)
                return 0;
            m_HeldButton = EButton::kNone;
            return Send(event);
        default:
            return Send(event);
    }
}

void CPlayerView::CancelCapture()
{
    m_Keys.Clear();
    if (m_HeldButton == EButton::kNone)
        return;
    CViewInputEvent release;
    release.kind = EKind::kButtonUp;
    release.button = m_HeldButton;
    release.x = m_LastX;
    release.y = m_LastY;
    m_HeldButton = EButton::kNone;
    m_CaptureLost = true;
    // Goes straight to Send, because OnInput would drop the release now that m_CaptureLost is set.
    if (m_Container.HasPlayer())
        Send(release);
}

int32_t CPlayerView::SetCursorIndex(int32_t index)
{
    try {
        return CCursorModule::SetCursorIndex(m_Backend, m_View.load(), index);
    } catch (const CZVExceptionClass&) {
        // Answers the current index, so that this exception does not reach the calling thread.
        return CCursorModule::GetCursorIndex();
    }
}

void CPlayerView::GetCursorPosition(int32_t& x, int32_t& y)
{
    CCursorModule::GetCursorPosition(m_Backend, m_View.load(), x, y);
}

void CPlayerView::SetCursorPosition(int32_t x, int32_t y)
{
    CCursorModule::SetCursorPosition(m_Backend, m_View.load(), x, y);
}

intptr_t CPlayerView::HandleMessage(uint32_t message, uintptr_t, intptr_t)
{
    switch (message) {
        case WM_VIEW_EVENTS:
            TakeQueued();
            return 0;
        case WM_VIEW_LOAD_FAILED:
            // The container builds its error first, so that ShowErrorScreen finds one to paint.
            m_Container.OnLoadFailed();
            ShowErrorScreen();
            return 0;
        case WM_VIEW_CANCEL_CAPTURE:
            CancelCapture();
            return 0;
        case WM_VIEW_FIRST_FRAME:
            m_Container.OnFirstFrameShown();
            return 0;
        default:
            return 0;
    }
}

void CPlayerView::OnViewInput(const CViewInputEvent& event)
{
    CQueued item;
    item.event = event;
    Queue(item);
}

void CPlayerView::OnViewResized(int32_t width, int32_t height)
{
    CQueued item;
    item.resize = true;
    item.width = width;
    item.height = height;
    Queue(item);
}

void CPlayerView::Queue(const CQueued& item)
{
    std::lock_guard hold(m_QueueLock);
    m_Queue.push_back(item);
    // One message serves the whole queue: three events queued before the frame thread wakes post
    // once. With no loop, or when the post answers false, the flag stays clear and the next event
    // tries again.
    if (m_Posted)
        return;
    if (CMessageLoop* loop = m_Loop.load())
        m_Posted = loop->PostMessage(m_Router.load(), WM_VIEW_EVENTS);
}

void CPlayerView::TakeQueued()
{
    std::deque<CQueued> items;
    {
        std::lock_guard hold(m_QueueLock);
        items.swap(m_Queue);
        // Cleared under the same lock as the swap, so an event arriving while these items are
        // handled posts a new message. The handling itself runs unlocked and does not hold up the
        // window's thread.
        m_Posted = false;
    }
    for (const CQueued& item : items) {
        if (item.resize) {
            // Before Create has the size, it is kept for Init.
            m_Width = item.width;
            m_Height = item.height;
            m_Container.SetRect(item.width, item.height);
            // An error picture is made again, after SetRect has passed on the new size.
            if (m_View != kNoWindow && m_Container.HasError())
                ShowErrorScreen();
            continue;
        }
        // Key events leave the stored position alone, which CancelCapture puts in the release it
        // makes.
        if (!IsKey(item.event.kind)) {
            m_LastX = item.event.x;
            m_LastY = item.event.y;
        }
        OnInput(item.event);
    }
}
