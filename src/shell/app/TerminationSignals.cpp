#include "shell/app/TerminationSignals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "foundation/files/DescriptorWait.h"
#include "foundation/threads/SignalStack.h"

namespace {

// The three, less those the program was started ignoring: "nohup" and a
// shell's background job mean them to change nothing.
sigset_t TerminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            sigaddset(&set, signal);
    }
    return set;
}

// The signal's own action, on this thread: the process ends as if we had
// never taken it.
void EndWithDefaultAction(int signal)
{
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
}

}  // namespace

void BlockTerminationSignals()
{
    const sigset_t set = TerminationSet();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

CTerminationSignalWatch::CTerminationSignalWatch(std::function<void(int)> onFirst) : m_OnFirst(std::move(onFirst))
{
    const sigset_t set = TerminationSet();
    m_Signals = ::signalfd(-1, &set, SFD_CLOEXEC);
    m_Stop = ::eventfd(0, EFD_CLOEXEC);
    if (m_Signals >= 0 && m_Stop >= 0)
        m_Thread = std::thread([this] { Watch(); });
}

CTerminationSignalWatch::~CTerminationSignalWatch()
{
    if (m_Thread.joinable()) {
        const uint64_t one = 1;
        while (::write(m_Stop, &one, sizeof one) < 0 && errno == EINTR) {
        }
        m_Thread.join();
    }
    for (int fd : {m_Signals, m_Stop})
        if (fd >= 0)
            ::close(fd);
}

void CTerminationSignalWatch::Watch()
{
    EnsureThreadSignalStack();
    bool taken = false;
    for (;;) {
        if (WaitForEventsUnlessStopped(m_Signals, m_Stop) < 0)
            return;
        signalfd_siginfo info{};
        if (::read(m_Signals, &info, sizeof info) != static_cast<ssize_t>(sizeof info))
            continue;
        const int signal = static_cast<int>(info.ssi_signo);
        // Asked again while the frames close: the user insists.
        if (taken)
            EndWithDefaultAction(signal);
        taken = true;
        if (m_OnFirst)
            m_OnFirst(signal);
    }
}
