// Opening a navigate request on this desktop: the address goes to the
// desktop launcher as one argument, never through a shell. Only web and mail
// addresses are opened; a file or program address from a presentation is not.
#pragma once

#include "playback/presentation/PlayerScriptInterfaces.h"

// True when the address was handed to the desktop.
bool OpenNavigateRequest(const CNavigateRequest& request);
