// The player's requests as the frame answers them: the script boxes go
// through the window backend and run on the calling thread (the player's
// control thread); window work for a finished load or an error is posted
// to the frame's own thread.
#include "foundation/errors/Log.h"
#include "shell/app/MainFrame.h"
#include "shell/frame/FrameTexts.h"
#include "shell/frame/NavigateRequest.h"
#include "shell/view/PlayerContainer.h"

void CMainFrame::Alert(const CString& text)
{
    m_Backend.MessageBox(m_Window, text, CString(kAlertCaption), MB_OK | MB_ICONEXCLAMATION);
}

void CMainFrame::Output(const CString& text)
{
    // What a debugger would show: the log.
    ZV_LOG(LOG_ALWAYS, u"%s", text.GetText());
}

void CMainFrame::Beep()
{
    m_Backend.Beep();
}

uint8_t CMainFrame::Confirm(const CString& text)
{
    return m_Backend.MessageBox(m_Window, text, CString(kConfirmCaption), MB_OKCANCEL | MB_ICONQUESTION) == kIdOk ? 1
                                                                                                                  : 0;
}

uint8_t CMainFrame::Navigate(const CNavigateRequest& request)
{
    OpenNavigateRequest(request);
    return 1;
}

void CMainFrame::ReportScriptError(const CScriptErrorReport& report)
{
    if (!m_ScriptErrorBoxEnabled.load())
        return;
    const CString text =
        CString::Formatted(kScriptErrorFormat, report.message.GetText(), report.line, report.fileName.GetText());
    // Cancel turns the boxes off for the rest of the frame's life.
    if (m_Backend.MessageBox(kNoWindow, text, CString(kScriptErrorCaption), MB_RETRYCANCEL | MB_ICONHAND) != kIdRetry)
        m_ScriptErrorBoxEnabled = false;
}

void CMainFrame::OnLoadStatus(int32_t kind, const CString&, int32_t)
{
    if (kind == 3)
        Post(WM_PRESENTATION_LOADED);
}

void CMainFrame::OnError(uint32_t, int32_t, const char16_t*, const char16_t*, int32_t, const char*)
{
    Post(WM_PLAYER_ERROR);
}
