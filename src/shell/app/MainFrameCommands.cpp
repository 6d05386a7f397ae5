// The frame's commands: what each menu item and accelerator does, the rules
// that enable and check the items (updated on each idle round; the player
// tells when its play state changes, which wakes the loop), the popup menu,
// the view modes and the settings handed to each new presentation.
#include "playback/player/Player.h"
#include "playback/player/RenderContext.h"
#include "shell/app/MainFrame.h"
#include "shell/frame/FrameTexts.h"
#include "shell/measure/FrameMeter.h"
#include "shell/plugins/PluginManager.h"
#include "shell/prefs/FileVersion.h"
#include "shell/view/PlayerContainer.h"
#include "shell/view/PlayerView.h"

void CMainFrame::OnCommand(uint32_t command)
{
    Post(WM_COMMAND, command);
}

void CMainFrame::OnContextMenu(int32_t x, int32_t y, bool keyboard)
{
    // The point as one message word: low word x, high word y; -1 for the keyboard.
    const intptr_t point =
        keyboard ? -1
                 : static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF));
    CMessageLoop* loop = m_Loop.load();
    if (loop)
        loop->PostMessage(this, WM_CONTEXTMENU, 0, point);
}

void CMainFrame::OnResized(int32_t clientWidth, int32_t clientHeight)
{
    const intptr_t size = static_cast<intptr_t>((static_cast<uint32_t>(clientHeight & 0xFFFF) << 16) |
                                                static_cast<uint32_t>(clientWidth & 0xFFFF));
    if (CMessageLoop* loop = m_Loop.load())
        loop->PostMessage(this, WM_SIZE, 0, size);
}

void CMainFrame::SetMenus()
{
    CMenuItem bar = BuildMenuBar(IsProjector());
    std::vector<std::u16string> documents;
    for (const CString& entry : m_Recent.GetEntries())
        documents.push_back(entry.ToU16String());
    FillRecentMenu(bar, documents);
    CMenuItem popup = BuildPopupMenu(IsProjector());
    // There is no such renderer here; the item never shows.
    RemoveMenuCommand(popup, ID_RENDERER_DX9);
    if (m_AboutText.empty()) {
        const CString version = GetProgramVersion().ToString();
        m_AboutText = CString::Formatted(kAboutMenuFormat, version.GetText()).ToU16String();
    }
    SetMenuCommandText(bar, ID_APP_ABOUT, m_AboutText);
    SetMenuCommandText(popup, ID_APP_ABOUT, m_AboutText);
    if (m_DebugMode)
        AddDebugMenus(bar, m_PluginMenuItems);
    m_Backend.SetFrameMenus(m_Window, bar, popup);
    m_ShownStates.clear();
    UpdateUI();
}

void CMainFrame::RunCommand(uint32_t command)
{
    if (command >= ID_FILE_MRU_FIRST && command <= ID_FILE_MRU_LAST) {
        OnRecentFile(command);
        return;
    }
    // The frame-rate tools' commands, then the plug-ins' own.
    if (m_Meter->OnCommand(command))
        return;
    if (command >= ID_PLUGIN_WINDOW_FIRST && command <= ID_PLUGIN_WINDOW_LAST) {
        OnPluginWindowCommand(command);
        UpdateUI();
        return;
    }
    if (command >= ID_PLUGIN_COMMAND_FIRST && command <= ID_PLUGIN_COMMAND_LAST) {
        if (m_DebugMode)
            m_Plugins->OnCommand(static_cast<int32_t>(command));
        return;
    }
    switch (command) {
        case ID_FILE_OPEN:
            OnFileOpen();
            break;
        case ID_APP_EXIT:
            // A plain close, so that a disabled exit only beeps.
            Post(WM_CLOSE, 0);
            break;
        case ID_APP_ABOUT:
            OnAppAbout();
            break;
        case ID_APP_INFO:
            OnAppInfo();
            break;
        case ID_VIEW_NORMAL:
            OnViewCommand(kViewModeNormal);
            break;
        case ID_VIEW_COMPACT:
            OnViewCommand(kViewModeCompact);
            break;
        case ID_VIEW_FULLSCREEN:
            OnViewCommand(kViewModeFullScreen);
            break;
        case ID_CONTROL_RESTART:
            if (m_View)
                m_View->GetContainer().Restart();
            break;
        case ID_CONTROL_PAUSE:
            OnPauseCommand();
            break;
        case ID_RENDERER_OPENGL:
            OnRendererCommand(CRendererInfo::kOpenGL);
            break;
        case ID_RENDERER_DX7:
            OnRendererCommand(CRendererInfo::kDirect3D7);
            break;
        case ID_RENDERER_SOFTWARE:
            OnRendererCommand(CRendererInfo::kSoftware);
            break;
        default:
            // The next and previous pane keys, and anything unknown.
            break;
    }
    UpdateUI();
}

void CMainFrame::OnPauseCommand()
{
    if (!m_View)
        return;
    CPlayerContainer& container = m_View->GetContainer();
    if (container.GetPlayState() == CPlayer::kNotPlaying)
        container.Play();
    else
        container.Pause(true);
}

void CMainFrame::OnRendererCommand(int32_t kind)
{
    // Only a renderer on offer may be chosen; the item is disabled otherwise.
    if (!m_View || !m_View->GetContainer().IsRendererAvailable(kind))
        return;
    m_View->GetContainer().SetRendererKind(kind);
}

void CMainFrame::OnAppAbout()
{
    CNavigateRequest request;
    request.url = CString(kAboutPageAddress);
    request.target = CString(u"_AboutZevroClient_");
    if (!request.url.IsEmpty())
        OpenAddress(request, nullptr);
}

void CMainFrame::OnAppInfo()
{
    if (!m_Projector)
        return;
    const CProjectorInfo& info = m_Projector->GetInfo();
    m_Backend.ShowProgramInfoDialog(m_Window, info.name, info.author, info.description);
}

bool CMainFrame::OnIdle(int32_t)
{
    UpdateUI();
    return false;
}

void CMainFrame::UpdateUI()
{
    if (m_Window == kNoWindow)
        return;
    CCommandContext context;
    context.exitDisabled = m_Settings.exitDisabled;
    context.switchingDisabled = m_Settings.switchingDisabled;
    context.viewMode = m_ViewMode;
    if (m_View) {
        const CPlayerContainer& container = m_View->GetContainer();
        context.running = container.IsOpened();
        context.paused = container.HasPlayer() && container.GetPlayState() == CPlayer::kNotPlaying;
        const int32_t kinds[] = {CRendererInfo::kOpenGL, CRendererInfo::kDirect3D7, CRendererInfo::kSoftware};
        for (int32_t i = 0; i < 3; ++i)
            context.rendererAvailable[i] = container.IsRendererAvailable(kinds[i]);
        context.currentRenderer = container.GetRendererKind();
    }
    std::vector<CCommandState> states = ComputeCommandStates(context);
    AddPluginWindowStates(states);
    // The desktop hears only of a change.
    if (states == m_ShownStates)
        return;
    m_ShownStates = states;
    m_Backend.SetCommandStates(m_Window, states);
}

void CMainFrame::OnViewCommand(int32_t mode)
{
    const bool running = m_View && m_View->GetContainer().IsOpened();
    if (!running || m_Settings.switchingDisabled || mode == m_ViewMode)
        return;
    SetViewMode(mode, true);
}

void CMainFrame::SaveWindowRect()
{
    CWindowState state;
    if (m_Window != kNoWindow && m_Backend.GetWindowState(m_Window, state))
        m_SavedRect = state.normal;
}

void CMainFrame::SetViewMode(int32_t mode, bool interactive)
{
    if (m_Window == kNoWindow || mode < kViewModeNormal || mode > kViewModeFullScreen)
        return;
    const int32_t previous = m_ViewMode;
    m_ViewMode = mode;
    CViewModeRequest request;
    request.mode = mode;
    request.show = interactive;
    // The rectangle is the normal view's, taken only as the window leaves
    // it: the compact view is that size, centred, and both other views
    // return to it, so any trip away and back leaves the window as it was.
    if (previous == kViewModeNormal)
        SaveWindowRect();
    if (mode == kViewModeFullScreen) {
        const CWindowRect screen = m_Backend.GetScreenRect();
        // Past every edge, so that no border of the desktop shows.
        request.rect = {screen.left - 1, screen.top - 2, screen.right + 3, screen.bottom + 3};
        request.topmost = true;
    } else if (mode == kViewModeCompact) {
        request.rect = m_SavedRect;
        request.centre = true;
    } else {
        request.rect = m_SavedRect;
    }
    m_Backend.SetViewMode(m_Window, request);
    UpdateUI();
}

void CMainFrame::ApplyPresentationSettings()
{
    if (!m_View)
        return;
    CPlayerContainer& container = m_View->GetContainer();
    container.ApplyRendererInfo();
    const bool sized = m_Settings.presentationWidth >= 0 && m_Settings.presentationHeight >= 0;
    container.ApplyPresentationSettings(
        m_Settings.scaleSet ? &m_Settings.scaleMode : nullptr, sized ? m_Settings.presentationWidth : -1,
        sized ? m_Settings.presentationHeight : -1, m_Settings.borderColorSet ? &m_Settings.borderColor : nullptr);
}
