#include "shell/app/MainFrame.h"

#include "shell/association/FileAssociation.h"
#include "shell/config/StartupConfig.h"
#include "shell/view/PlayerServicesMaker.h"
#include "shell/view/PlayerView.h"

namespace {

// A digits-only option as a window size; sizes past 32 bits stick at the limit.
int32_t SizeOf(const CString& digits)
{
    int64_t value = 0;
    for (char16_t c : digits.ToU16String()) {
        value = value * 10 + (c - u'0');
        if (value > INT32_MAX)
            return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

}  // namespace

CMainFrame::CMainFrame(IWindowBackend& backend) : m_Backend(backend) {}

CMainFrame::~CMainFrame()
{
    DestroyWindow();
}

bool CMainFrame::Create(CMessageLoop& loop, const CWindowRect& initial, const CString& base)
{
    m_Effective = BuildEffectiveOptions(m_Options, base);
    m_Loop.store(&loop);
    m_Window = m_Backend.CreateFrameWindow(this, initial);
    if (m_Window == kNoWindow)
        return false;
    // A projector is titled with its program's name.
    const bool named = m_Projector && !m_Appended.info.name.IsEmpty();
    m_Backend.SetWindowTitle(m_Window, named ? m_Appended.info.name : CString(kFrameTitle));
    loop.SetMainWindow(this);
    return true;
}

void CMainFrame::CreateView(const CString& base)
{
    const PlayerServicesMaker& maker = GetPlayerServicesMaker();
    CMessageLoop* loop = m_Loop.load();
    if (!maker || !loop || m_Window == kNoWindow)
        return;
    m_View = std::make_unique<CPlayerView>(m_Backend, maker());
    if (!m_View->Create(*loop, m_Window, this)) {
        m_View.reset();
        return;
    }
    m_View->GetContainer().SetBaseURL(base);
    if (m_Projector) {
        // A projector is quiet: it never offers the association.
        m_View->GetContainer().SetLoadBuiltIn(IsSplashWanted());
        OpenProjectorPresentation();
        return;
    }
    if (!IsQuiet())
        OfferFileAssociation(m_Backend, GetRunningExecutablePath());
    const CString file =
        m_Effective.Has(OPTION_FILE) ? ResolvePresentationReference(base, m_Effective.Get(OPTION_FILE)) : CString();
    m_View->Open(file);
}

void CMainFrame::SetAppendedPresentation(CAppendedPresentation appended)
{
    m_Appended = std::move(appended);
}

bool CMainFrame::IsNonZero(int32_t key) const
{
    if (!m_Effective.Has(key))
        return false;
    for (char16_t c : m_Effective.Get(key).ToU16String())
        if (c != u'0')
            return true;
    return false;
}

bool CMainFrame::IsSplashWanted() const
{
    return !IsNonZero(OPTION_DISABLE_SPLASH);
}

bool CMainFrame::IsQuiet() const
{
    return IsNonZero(OPTION_QUIET);
}

void CMainFrame::OpenProjectorPresentation()
{
    if (!m_Appended.connection) {
        // No appended data: the splash alone, as a plain player with no file.
        m_View->Open(CString());
        return;
    }
    const CString source = CString::FromAnsi(GetRunningExecutablePath().c_str());
    // The load is synchronous: once it returns the presentation holds its own copy.
    m_View->OpenStream(m_Appended.connection->GetInputStream(), source);
    m_Appended.connection.reset();
}

void CMainFrame::DestroyWindow()
{
    // The player's GL context goes before the window it draws into.
    m_View.reset();
    if (m_Window == kNoWindow)
        return;
    m_Backend.DestroyFrameWindow(m_Window);
    m_Window = kNoWindow;
    if (CMessageLoop* loop = m_Loop.load())
        loop->SetMainWindow(nullptr);
}

bool CMainFrame::GetRequestedSize(int32_t& width, int32_t& height) const
{
    if (!m_Effective.Has(OPTION_WIDTH) || !m_Effective.Has(OPTION_HEIGHT))
        return false;
    width = SizeOf(m_Effective.Get(OPTION_WIDTH));
    height = SizeOf(m_Effective.Get(OPTION_HEIGHT));
    return true;
}

intptr_t CMainFrame::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    // The view's messages come through the frame, which outlives the loop's queue.
    if (CPlayerView::IsViewMessage(message))
        return m_View ? m_View->HandleMessage(message, wParam, lParam) : 0;
    switch (message) {
        case WM_CLOSE:
            DestroyWindow();
            // The frame's end is its thread's end.
            if (CMessageLoop* loop = m_Loop.load())
                loop->PostQuitMessage(0);
            return 0;
        default:
            return 0;
    }
}

void CMainFrame::OnCloseRequested()
{
    if (CMessageLoop* loop = m_Loop.load())
        loop->PostMessage(this, WM_CLOSE);
}
