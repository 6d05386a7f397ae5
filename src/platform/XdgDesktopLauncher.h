// The desktop launcher of this platform: runs xdg-open (or the program given)
// with the target as its one argument, straight from an argument vector,
// never through a shell, so no character of the target is interpreted.
#pragma once

#include <memory>
#include <string>

#include "foundation/files/DesktopLauncher.h"

std::shared_ptr<IDesktopLauncher> CreateXdgDesktopLauncher(const std::string& program = "xdg-open");
