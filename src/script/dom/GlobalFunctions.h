// The functions every presentation's scripts find on the global object:
// "output", "alert", "confirm", "prompt", "beep", "navigate", "getURL",
// "externalCommand", "getTime" and "collectGarbage".
#pragma once

#include "foundation/text/CString.h"

class CScriptEngine;

void DefineGlobalFunctions(CScriptEngine& engine);

// Whether a script may hand the address to the desktop: only web and mail
// addresses leave the player.
bool IsNavigableAddress(const CString& address);
