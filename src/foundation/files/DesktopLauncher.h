// Asking the desktop to open a file or an address with the program the user
// associates with it. The platform layer installs the launcher; without one
// nothing is opened.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "foundation/text/CString.h"

class IDesktopLauncher {
public:
    virtual ~IDesktopLauncher() = default;
    // target is a path or an address in UTF-8, handed over as one argument.
    // True when the request was passed on (not whether a program opened it).
    virtual bool Open(const std::string& target) = 0;
    // As Open; ended runs once (on any thread) when what was started for the
    // target has ended, at once when nothing of its own was started.
    virtual bool OpenUntilEnded(const std::string& target, std::function<void()> ended)
    {
        const bool opened = Open(target);
        if (ended)
            ended();
        return opened;
    }
};

// Installs the launcher (null removes it); callable from any thread.
void SetDesktopLauncher(std::shared_ptr<IDesktopLauncher> launcher);
// False when no launcher is installed or it refused the target.
bool OpenInDesktop(const CString& target);
// As OpenInDesktop; ended runs once, when the launch has ended or at once
// when there was none.
bool OpenInDesktopUntilEnded(const CString& target, std::function<void()> ended);
// Whether an address from a presentation may be handed to the desktop: only
// web and mail addresses leave the player.
bool IsNavigableAddress(const CString& address);
