// Waiting for started programs to end, all on one thread: however many
// children run, the wait costs that one thread (there is none while no child
// is watched). Each child is watched through a descriptor that becomes
// readable when it ends; where the system gives none, its state is looked at
// every tenth of a second instead.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

class CChildReaper {
public:
    // The process's reaper; it lives as long as the process.
    static CChildReaper& Get();

    // Reaps the child once it ends, then runs ended (when given) on the
    // reaper's thread: keep it short, the other children wait for it.
    void Watch(pid_t child, std::function<void()> ended);
    // How many children are watched now.
    size_t GetWatchedCount() const;
    // Whether the reaper's thread runs now.
    bool IsRunning() const;

private:
    struct Child {
        pid_t pid = 0;
        int descriptor = -1;  // -1 when none: looked at on every round
        std::function<void()> ended;
    };

    CChildReaper();
    void Run();
    // With the lock held: wakes the thread to look at the list again.
    void Wake();
    // The children of the list that have ended, reaped and taken out of it.
    std::vector<Child> TakeEnded();

    mutable std::mutex m_Lock;
    std::vector<Child> m_Children;
    bool m_Running = false;
    int m_Wake = -1;  // an event descriptor the thread also waits on
};
