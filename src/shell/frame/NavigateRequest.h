// Opening a navigate request on this desktop: the address goes to the
// desktop launcher as one argument, never through a shell. Only web and mail
// addresses are opened; a file or program address from a presentation is not.
#pragma once

#include <memory>

#include "playback/presentation/PlayerScriptInterfaces.h"

class CLaunchGate;

// True when the address was handed to the desktop. With a gate, only a
// launch the gate lets through starts, and it lands when the launcher ends.
bool OpenNavigateRequest(const CNavigateRequest& request, const std::shared_ptr<CLaunchGate>& gate = nullptr);
