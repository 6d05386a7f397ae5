#include "foundation/threads/ExitGuard.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<int32_t> g_Running{0};
std::atomic<bool> g_Installed{false};
thread_local bool t_Marked = false;

void EndAtOnceIfThreadsRun(int status, void*)
{
    if (CountOtherRunningThreads() == 0)
        return;
    // Log lines are flushed as they are written; what the C streams still
    // buffer goes out here.
    std::fflush(nullptr);
    _exit(status);
}

// Its destructor runs when exit() is called on its thread, before the exit
// handlers: the check it registers then is the first to run, and gets the
// exit code. A thread that ends normally disarms it first.
struct CExitHook {
    bool armed = false;
    ~CExitHook()
    {
        if (armed)
            on_exit(&EndAtOnceIfThreadsRun, nullptr);
    }
};

CExitHook& ThisThreadsHook()
{
    thread_local CExitHook hook;
    return hook;
}

}  // namespace

void InstallExitGuard()
{
    if (g_Installed.exchange(true))
        return;
    ThisThreadsHook().armed = true;
    // For exit() called on a thread that is neither this one nor ours.
    on_exit(&EndAtOnceIfThreadsRun, nullptr);
}

CRunningThreadMark::CRunningThreadMark()
{
    g_Running.fetch_add(1);
    t_Marked = true;
}

void CRunningThreadMark::ArmExitCheck()
{
    ThisThreadsHook().armed = g_Installed.load();
    m_Armed = true;
}

CRunningThreadMark::~CRunningThreadMark()
{
    if (m_Armed)
        ThisThreadsHook().armed = false;
    t_Marked = false;
    g_Running.fetch_sub(1);
}

int32_t CountOtherRunningThreads()
{
    return g_Running.load() - (t_Marked ? 1 : 0);
}
