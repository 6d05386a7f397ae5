/*
 * Passes a target to whichever launcher is installed, and separately tests addresses by their
 * prefix. Without a launcher, opening fails.
 */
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
    return OpenInDesktopUntilEnded(target, nullptr);
}

bool OpenInDesktopUntilEnded(const CString& target, std::function<void()> ended)
{
    std::shared_ptr<IDesktopLauncher> launcher;
    {
        // The copied pointer keeps the launcher alive if another is installed meanwhile, and lets
        // the launch run without the lock.
        std::lock_guard<std::mutex> lock(g_LauncherLock);
        launcher = g_Launcher;
    }
    // Whatever happens, ended runs once.
    struct Once {
        std::once_flag flag;
        std::function<void()> ended;
    };
    // Shared, because a copy of end may be run after this function has returned.
    auto once = std::make_shared<Once>();
    once->ended = std::move(ended);
    const bool tellEnd = static_cast<bool>(once->ended);
    const auto end = [once] { std::call_once(once->flag, [&] { once->ended(); }); };
    if (!launcher || target.IsEmpty()) {
        if (tellEnd)
            end();
        return false;
    }
    try {
        if (!tellEnd)
            return launcher->Open(target.ToUtf8());
        return launcher->OpenUntilEnded(target.ToUtf8(), end);
    } catch (...) {
        // If the launcher ran end before it threw, the flag makes this call do nothing.
        if (tellEnd)
            end();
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
