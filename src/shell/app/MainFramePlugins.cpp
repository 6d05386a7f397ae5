// The frame's debug mode: the plug-in libraries it loads, the windows they
// dock, and what it tells them (its host record, the player, the player's
// notifications and the view's input).
#include <cstdio>

#include "foundation/settings/RegistrySettings.h"
#include "shell/app/MainFrame.h"
#include "shell/frame/FrameTexts.h"
#include "shell/plugins/PluginManager.h"
#include "shell/view/PlayerView.h"

namespace {

// Milliseconds until the timer that SetUpDebugMode starts comes due; UnloadPlugins kills that
// timer before it unloads the libraries.
constexpr int32_t kPluginStartDelayMs = 500;

CString DockStateKey()
{
    return CString(kPlayerSettingsKey) + CString(kPluginDockKey);
}

// A plug-in's window state is stored under its name as "side size shown".
CString DockStateName(const CString& pluginName, int32_t index)
{
    // The index stands in only for a plug-in without a name: the one at index 2 is stored as
    // "Plugin2", so its entry follows its place in the load order. Plug-ins of one name share an
    // entry.
    return pluginName.IsEmpty() ? CString::Formatted(u"Plugin%ld", index) : pluginName;
}

// False, with state untouched, when nothing is stored, fewer than three numbers parse, the side is
// out of range or the size is negative. The caller then keeps what the plug-in asked for.
bool ReadDockState(const CString& name, CDockState& state)
{
    CString text;
    if (!RegistryReadString(DockStateKey(), name, text))
        return false;
    int side = 0;
    int size = 0;
    int shown = 0;
    if (std::sscanf(text.ToUtf8().c_str(), "%d %d %d", &side, &size, &shown) != 3 || side < kDockLeft ||
        side > kDockRight || size < 0)
        return false;
    state = {side, size, shown != 0};
    return true;
}

}  // namespace

// The order matters: the host record is filled before the plug-ins load with it, m_DebugMode rises
// only once they are loaded, and SetMenus comes last because it reads both that flag and the items
// DockPluginWindows collects.
void CMainFrame::SetUpDebugMode()
{
    // Decided once per frame; a projector has no debug mode.
    if (m_DebugModeDecided || m_Window == kNoWindow || IsProjector())
        return;
    // Set before the registry is read, so a "no" stands for the frame's life too. A call made
    // before the window exists returns above and leaves the question open.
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
    // The record holds the address of the frame's own list, so m_Options must outlive the
    // plug-ins' use of it.
    m_PluginHost.arguments = &m_Options.arguments;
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
    // The bar gains "Debug" and the "Plugins" popup.
    SetMenus();
}

void CMainFrame::DockPluginWindows()
{
    for (int32_t index = 0; index < m_Plugins->GetCount(); ++index) {
        IPlugin* plugin = nullptr;
        PluginInfo info;
        // A plug-in that gives no information stays loaded but gets no window and no menu item.
        if (!m_Plugins->GetPlugin(index, &plugin) || plugin->GetInfo(&info) == 0)
            continue;
        // Ends the name inside the buffer even when the plug-in filled it to the last character.
        info.name[PluginInfo::kNameCapacity - 1] = 0;
        const CString title = CString::FromAnsi(info.name);
        for (int32_t window = 0; window < info.windowCount; ++window) {
            uintptr_t handle = 0;
            int32_t side = 0;
            int32_t size = 0;
            plugin->GetWindow(window, &handle, &side, &size);
            // Where the user left the first window, else where the plug-in asks.
            CDockState stored;
            // Only the first window is looked up, since SavePluginDockStates stores one entry per
            // plug-in, for that window.
            const bool restored = window == 0 && ReadDockState(DockStateName(title, index), stored);
            if (restored) {
                side = stored.side;
                size = stored.size;
            }
            // Something that is no window is skipped.
            if (!m_Backend.DockWindow(m_Window, handle, side, size, title))
                continue;
            // Docked first and hidden afterwards, so that the desktop knows the window and the
            // menu command can simply show it again.
            if (restored && !stored.shown)
                m_Backend.ShowDockedWindow(m_Window, handle, false);
            m_PluginMenuItems.push_back(
                CMenuItem{ID_PLUGIN_WINDOW_FIRST + static_cast<uint32_t>(index), title.ToU16String(), {}});
        }
    }
}

// Asks the plug-in afresh on each call, and UpdateUI comes through here on each idle round in
// debug mode, so a plug-in's GetInfo and GetWindow run often.
bool CMainFrame::GetFirstPluginWindow(int32_t index, uintptr_t& window, int32_t& side, int32_t& size, CString& name)
{
    IPlugin* plugin = nullptr;
    PluginInfo info;
    if (index < 0 || index >= m_Plugins->GetCount() || !m_Plugins->GetPlugin(index, &plugin) ||
        plugin->GetInfo(&info) == 0 || info.windowCount < 1)
        return false;
    info.name[PluginInfo::kNameCapacity - 1] = 0;
    name = CString::FromAnsi(info.name);
    // Cleared first, so a plug-in that leaves the handle alone counts as having no window.
    window = 0;
    plugin->GetWindow(0, &window, &side, &size);
    return window != 0;
}

void CMainFrame::OnPluginWindowCommand(uint32_t command)
{
    // Undoes the numbering of DockPluginWindows: ID_PLUGIN_WINDOW_FIRST + 2 is the plug-in at
    // index 2.
    const int32_t index = static_cast<int32_t>(command - ID_PLUGIN_WINDOW_FIRST);
    uintptr_t window = 0;
    int32_t side = 0;
    int32_t size = 0;
    CString name;
    if (!m_DebugMode || !GetFirstPluginWindow(index, window, side, size, name))
        return;
    CDockState state;
    if (m_Backend.GetDockedWindowState(m_Window, window, state)) {
        m_Backend.ShowDockedWindow(m_Window, window, !state.shown);
        return;
    }
    // Never docked: where it was last left, else where the plug-in asks,
    // at the bottom when it asked to start hidden.
    if (ReadDockState(DockStateName(name, index), state)) {
        // The stored shown flag is passed over here: the user has just asked for the window.
        side = state.side;
        size = state.size;
    } else if (side == kDockHidden) {
        side = kDockBottom;
    }
    m_Backend.DockWindow(m_Window, window, side, size, name);
}

void CMainFrame::AddPluginWindowStates(std::vector<CCommandState>& states)
{
    if (!m_DebugMode)
        return;
    for (int32_t index = 0; index < m_Plugins->GetCount(); ++index) {
        uintptr_t window = 0;
        int32_t side = 0;
        int32_t size = 0;
        CString name;
        if (!GetFirstPluginWindow(index, window, side, size, name))
            continue;
        CDockState state;
        // A window that was never docked has no state and shows as unchecked.
        const bool shown = m_Backend.GetDockedWindowState(m_Window, window, state) && state.shown;
        states.push_back({ID_PLUGIN_WINDOW_FIRST + static_cast<uint32_t>(index), true, shown});
    }
}

// Must run before UnloadPlugins, which clears m_DebugMode and so turns this into a no-op. A
// plug-in skipped here keeps its earlier entry.
void CMainFrame::SavePluginDockStates()
{
    if (!m_DebugMode)
        return;
    for (int32_t index = 0; index < m_Plugins->GetCount(); ++index) {
        uintptr_t window = 0;
        int32_t side = 0;
        int32_t size = 0;
        CString name;
        CDockState state;
        if (!GetFirstPluginWindow(index, window, side, size, name) ||
            !m_Backend.GetDockedWindowState(m_Window, window, state))
            continue;
        // The order ReadDockState parses: side 1, size 200 and hidden is written as "1 200 0".
        RegistryWriteString(DockStateKey(), DockStateName(name, index),
                            CString::Formatted(u"%ld %ld %ld", state.side, state.size, state.shown ? 1 : 0));
    }
}

void CMainFrame::UnloadPlugins()
{
    // Reads and clears the flag in one step: a second call does nothing, and PluginObserver
    // answers null before the libraries go.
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
    // OpenPresentationFile cleared this pointer when the open began; here the plug-ins get the
    // player that exists now.
    m_PluginHost.player = m_View ? m_View->GetContainer().GetPlayer() : nullptr;
    m_PluginHost.presentationName = m_CurrentName;
    m_Plugins->SetHost(&m_PluginHost);
}

// Null outside debug mode, so callers test the result before each use. m_Plugins keeps ownership.
IPlayerObserver* CMainFrame::PluginObserver() const
{
    return m_DebugMode.load() ? m_Plugins.get() : nullptr;
}

int32_t CMainFrame::OpenPresentation(const CString& name, int32_t noAutoPlay)
{
    // A noAutoPlay of 0 becomes flag 1, which OpenPresentationFile takes as a synchronous open;
    // any other value becomes 0.
    const bool opened = OpenPresentationFile(name, noAutoPlay == 0 ? 1 : 0);
    // Told at once, without waiting for the posted loaded message to come round the loop.
    if (opened)
        TellPluginsOfPlayer();
    return opened ? 1 : 0;
}

bool CMainFrame::SetBaseURL(const CString& url)
{
    // Reaches the container only; m_Base, against which OpenPresentationFile resolves names, stays
    // as it is.
    if (m_View)
        m_View->GetContainer().SetBaseURL(url);
    return true;
}

int32_t CMainFrame::ClosePresentation()
{
    if (m_View)
        m_View->GetContainer().Close();
    if (m_DebugMode) {
        // The plug-ins get the record again without a player, so that they do not go on using the
        // closed one.
        m_PluginHost.player = nullptr;
        m_Plugins->SetHost(&m_PluginHost);
    }
    return 1;
}
