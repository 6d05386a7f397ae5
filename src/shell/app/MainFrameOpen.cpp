// The frame's ways of opening a presentation, its title and its recent list.
#include <utility>

#include "foundation/files/FilePath.h"
#include "foundation/net/SourceName.h"
#include "shell/app/MainFrame.h"
#include "shell/frame/FrameTexts.h"
#include "shell/plugins/PluginManager.h"
#include "shell/view/PlayerView.h"

namespace {

bool EndsWithZm(const CString& path)
{
    const int32_t length = path.GetLength();
    return length >= 3 && path.Mid(length - 3).EqualsText(u".zm", 3, false);
}

}  // namespace

bool CMainFrame::OpenPresentationFile(const CString& given, int32_t flags)
{
    const CString name = CanonicalSourceName(given, m_Base.IsEmpty() ? GetFrameBase() : m_Base);
    m_CurrentName = name;
    m_OutputLog.Restart();
    std::shared_ptr<COriginPolicy> ahead = std::exchange(m_AheadPolicy, nullptr);
    UseOriginPolicy(ahead && name == m_AheadName ? std::move(ahead) : COriginPolicy::ForSource(name, this));
    m_Loaded = false;
    m_Meter->OnOpening(name);
    if (m_DebugMode) {
        // The player goes with the open.
        m_PluginHost.player = nullptr;
        m_Plugins->SetHost(&m_PluginHost);
    }
    const bool opened = m_View && m_View->Open(name, flags);
    if (opened)
        m_Meter->OnOpened();
    ApplyPresentationSettings();
    if (!opened) {
        RemoveFromRecentList(name);
        SetTitle(CString());
    } else if ((flags & 1) != 0) {
        // A synchronous open has loaded when it returns; only the others announce it.
        Post(WM_PRESENTATION_LOADED);
    }
    return opened;
}

bool CMainFrame::OpenProjectorPresentation(int32_t flags)
{
    if (!m_Projector || !m_View)
        return false;
    m_Loaded = false;
    m_OutputLog.Restart();
    UseOriginPolicy(COriginPolicy::ForProgram(GetProgramPath()));
    const bool opened = m_Projector->Open(m_View->GetContainer(), GetProgramPath(), flags);
    m_View->ShowErrorScreen();
    if (opened)
        ApplyPresentationSettings();
    if (opened && (flags & 1) != 0)
        Post(WM_PRESENTATION_LOADED);
    return opened;
}

void CMainFrame::UseOriginPolicy(std::shared_ptr<COriginPolicy> policy)
{
    m_HostObject.SetOriginPolicy(policy);
    if (m_View)
        m_View->GetContainer().SetOriginPolicy(std::move(policy));
}

void CMainFrame::OnPresentationLoaded()
{
    m_Loaded = true;
    m_Meter->OnLoaded();
    TellPluginsOfPlayer();
    // A new presentation shows its alerts again.
    m_AlertsSuppressed = false;
    // One that loaded but cannot be shown (no renderer it may use runs here)
    // has failed like one that did not load: loaded ahead of the window, its
    // failure was told before this.
    const bool failed = m_View && m_View->GetContainer().HasFailedOpen();
    if (m_Projector) {
        m_Projector->ReleaseConnection();
    } else if (!m_CurrentName.IsEmpty() && !failed) {
        m_Recent.Add(m_CurrentName);
        WriteRecentList();
    }
    if (failed) {
        SetTitle(CString());
        return;
    }
    // Where its load's redirects ended, when they did.
    const std::shared_ptr<COriginPolicy> policy = m_HostObject.GetOriginPolicy();
    SetTitle(policy ? policy->GetSource() : m_CurrentName);
}

void CMainFrame::OnPresentationFailed()
{
    SetTitle(CString());
    // Unless another open has come since.
    if (m_View && m_View->GetContainer().HasFailedOpen() && !m_CurrentName.IsEmpty())
        RemoveFromRecentList(m_CurrentName);
}

void CMainFrame::SetTitle(const CString& name)
{
    if (m_Window == kNoWindow)
        return;
    CString title(kPlayerTitle);
    if (m_Projector) {
        title = m_Projector->GetInfo().name;
    } else if (!name.IsEmpty()) {
        CString shown = name;
        for (char separator : {'\\', '/'}) {
            const int32_t at = shown.ReverseFindChar(separator);
            if (at >= 0)
                shown = shown.Mid(at + 1);
        }
        title = shown + CString(u" - ") + title;
    }
    m_Backend.SetWindowTitle(m_Window, title);
}

void CMainFrame::RemoveFromRecentList(const CString& name)
{
    if (m_Projector)
        return;
    m_Recent.Remove(name);
    WriteRecentList();
}

void CMainFrame::WriteRecentList()
{
    // A store that cannot be written leaves the list as it is in memory.
    m_Recent.Write();
    SetMenus();
}

void CMainFrame::OnFileOpen()
{
    if (m_Projector || m_Window == kNoWindow)
        return;
    const CString path = m_Backend.AskOpenFileName(m_Window, CString(kOpenFilter));
    if (!path.IsEmpty())
        OpenPresentationFile(path, 0);
}

void CMainFrame::OnRecentFile(uint32_t command)
{
    if (m_Projector)
        return;
    const auto index = static_cast<size_t>(command - ID_FILE_MRU_FIRST);
    const std::vector<CString>& entries = m_Recent.GetEntries();
    if (index >= entries.size()) {
        m_Backend.Beep();
        return;
    }
    // A copy: the open rewrites the list.
    const CString entry = entries[index];
    OpenPresentationFile(entry, 0);
}

void CMainFrame::OnDropFiles()
{
    std::vector<CString> paths;
    {
        std::lock_guard hold(m_DropLock);
        if (m_Drops.empty())
            return;
        paths = std::move(m_Drops.front());
        m_Drops.pop_front();
    }
    // Exactly one local file whose name ends in ".zm", in any case.
    if (m_Projector || paths.size() != 1 || !EndsWithZm(paths[0]))
        return;
    if (OpenPresentationFile(paths[0], 0) && m_Window != kNoWindow)
        m_Backend.SetForegroundWindow(m_Window);
}

int32_t CMainFrame::OnLoadRequest(const CLoadRequest& request)
{
    if (request.kind == CLoadRequest::kSizeLock) {
        HandleMessage(WM_SIZE_LOCK, request.value != 0 ? 1 : 0, 0);
        return 1;
    }
    return OpenPresentationFile(request.name, request.value) ? 1 : 0;
}
