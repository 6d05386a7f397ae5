// The operating system's version as the player reports it to scripts.
#pragma once

#include "foundation/text/CString.h"

// "major.minor.build.platform": the kernel's release numbers and the
// platform identifier 2, which scripts take for a current desktop system.
CString GetOSVersionString();
