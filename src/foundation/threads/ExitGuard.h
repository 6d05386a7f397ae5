// Process exit while threads of ours still run.
//
// exit() destroys the static objects (tables, settings, the profiler) that
// running threads still use, and a library may call it at any time: Qt does
// when the X connection breaks, while every frame and control thread plays
// on. With the guard installed, an exit that finds threads of ours still
// running ends the process at once with the same code (_exit, after the C
// streams are flushed) and no static object is destroyed; an exit with none
// running goes on as usual.
//
// The check runs before any exit handler or static destructor when exit() is
// called on the thread that installed the guard or on one of ours (through a
// thread-local object, whose destructors exit() runs first), and otherwise
// before the destructors of the statics made before InstallExitGuard.
#pragma once

#include <cstdint>

// Once, from main, once the program's statics exist.
void InstallExitGuard();

// Held by each thread of ours for as long as it runs (CThread's start routine
// holds one); a thread that calls exit() keeps it. Made, it counts the
// thread; ArmExitCheck then readies the check for an exit() called on this
// thread. That registers a thread-local destructor, which takes the dynamic
// loader's lock, held for as long as a library loads elsewhere (a second for
// FFmpeg's on a busy machine): a thread arms it only once its starter has
// gone on, never while a Start waits for it.
class CRunningThreadMark {
public:
    CRunningThreadMark();
    ~CRunningThreadMark();
    CRunningThreadMark(const CRunningThreadMark&) = delete;
    CRunningThreadMark& operator=(const CRunningThreadMark&) = delete;

    void ArmExitCheck();

private:
    bool m_Armed = false;
};

// Threads holding a mark, the calling one not counted.
int32_t CountOtherRunningThreads();
