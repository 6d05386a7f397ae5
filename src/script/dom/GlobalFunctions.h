// The functions every presentation's scripts find on the global object:
// "output", "alert", "confirm", "prompt", "beep", "navigate", "getURL",
// "externalCommand", "getTime" and "collectGarbage".
#pragma once

#include "foundation/files/DesktopLauncher.h"
#include "foundation/text/CString.h"

class CScriptEngine;

void DefineGlobalFunctions(CScriptEngine& engine);
