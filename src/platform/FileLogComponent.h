// The log component of this platform: appends one UTF-8 line per entry to the
// file named by the ZM_LOG environment variable.
#pragma once

#include <memory>

#include "foundation/errors/Log.h"

// The factory to install with SetLogComponentFactory: null when ZM_LOG is
// unset or empty (nothing is logged), else a component writing to that file.
std::unique_ptr<ILogComponent> CreateFileLogComponent();
