/*
 * Forwards requests from the script side to the player's host, one free function per request.
 * Integer answers come back as bool, a prompt's character buffer as a CString and a script error
 * as one filled report. No state is kept between calls.
 */
#include "script/dom/PlayerHostCalls.h"

#include "playback/presentation/PlayerScriptInterfaces.h"

namespace playerhost {

void Output(IPlayerScriptHost* host, const CString& text)
{
    if (host)
        host->Output(text);
}

void Alert(IPlayerScriptHost* host, const CString& text)
{
    if (host)
        host->Alert(text);
}

void Beep(IPlayerScriptHost* host)
{
    if (host)
        host->Beep();
}

bool Confirm(IPlayerScriptHost* host, const CString& text)
{
    // Without a host the answer is false, the same as a host's zero; any nonzero answer counts as
    // yes.
    return host && host->Confirm(text) != 0;
}

CString Prompt(IPlayerScriptHost* host, const CString& text, const CString& defaultText)
{
    if (!host)
        return CString();
    // Zero-filled, so a host that writes nothing yields an empty string, which callers cannot tell
    // from a missing host.
    char16_t buffer[IPlayerScriptHost::kPromptCapacity] = {};
    host->Prompt(text, defaultText, IPlayerScriptHost::kPromptCapacity, buffer);
    // Ends the text even if the host filled the whole buffer; CString would otherwise read past
    // it.
    buffer[IPlayerScriptHost::kPromptCapacity - 1] = 0;
    return CString(buffer);
}

bool Navigate(IPlayerScriptHost* host, const CNavigateRequest& request)
{
    return host && host->Navigate(request) != 0;
}

void ExternalCommand(IPlayerScriptHost* host, const CString& command, const CString& parameter)
{
    if (host)
        host->ExternalCommand(command, parameter);
}

void ReportScriptError(IPlayerScriptHost* host, int32_t errorNumber, const CString& message, const CString& file,
                       int32_t line)
{
    if (!host)
        return;
    CScriptErrorReport report;
    report.errorNumber = errorNumber;
    report.message = message;
    report.fileName = file;
    report.line = line;
    host->ReportScriptError(report);
}

}  // namespace playerhost
