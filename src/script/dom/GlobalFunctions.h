// The functions every presentation's scripts find on the global object:
// "output", "alert", "confirm", "prompt", "beep", "navigate", "getURL",
// "externalCommand", "getTime" and "collectGarbage"; and the diagnostics
// "printProf", "clearProf" and "dumpStats" over the profile counters, the
// class records and the presentation's library.
#pragma once

#include "foundation/files/DesktopLauncher.h"
#include "foundation/text/CString.h"

class CScriptEngine;

void DefineGlobalFunctions(CScriptEngine& engine);
