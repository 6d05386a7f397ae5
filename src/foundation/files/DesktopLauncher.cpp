#include "foundation/files/DesktopLauncher.h"

#include <mutex>

namespace {

std::mutex g_LauncherLock;
std::shared_ptr<IDesktopLauncher> g_Launcher;

bool HasPrefix(const CString& text, const CString& prefix)
{
    return text.GetLength() > prefix.GetLength() && text.Find(prefix) == 0;
}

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

bool IsNavigableAddress(const CString& address)
{
    CString lower = address;
    lower.MakeLower();
    return HasPrefix(lower, CString(u"http://")) || HasPrefix(lower, CString(u"https://")) ||
           HasPrefix(lower, CString(u"mailto:"));
}
