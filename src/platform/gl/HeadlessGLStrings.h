// The GL vendor, renderer and version strings of a headless context, for the
// crash report's system information.
#pragma once

#include "shell/crash/SystemInfo.h"

// Empty strings when no context can be made.
CGLStrings ReadHeadlessGLStrings();
