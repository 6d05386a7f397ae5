// The process-wide register of frame message loops by thread, through which
// the thread manager reaches every frame (to close them all at shutdown).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

#include "shell/app/MessageLoop.h"

class CAppModule {
public:
    // The calling thread's loop, whose main window then exists; it must be
    // removed before it is destroyed. False, and not added, once shutdown began.
    bool AddMessageLoop(CMessageLoop* loop);
    void RemoveMessageLoop();
    int32_t GetLoopCount() const;
    // Posts WM_CLOSE to the main window of every registered loop; returns how
    // many were posted.
    int32_t PostCloseToAllFrames();
    // Closes every frame and refuses loops from now on.
    void BeginShutdown();

private:
    mutable std::mutex m_Mutex;
    std::map<std::thread::id, CMessageLoop*> m_Loops;
    bool m_ShuttingDown = false;
};
