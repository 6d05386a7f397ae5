#include "foundation/files/ChildReaper.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <thread>

#include "foundation/threads/SignalStack.h"

namespace {

constexpr int kLookAgainMilliseconds = 100;

// Whether the child has ended; reaped then. A child some other wait took
// already counts as ended.
bool HasEnded(pid_t pid)
{
    int status = 0;
    for (;;) {
        const pid_t result = ::waitpid(pid, &status, WNOHANG);
        if (result == pid)
            return true;
        if (result == 0)
            return false;
        if (errno != EINTR)
            return errno == ECHILD;
    }
}

}  // namespace

CChildReaper& CChildReaper::Get()
{
    // Never destroyed: children may outlive everything else, and the thread
    // may still be waiting for them while the process ends.
    static CChildReaper* const reaper = new CChildReaper;
    return *reaper;
}

CChildReaper::CChildReaper() : m_Wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void CChildReaper::Watch(pid_t child, std::function<void()> ended)
{
    // A descriptor of the child itself: no other process can take its
    // number while it is not reaped.
    const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    std::lock_guard hold(m_Lock);
    m_Children.push_back(Child{child, descriptor, std::move(ended)});
    if (m_Running) {
        Wake();
        return;
    }
    try {
        std::thread([this] { Run(); }).detach();
        m_Running = true;
    } catch (const std::system_error&) {
        // No thread now: the next child watched tries again.
    }
}

size_t CChildReaper::GetWatchedCount() const
{
    std::lock_guard hold(m_Lock);
    return m_Children.size();
}

bool CChildReaper::IsRunning() const
{
    std::lock_guard hold(m_Lock);
    return m_Running;
}

void CChildReaper::Wake()
{
    if (m_Wake < 0)
        return;
    const uint64_t one = 1;
    // A full counter already wakes the thread.
    [[maybe_unused]] const ssize_t written = ::write(m_Wake, &one, sizeof one);
}

std::vector<CChildReaper::Child> CChildReaper::TakeEnded()
{
    std::vector<Child> ended;
    std::lock_guard hold(m_Lock);
    for (auto child = m_Children.begin(); child != m_Children.end();) {
        if (HasEnded(child->pid)) {
            ended.push_back(std::move(*child));
            child = m_Children.erase(child);
        } else {
            ++child;
        }
    }
    return ended;
}

void CChildReaper::Run()
{
    pthread_setname_np(pthread_self(), "zm-child-reaper");
    EnsureThreadSignalStack();
    for (;;) {
        std::vector<pollfd> waits{{m_Wake, POLLIN, 0}};
        bool lookAgain = m_Wake < 0;
        {
            std::lock_guard hold(m_Lock);
            if (m_Children.empty()) {
                m_Running = false;
                return;
            }
            for (const Child& child : m_Children) {
                if (child.descriptor >= 0)
                    waits.push_back({child.descriptor, POLLIN, 0});
                else
                    lookAgain = true;
            }
        }
        if (::poll(waits.data(), waits.size(), lookAgain ? kLookAgainMilliseconds : -1) < 0 && errno != EINTR &&
            errno != EAGAIN) {
            // More descriptors than this process may wait on: look in rounds.
            ::poll(nullptr, 0, kLookAgainMilliseconds);
        }
        if (waits[0].revents != 0) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(m_Wake, &count, sizeof count);
        }
        for (Child& child : TakeEnded()) {
            if (child.descriptor >= 0)
                ::close(child.descriptor);
            try {
                if (child.ended)
                    child.ended();
            } catch (...) {
                // One caller's failure ends no other child's wait.
            }
        }
    }
}
