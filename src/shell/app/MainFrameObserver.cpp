// The player's requests as the frame answers them: the script boxes go
// through the window backend and run on the calling thread (the player's
// control thread); window work for a finished load or an error is posted
// to the frame's own thread.
#include "foundation/errors/Log.h"
#include "shell/app/MainFrame.h"
#include "shell/frame/FrameTexts.h"
#include "shell/frame/NavigateRequest.h"
#include "shell/plugins/PluginManager.h"
#include "shell/view/PlayerContainer.h"

void CMainFrame::Alert(const CString& text)
{
    if (IPlayerObserver* plugins = PluginObserver())
        plugins->Alert(text);
    m_Backend.MessageBox(m_Window, text, CString(kAlertCaption), MB_OK | MB_ICONEXCLAMATION);
}

void CMainFrame::Output(const CString& text)
{
    if (IPlayerObserver* plugins = PluginObserver())
        plugins->Output(text);
    // What a debugger would show: the log.
    ZV_LOG(LOG_ALWAYS, u"%s", text.GetText());
}

void CMainFrame::Beep()
{
    if (IPlayerObserver* plugins = PluginObserver())
        plugins->Beep();
    m_Backend.Beep();
}

uint8_t CMainFrame::Confirm(const CString& text)
{
    return m_Backend.MessageBox(m_Window, text, CString(kConfirmCaption), MB_OKCANCEL | MB_ICONQUESTION) == kIdOk ? 1
                                                                                                                  : 0;
}

uint8_t CMainFrame::Navigate(const CNavigateRequest& request)
{
    if (IPlayerObserver* plugins = PluginObserver())
        plugins->Navigate(request);
    OpenNavigateRequest(request);
    return 1;
}

void CMainFrame::ExternalCommand(const CString& command, const CString& parameter)
{
    if (IPlayerObserver* plugins = PluginObserver())
        plugins->ExternalCommand(command, parameter);
}

void CMainFrame::Notify(int32_t code, int32_t value)
{
    if (IPlayerObserver* plugins = PluginObserver())
        plugins->Notify(code, value);
    if (code == kNotifyFrame)
        m_Meter->OnFrame();
}

void CMainFrame::ReportScriptError(const CScriptErrorReport& report)
{
    if (IPlayerObserver* plugins = PluginObserver())
        plugins->ReportScriptError(report);
    if (!m_ScriptErrorBoxEnabled.load())
        return;
    const CString text =
        CString::Formatted(kScriptErrorFormat, report.message.GetText(), report.line, report.fileName.GetText());
    // Cancel turns the boxes off for the rest of the frame's life.
    if (m_Backend.MessageBox(kNoWindow, text, CString(kScriptErrorCaption), MB_RETRYCANCEL | MB_ICONHAND) != kIdRetry)
        m_ScriptErrorBoxEnabled = false;
}

void CMainFrame::OnLoadStatus(int32_t kind, const CString& text, int32_t value)
{
    if (IPlayerObserver* plugins = PluginObserver())
        plugins->OnLoadStatus(kind, text, value);
    if (kind == 3) {
        m_Meter->OnLoaded();
        Post(WM_PRESENTATION_LOADED);
    }
}

void CMainFrame::OnError(uint32_t code, int32_t cause, const char16_t* text, const char16_t* file, int32_t line,
                         const char* detail)
{
    if (IPlayerObserver* plugins = PluginObserver())
        plugins->OnError(code, cause, text, file, line, detail);
    Post(WM_PLAYER_ERROR);
}
