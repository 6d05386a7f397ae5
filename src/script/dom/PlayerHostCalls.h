// Calls into the player's script host, so the rest of the DOM needs no
// player header. A null host takes every call and does nothing.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"

class IPlayerScriptHost;
struct CNavigateRequest;

namespace playerhost {

void Output(IPlayerScriptHost* host, const CString& text);
void Alert(IPlayerScriptHost* host, const CString& text);
void Beep(IPlayerScriptHost* host);
bool Confirm(IPlayerScriptHost* host, const CString& text);
CString Prompt(IPlayerScriptHost* host, const CString& text, const CString& defaultText);
bool Navigate(IPlayerScriptHost* host, const CNavigateRequest& request);
void ExternalCommand(IPlayerScriptHost* host, const CString& command, const CString& parameter);
void ReportScriptError(IPlayerScriptHost* host, int32_t errorNumber, const CString& message, const CString& file,
                       int32_t line);

}  // namespace playerhost
