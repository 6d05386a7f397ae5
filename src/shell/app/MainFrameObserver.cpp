// The player's requests as the frame answers them: the script boxes go
// through the window backend and run on the calling thread (the player's
// control thread); window work for a finished load or an error is posted
// to the frame's own thread.
#include <algorithm>

#include "foundation/settings/RegistrySettings.h"
#include "foundation/text/VisibleText.h"
#include "shell/app/MainFrame.h"
#include "shell/frame/FrameTexts.h"
#include "shell/frame/NavigateRequest.h"
#include "shell/plugins/PluginManager.h"
#include "shell/view/PlayerContainer.h"
#include "shell/view/PlayerView.h"

bool CMainFrame::CallerEnds() const
{
    // The frame closes, or the calling player's thread belongs to a player
    // that ends (another presentation replaced it).
    const std::shared_ptr<CCancellation> caller = CCancellation::Current();
    return m_Closing->IsCancelled() || (caller && caller->IsCancelled());
}

void CMainFrame::Alert(const CString& text)
{
    if (IPlayerObserver* plugins = PluginObserver())
        plugins->Alert(text);
    if (m_AlertsSuppressed.load() || CallerEnds())
        return;
    // The dialog has no owner: it stays in front of the frame on its own.
    m_Backend.Beep();
    if (m_Backend.ShowAlertDialog(CString(kAlertCaption), text) != 0)
        m_AlertsSuppressed = true;
}

void CMainFrame::Prompt(const CString& text, const CString& defaultText, int32_t capacity, char16_t* buffer)
{
    if (buffer == nullptr || capacity <= 0)
        return;
    // A closing frame shows no box; the answer is empty, as a cancelled one.
    CString answer = CallerEnds() ? CString() : m_Backend.ShowPromptDialog(m_Window, text, defaultText);
    // The field holds no more; the caller gets it whole and terminated.
    const int32_t length = std::min({answer.GetLength(), kPromptTextLimit, capacity - 1});
    std::copy_n(answer.GetText(), length, buffer);
    buffer[length] = u'\0';
}

void CMainFrame::Output(const CString& text)
{
    if (IPlayerObserver* plugins = PluginObserver())
        plugins->Output(text);
    // What a debugger would show: the log, as the script's text.
    m_OutputLog.Write(text);
}

void CMainFrame::Beep()
{
    if (IPlayerObserver* plugins = PluginObserver())
        plugins->Beep();
    m_Backend.Beep();
}

// The player's control thread: the view destroys the player before it goes.
void CMainFrame::SetCursor(int32_t cursor)
{
    if (CPlayerView* view = m_PlayerView.load())
        view->SetCursorIndex(cursor);
}

void CMainFrame::GetMousePosition(int32_t& x, int32_t& y)
{
    if (CPlayerView* view = m_PlayerView.load())
        view->GetCursorPosition(x, y);
}

bool CMainFrame::IsKeyDown(int32_t keyCode)
{
    CPlayerView* view = m_PlayerView.load();
    return view && view->GetKeyTable().IsKeyCodeDown(keyCode);
}

uint8_t CMainFrame::Confirm(const CString& text)
{
    if (CallerEnds())
        return 0;
    return m_Backend.MessageBox(m_Window, text, CString(kConfirmCaption), MB_OKCANCEL | MB_ICONQUESTION) == kIdOk ? 1
                                                                                                                  : 0;
}

bool CMainFrame::AskPermission(const CPermissionRequest& request)
{
    if (CallerEnds())
        return false;
    const bool launch = request.what == EPermission::kStartProgram;
    CPermissionQuestion question;
    question.caption = CString(kPermissionCaption);
    question.explanation = CString(launch ? kLaunchExplanation : kCaptureExplanation);
    question.sourceLabel = CString(kPermissionSourceLabel);
    // Whole and visible: no blank, control or reordering mark can make them
    // look empty or hide their start.
    question.source = MakeTextVisible(request.source);
    question.detailLabel = CString(launch ? kLaunchDetailLabel : kCaptureDetailLabel);
    question.detail = MakeTextVisible(request.detail);
    question.allowButton = CString(launch ? kLaunchAllowButton : kCaptureAllowButton);
    return m_Backend.AskPermission(m_Window, question);
}

bool CMainFrame::GetHostObject(INativeObject** object)
{
    if (!object)
        return false;
    // The plug-ins see the object the scripts get; none of them replaces it.
    *object = &m_HostObject;
    if (IPlayerObserver* plugins = PluginObserver())
        plugins->GetHostObject(object);
    *object = &m_HostObject;
    return true;
}

uint8_t CMainFrame::Navigate(const CNavigateRequest& request)
{
    // A presentation reaches the desktop no faster than a person would.
    return OpenAddress(request, m_Launches);
}

uint8_t CMainFrame::OpenAddress(const CNavigateRequest& request, const std::shared_ptr<CLaunchGate>& gate)
{
    if (IPlayerObserver* plugins = PluginObserver())
        plugins->Navigate(request);
    return OpenNavigateRequest(request, gate) ? 1 : 0;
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
    else if (code == kNotifyPresentationActivated)
        m_AlertsSuppressed = false;
    else if (code == kNotifyModal)
        ShowDeprecationWarning();
}

void CMainFrame::ShowDeprecationWarning()
{
    if (CallerEnds())
        return;
    const CString key(kScriptPreferencesKey);
    uint32_t silenced = 0;
    if (RegistryReadDWORD(key, CString(kDeprecatedPreference), silenced) && silenced > 0)
        return;
    if (m_Backend.ShowDontShowAgainDialog(m_Window, CString(kDeprecatedCaption), CString(kDeprecatedText)))
        RegistryWriteDWORD(key, CString(kDeprecatedPreference), 1);
}

void CMainFrame::ReportScriptError(const CScriptErrorReport& report)
{
    if (IPlayerObserver* plugins = PluginObserver())
        plugins->ReportScriptError(report);
    if (!m_ScriptErrorBoxEnabled.load() || CallerEnds())
        return;
    const CString text =
        CString::Formatted(kScriptErrorFormat, report.message.GetText(), report.line, report.fileName.GetText());
    // Cancel turns the boxes off for the rest of the frame's life.
    // A box its player's end cancelled is no answer of the user's.
    if (m_Backend.MessageBox(kNoWindow, text, CString(kScriptErrorCaption), MB_RETRYCANCEL | MB_ICONHAND) != kIdRetry &&
        !CallerEnds())
        m_ScriptErrorBoxEnabled = false;
}

void CMainFrame::OnLoadStatus(int32_t kind, const CString& text, int32_t value)
{
    if (IPlayerObserver* plugins = PluginObserver())
        plugins->OnLoadStatus(kind, text, value);
    if (kind == 3) {
        m_Meter->OnLoaded();
        Post(WM_PRESENTATION_LOADED);
    } else if (kind == CPlayerContainer::kLoadFailed) {
        // A load that ended after its open returned (a dropped file, an
        // address): the error screen shows now.
        Post(WM_PRESENTATION_FAILED);
    }
}

void CMainFrame::SetStatus(int32_t)
{
    // Any message wakes the loop, whose idle round updates the items.
    Post(WM_PLAYER_STATE);
}

void CMainFrame::OnError(uint32_t code, int32_t cause, const char16_t* text, const char16_t* file, int32_t line,
                         const char* detail)
{
    if (IPlayerObserver* plugins = PluginObserver())
        plugins->OnError(code, cause, text, file, line, detail);
    Post(WM_PLAYER_ERROR);
}
