// The frame's debug mode: the plug-in libraries it loads, the windows they
// dock, and what it tells them (its host record, the player, the player's
// notifications and the view's input).
#include "foundation/settings/RegistrySettings.h"
#include "shell/app/MainFrame.h"
#include "shell/frame/FrameTexts.h"
#include "shell/plugins/PluginManager.h"
#include "shell/view/PlayerView.h"

namespace {

constexpr int32_t kPluginStartDelayMs = 500;

}  // namespace

void CMainFrame::SetUpDebugMode()
{
    // Decided once per frame; a projector has no debug mode.
    if (m_DebugModeDecided || m_Window == kNoWindow || IsProjector())
        return;
    m_DebugModeDecided = true;
    uint32_t debug = 0;
    const bool on = !m_Settings.pluginsDisabled &&
                    RegistryReadDWORD(CString(kScriptPreferencesKey), CString(u"DebugMode"), debug) && debug > 0;
    if (!on)
        return;
    m_PluginHost.host = this;
    m_PluginHost.dockingClient = m_Window;
    m_PluginHost.viewWindow = m_View ? m_View->GetWindow() : 0;
    m_PluginHost.player = m_View ? m_View->GetContainer().GetPlayer() : nullptr;
    m_PluginHost.commandLine = m_Options.commandLine.c_str();
    m_PluginHost.presentationName = m_CurrentName;
    m_Plugins->LoadPlugins(&m_PluginHost);
    m_DebugMode = true;
    // Plug-ins see the view's input before the player does.
    if (m_View)
        m_View->SetMessageFilter(m_Plugins.get());
    if (!m_Settings.pluginWindowsDisabled)
        DockPluginWindows();
    if (CMessageLoop* loop = m_Loop.load())
        loop->SetTimer(this, kPluginStartTimer, kPluginStartDelayMs);
}

void CMainFrame::DockPluginWindows()
{
    for (int32_t index = 0; index < m_Plugins->GetCount(); ++index) {
        IPlugin* plugin = nullptr;
        PluginInfo info;
        if (!m_Plugins->GetPlugin(index, &plugin) || plugin->GetInfo(&info) == 0)
            continue;
        info.name[PluginInfo::kNameCapacity - 1] = 0;
        const CString title = CString::FromAnsi(info.name);
        for (int32_t window = 0; window < info.windowCount; ++window) {
            uintptr_t handle = 0;
            int32_t side = 0;
            int32_t size = 0;
            plugin->GetWindow(window, &handle, &side, &size);
            // Something that is no window is skipped.
            m_Backend.DockWindow(m_Window, handle, side, size, title);
        }
    }
}

void CMainFrame::UnloadPlugins()
{
    if (!m_DebugMode.exchange(false))
        return;
    if (CMessageLoop* loop = m_Loop.load())
        loop->KillTimer(this, kPluginStartTimer);
    m_Plugins->UnloadAll();
}

void CMainFrame::TellPluginsOfPlayer()
{
    if (!m_DebugMode)
        return;
    m_PluginHost.player = m_View ? m_View->GetContainer().GetPlayer() : nullptr;
    m_PluginHost.presentationName = m_CurrentName;
    m_Plugins->SetHost(&m_PluginHost);
}

IPlayerObserver* CMainFrame::PluginObserver() const
{
    return m_DebugMode.load() ? m_Plugins.get() : nullptr;
}

int32_t CMainFrame::OpenPresentation(const CString& name, int32_t noAutoPlay)
{
    const bool opened = OpenPresentationFile(name, noAutoPlay == 0 ? 1 : 0);
    if (opened)
        TellPluginsOfPlayer();
    return opened ? 1 : 0;
}

bool CMainFrame::SetBaseURL(const CString& url)
{
    if (m_View)
        m_View->GetContainer().SetBaseURL(url);
    return true;
}

int32_t CMainFrame::ClosePresentation()
{
    if (m_View)
        m_View->GetContainer().Close();
    if (m_DebugMode) {
        m_PluginHost.player = nullptr;
        m_Plugins->SetHost(&m_PluginHost);
    }
    return 1;
}
