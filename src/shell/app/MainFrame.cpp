#include "shell/app/MainFrame.h"

#include "foundation/net/SourceName.h"
#include "foundation/settings/RegistrySettings.h"
#include "playback/player/RenderContext.h"
#include "shell/association/FileAssociation.h"
#include "shell/config/StartupConfig.h"
#include "shell/frame/FrameTexts.h"
#include "shell/frame/WindowPlacement.h"
#include "shell/options/ColorParser.h"
#include "shell/plugins/PluginManager.h"
#include "shell/projector/AppendedPresentation.h"
#include "shell/view/PlayerServicesMaker.h"
#include "shell/view/PlayerView.h"

namespace {

// An option as atoi reads it: leading blanks, a sign, then digits; 0 without
// any. Values past 32 bits stick at the limit.
int32_t IntegerOf(const CString& text)
{
    const std::u16string digits = text.ToU16String();
    size_t at = 0;
    while (at < digits.size() && (digits[at] == u' ' || digits[at] == u'\t'))
        ++at;
    bool negative = false;
    if (at < digits.size() && (digits[at] == u'-' || digits[at] == u'+'))
        negative = digits[at++] == u'-';
    int64_t value = 0;
    for (; at < digits.size() && digits[at] >= u'0' && digits[at] <= u'9'; ++at)
        value = std::min<int64_t>(value * 10 + (digits[at] - u'0'), INT32_MAX);
    return static_cast<int32_t>(negative ? -value : value);
}

bool IsWord(const CString& text, const char* word)
{
    return IsOneOfWords(text.ToU16String(), {word});
}

}  // namespace

CMainFrame::CMainFrame(IWindowBackend& backend)
    : m_Backend(backend),
      m_Recent(CString(kPlayerSettingsKey)),
      m_Meter(std::make_unique<CFrameMeter>(backend, static_cast<IFrameMeterHost&>(*this))),
      m_Plugins(std::make_unique<CPluginManager>())
{
    uint32_t debugger = 0;
    m_ScriptErrorBoxEnabled =
        RegistryReadDWORD(CString(kScriptPreferencesKey), CString(u"EnableScriptDebugger"), debugger) && debugger != 0;
}

CMainFrame::~CMainFrame()
{
    DestroyWindow();
}

bool CMainFrame::Create(CMessageLoop& loop, const CWindowRect& initial, const CString& base)
{
    m_Loop.store(&loop);
    m_Base = base;
    // Other programs' requests wait on the loop like any message.
    m_Requests.Start([this] { return Post(WM_LOAD_REQUESTS); });
    m_Effective = BuildEffectiveOptions(m_Options, base);
    ApplyOptions();
    m_Window = m_Backend.CreateFrameWindow(this, initial);
    if (m_Window == kNoWindow) {
        m_Requests.Stop();
        return false;
    }
    SetTitle(CString());
    m_SavedRect = initial;
    if (m_Settings.viewMode != kViewModeNormal)
        SetViewMode(m_Settings.viewMode, false);
    loop.AddIdleHandler(this);
    if (!IsProjector()) {
        m_Recent.SetMaximum(CRecentDocumentList::kDefaultMaximum);
        m_Recent.Read();
    }
    SetMenus();
    // The close the thread manager sends ends what the frame started at once.
    loop.SetMainWindow(this, [closing = m_Closing] { closing->Cancel(); });
    return true;
}

void CMainFrame::ApplyOptions()
{
    const COptionMap& map = m_Effective;
    auto given = [&](OptionKey key) { return !map.Get(key).IsEmpty(); };
    CFrameSettings& s = m_Settings;
    if (given(OPTION_FILE))
        m_CurrentName = CanonicalSourceName(map.Get(OPTION_FILE), m_Base);
    if (given(OPTION_COOP))
        s.pauseWhenInactive = IntegerOf(map.Get(OPTION_COOP));
    const std::pair<OptionKey, int32_t*> sizes[] = {{OPTION_WIDTH, &s.windowWidth},
                                                    {OPTION_HEIGHT, &s.windowHeight},
                                                    {OPTION_PWIDTH, &s.presentationWidth},
                                                    {OPTION_PHEIGHT, &s.presentationHeight}};
    for (const auto& [key, field] : sizes)
        if (given(key))
            *field = IntegerOf(map.Get(key));
    const CString scale = map.Get(OPTION_SCALE);
    for (const auto& [word, mode] : {std::pair{"Free", 0}, {"Exact", 16}, {"Aspect", 32}})
        if (IsWord(scale, word)) {
            s.scaleMode = mode;
            s.scaleSet = true;
        }
    const CString view = map.Get(OPTION_VIEW);
    for (const auto& [word, mode] : {std::pair{"Normal", 0}, {"Full", 2}, {"Compact", 1}})
        if (IsWord(view, word))
            s.viewMode = mode;
    if (given(OPTION_BORDERCOLOR)) {
        // 0xRRGGBB to red in the low byte.
        const uint32_t rgb = ColorValue(map.Get(OPTION_BORDERCOLOR));
        s.borderColor = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
        s.borderColorSet = true;
    }
    const std::pair<OptionKey, bool*> switches[] = {{OPTION_QUIET, &s.quiet},
                                                    {OPTION_DISABLE_EXIT, &s.exitDisabled},
                                                    {OPTION_DISABLE_SWITCH, &s.switchingDisabled},
                                                    {OPTION_DISABLE_PLUGINS, &s.pluginsDisabled},
                                                    {OPTION_DISABLE_PWNDS, &s.pluginWindowsDisabled}};
    for (const auto& [key, field] : switches)
        if (given(key))
            *field = IntegerOf(map.Get(key)) != 0;
    if (given(OPTION_DISABLE_SPLASH))
        s.splashWanted = IntegerOf(map.Get(OPTION_DISABLE_SPLASH)) == 0;
    const CString renderer = map.Get(OPTION_RENDERER);
    const int32_t kinds[] = {CRendererInfo::kOpenGL, CRendererInfo::kDirect3D7, CRendererInfo::kSoftware};
    for (const auto& [word, kept] : {std::pair{"GL", kinds[0]}, {"DX7", kinds[1]}, {"SW", kinds[2]}})
        if (IsWord(renderer, word))
            for (int32_t kind : kinds)
                if (kind != kept)
                    s.renderersOff.push_back(kind);
    const std::pair<OptionKey, int32_t> off[] = {
        {OPTION_GL_OFF, kinds[0]}, {OPTION_DX7_OFF, kinds[1]}, {OPTION_SW_OFF, kinds[2]}};
    for (const auto& [key, kind] : off)
        if (given(key))
            s.renderersOff.push_back(kind);
    // A projector shows its own program and asks the user nothing.
    if (IsProjector())
        s.quiet = true;
    m_Meter->Arm(map, m_Options.speedometer);
}

void CMainFrame::ApplyContainerOptions(CPlayerContainer& container)
{
    // The built-in presentation is the splash.
    container.SetLoadBuiltIn(m_Settings.splashWanted);
    container.SetPauseWhenInactive(m_Settings.pauseWhenInactive);
    for (int32_t kind : m_Settings.renderersOff)
        container.DisableRenderer(kind);
}

void CMainFrame::CreateView(const CString& base)
{
    const PlayerServicesMaker& maker = GetPlayerServicesMaker();
    CMessageLoop* loop = m_Loop.load();
    if (!maker || !loop || m_Window == kNoWindow) {
        SetUpDebugMode();
        return;
    }
    m_View = std::make_unique<CPlayerView>(m_Backend, maker());
    // The player starts while the desktop makes the view's GL window: both
    // take long and the player needs the window only to draw.
    m_View->BeginCreate(*loop, m_Window, this);
    m_PlayerView = m_View.get();
    CPlayerContainer& container = m_View->GetContainer();
    container.SetObserver(this);
    m_MeteredContainer = &container;
    container.SetBaseURL(base);
    ApplyContainerOptions(container);
    // A projector opens its own way. The file given loads while the window
    // is made when it would load before playing anyway.
    if (!IsProjector()) {
        if (!m_CurrentName.IsEmpty()) {
            m_AheadName = m_CurrentName;
            m_AheadPolicy = COriginPolicy::ForSource(m_CurrentName, this);
            UseOriginPolicy(m_AheadPolicy);
        }
        m_View->StartPlayer(m_CurrentName, 1);
    }
    if (!m_View->FinishCreate()) {
        m_PlayerView = nullptr;
        m_MeteredContainer = nullptr;
        m_View.reset();
        return;
    }
    SetUpDebugMode();
    if (IsProjector()) {
        OpenProjectorPresentation(1);
        return;
    }
    if (!m_Settings.quiet)
        OfferFileAssociation(m_Backend, GetRunningExecutablePath());
    if (!m_CurrentName.IsEmpty()) {
        OpenPresentationFile(m_CurrentName, 1);
        return;
    }
    m_View->Open(CString());
}

void CMainFrame::DestroyWindow()
{
    // No request waits for a frame that is going.
    m_Requests.Stop();
    // The player's GL context goes before the window it draws into.
    m_PlayerView = nullptr;
    m_View.reset();
    m_MeteredContainer = nullptr;
    if (m_Window == kNoWindow)
        return;
    m_Backend.DestroyFrameWindow(m_Window);
    m_Window = kNoWindow;
    if (CMessageLoop* loop = m_Loop.load()) {
        loop->RemoveIdleHandler(this);
        loop->SetMainWindow(nullptr);
    }
}

bool CMainFrame::GetRequestedSize(int32_t& width, int32_t& height) const
{
    if (m_Settings.windowWidth < 0 || m_Settings.windowHeight < 0)
        return false;
    width = m_Settings.windowWidth;
    height = m_Settings.windowHeight;
    return true;
}

bool CMainFrame::Post(uint32_t message, uintptr_t wParam)
{
    CMessageLoop* loop = m_Loop.load();
    return loop != nullptr && loop->PostMessage(this, message, wParam);
}

intptr_t CMainFrame::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    // The view's messages come through the frame, which outlives the loop's queue.
    if (CPlayerView::IsViewMessage(message))
        return m_View ? m_View->HandleMessage(message, wParam, lParam) : 0;
    switch (message) {
        case WM_CLOSE:
            OnClose(wParam);
            return 0;
        case WM_ACTIVATEAPP:
            OnActivateApp(wParam != 0);
            return 0;
        case WM_COMMAND:
            RunCommand(static_cast<uint32_t>(wParam & 0xFFFF));
            return 0;
        case WM_CONTEXTMENU:
            // The keyboard's menu key comes as -1, which the backend places.
            if (m_Window != kNoWindow) {
                if (lParam == -1)
                    m_Backend.ShowPopupMenu(m_Window, -1, -1);
                else
                    m_Backend.ShowPopupMenu(m_Window, static_cast<int16_t>(lParam & 0xFFFF),
                                            static_cast<int16_t>((lParam >> 16) & 0xFFFF));
            }
            return 0;
        case WM_TIMER:
            if (wParam == kFrameRateTimer) {
                m_Meter->OnTimer();
            } else if (wParam == kPluginStartTimer) {
                if (CMessageLoop* loop = m_Loop.load())
                    loop->KillTimer(this, kPluginStartTimer);
                if (IPlayerObserver* plugins = PluginObserver())
                    plugins->Notify(kNotifyCreated, 0);
            }
            return 0;
        case WM_SIZE:
            m_Meter->OnSize(static_cast<int32_t>(lParam & 0xFFFF));
            return 0;
        case WM_DROPFILES:
            OnDropFiles();
            return 0;
        case WM_PRESENTATION_LOADED:
            OnPresentationLoaded();
            return 0;
        case WM_PRESENTATION_FAILED:
            OnPresentationFailed();
            return 0;
        case WM_PLAYER_ERROR:
            // A failed presentation leaves the recent list; one the close
            // broke off has not failed.
            if (!m_CurrentName.IsEmpty() && !m_Closing->IsCancelled())
                RemoveFromRecentList(m_CurrentName);
            return 0;
        case WM_SIZE_LOCK:
            m_SizeLocked = wParam != 0;
            if (m_Window != kNoWindow)
                m_Backend.SetWindowSizeLocked(m_Window, m_SizeLocked);
            return 0;
        case WM_LOAD_REQUESTS:
            m_Requests.TakeRequests([this](const CLoadRequest& request) { return OnLoadRequest(request); });
            return 0;
        default:
            return 0;
    }
}

void CMainFrame::OnClose(uintptr_t wParam)
{
    if (m_Window == kNoWindow)
        return;
    // Only a close from inside the program (wParam set) passes "-d exit".
    if (m_Settings.exitDisabled && wParam == 0) {
        m_Backend.Beep();
        return;
    }
    BeginClose();
    SavePlacement();
    SavePluginDockStates();
    if (m_View)
        m_View->GetContainer().Close();
    // Only once the player has stopped: its thread calls the plug-ins too.
    UnloadPlugins();
    m_Meter->RestoreCapsLock();
    DestroyWindow();
    // The frame's end is its thread's end.
    if (CMessageLoop* loop = m_Loop.load())
        loop->PostQuitMessage(0);
}

void CMainFrame::SavePlacement()
{
    // Compact and full-screen views keep the placement of the last normal one.
    if (m_ViewMode != kViewModeNormal)
        return;
    // The desktop's rectangle replaces the default's, so no work area is asked for.
    CWindowPlacement placement{CWindowRect{}};
    if (placement.Get(m_Backend, m_Window))
        placement.Save(CString(kPlayerSettingsKey), CString(kMainFramePrefix));
}

void CMainFrame::OnCloseRequested()
{
    // The frame's own thread may be held by a transfer it waits for (an open
    // from a slow server) or by the player's: ended here, on the window's
    // thread, they let it take the close at once.
    if (!m_Settings.exitDisabled)
        BeginClose();
    Post(WM_CLOSE);
}

void CMainFrame::OnActivationChanged(bool active)
{
    Post(WM_ACTIVATEAPP, active ? 1 : 0);
}

void CMainFrame::OnActivateApp(bool active)
{
    if (!m_View)
        return;
    m_View->GetContainer().SetRunning(active);
    // A held button is released, and every key counts as up: their
    // releases go to whichever program has the input now.
    if (!active)
        Post(WM_VIEW_CANCEL_CAPTURE);
}

void CMainFrame::OnFilesDropped(const std::vector<CString>& paths)
{
    {
        std::lock_guard hold(m_DropLock);
        m_Drops.push_back(paths);
    }
    Post(WM_DROPFILES);
}
