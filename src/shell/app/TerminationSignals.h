// The requests to end the program that come as signals (SIGTERM from the
// session or kill, SIGINT from a terminal's Ctrl+C, SIGHUP when the terminal
// goes). They are blocked on every thread and taken on a thread of their
// own, so that they end the program the normal way: the first one asks for
// every frame to close (its presentation stopped, its placement saved, its
// socket removed) and the program then exits by itself. A second one while
// that runs ends the process at once, with the signal's own action. A signal
// the program was started ignoring (nohup, a background job's Ctrl+C) stays
// ignored.
#pragma once

#include <functional>
#include <thread>

// Blocks the three signals on the calling thread; threads started from it
// afterwards inherit the block. The process's first thread calls it before
// it starts any other.
void BlockTerminationSignals();

class CTerminationSignalWatch {
public:
    // onFirst runs on the watch's thread with the first signal taken; a
    // signal that came before the watch started counts too.
    explicit CTerminationSignalWatch(std::function<void(int)> onFirst);
    // Stops watching; the signals stay blocked.
    ~CTerminationSignalWatch();
    CTerminationSignalWatch(const CTerminationSignalWatch&) = delete;
    CTerminationSignalWatch& operator=(const CTerminationSignalWatch&) = delete;

private:
    void Watch();

    std::function<void(int)> m_OnFirst;
    int m_Signals = -1;
    int m_Stop = -1;
    std::thread m_Thread;
};
