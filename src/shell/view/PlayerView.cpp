#include "shell/view/PlayerView.h"

#include "shell/view/InputRecords.h"

namespace {

using EKind = CViewInputEvent::EKind;
using EButton = CViewInputEvent::EButton;

// The error screen's background, 0x00RRGGBB.
constexpr uint32_t kErrorBackground = 0x00102040u;

bool IsKey(EKind kind)
{
    return kind == EKind::kKeyDown || kind == EKind::kKeyUp || kind == EKind::kCharacter;
}

}  // namespace

CPlayerView::CPlayerView(IWindowBackend& backend, CPlayerContainerServices services)
    : m_Backend(backend), m_Container(std::move(services))
{
}

CPlayerView::~CPlayerView()
{
    Destroy();
}

bool CPlayerView::IsViewMessage(uint32_t message)
{
    return message == WM_VIEW_LOAD_FAILED || message == WM_VIEW_CANCEL_CAPTURE || message == WM_VIEW_EVENTS;
}

bool CPlayerView::Create(CMessageLoop& loop, FrameWindowId frame, IMessageTarget* router)
{
    m_Router.store(router ? router : this);
    m_Loop.store(&loop);
    m_Container.SetLoadFailedPoster([this] {
        if (CMessageLoop* target = m_Loop.load())
            target->PostMessage(m_Router.load(), WM_VIEW_LOAD_FAILED);
    });
    m_View = m_Backend.CreateViewWindow(frame, this);
    if (m_View == kNoWindow)
        return false;
    // The size the view reported on creation is queued; take it now.
    TakeQueued();
    m_Container.Init(m_Backend.GetViewSurfaceHandle(m_View), m_Width, m_Height);
    return true;
}

void CPlayerView::Destroy()
{
    m_Container.Close();
    if (m_View != kNoWindow) {
        m_Backend.DestroyViewWindow(m_View);
        m_View = kNoWindow;
    }
}

bool CPlayerView::Open(const CString& name, int32_t flags)
{
    const bool opened = m_Container.OpenFile(name, flags);
    ShowErrorScreen();
    return opened;
}

void CPlayerView::ShowErrorScreen()
{
    if (m_View == kNoWindow)
        return;
    const CErrorScreen screen = m_Container.GetErrorScreen();
    m_Backend.SetViewMessage(m_View, m_Container.HasError() ? screen.message : CString(), kErrorBackground);
}

int32_t CPlayerView::Send(const CViewInputEvent& event)
{
    if (m_InputFilter && m_InputFilter(event))
        return 0;
    if (IsKey(event.kind)) {
        return SendRecord(MakeKeyMessage(event)) ? 1 : 0;
    }
    return SendRecord(MakeMouseMessage(event)) ? 1 : 0;
}

int32_t CPlayerView::OnInput(const CViewInputEvent& event)
{
    if (!m_Container.HasPlayer())
        return -1;
    switch (event.kind) {
        case EKind::kButtonDown:
            m_CaptureLost = false;
            m_HeldButton = event.button;
            return Send(event);
        case EKind::kButtonUp:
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
    if (m_HeldButton == EButton::kNone)
        return;
    CViewInputEvent release;
    release.kind = EKind::kButtonUp;
    release.button = m_HeldButton;
    release.x = m_LastX;
    release.y = m_LastY;
    m_HeldButton = EButton::kNone;
    m_CaptureLost = true;
    if (m_Container.HasPlayer())
        Send(release);
}

intptr_t CPlayerView::HandleMessage(uint32_t message, uintptr_t, intptr_t)
{
    switch (message) {
        case WM_VIEW_EVENTS:
            TakeQueued();
            return 0;
        case WM_VIEW_LOAD_FAILED:
            m_Container.OnLoadFailed();
            ShowErrorScreen();
            return 0;
        case WM_VIEW_CANCEL_CAPTURE:
            CancelCapture();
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
        m_Posted = false;
    }
    for (const CQueued& item : items) {
        if (item.resize) {
            // Before Create has the size, it is kept for Init.
            m_Width = item.width;
            m_Height = item.height;
            m_Container.SetRect(item.width, item.height);
            continue;
        }
        if (!IsKey(item.event.kind)) {
            m_LastX = item.event.x;
            m_LastY = item.event.y;
        }
        OnInput(item.event);
    }
}
