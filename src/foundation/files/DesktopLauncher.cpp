#include "foundation/files/DesktopLauncher.h"

#include <mutex>

namespace {

std::mutex g_LauncherLock;
std::shared_ptr<IDesktopLauncher> g_Launcher;

}  // namespace

void SetDesktopLauncher(std::shared_ptr<IDesktopLauncher> launcher)
{
    std::lock_guard<std::mutex> lock(g_LauncherLock);
    g_Launcher = std::move(launcher);
}

bool OpenInDesktop(const CString& target)
{
    std::shared_ptr<IDesktopLauncher> launcher;
    {
        std::lock_guard<std::mutex> lock(g_LauncherLock);
        launcher = g_Launcher;
    }
    if (!launcher || target.IsEmpty())
        return false;
    try {
        return launcher->Open(target.ToUtf8());
    } catch (...) {
        return false;
    }
}
