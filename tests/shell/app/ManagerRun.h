// Runs a thread manager on this thread (the GUI thread's stand-in) while a
// driver works from another, then closes whatever the driver left open. A
// frame still starting when the close went out misses it (a loaded machine
// can take many seconds to bring one up), so the close is sent again while
// a window stays up long after it; a failing test ends instead of hanging.
// A close still queued when the run ends (the main loop quits as the last
// frame ends, and may leave it behind) does nothing: the backend outlives
// the run, and the next run's main loop would close that run's frames with
// it, the next manager being made where this one was.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/window/HeadlessWindowBackend.h"
#include "shell/app/ThreadManager.h"
#include "shell/options/CommandLine.h"

inline int32_t RunManagerWith(CHeadlessWindowBackend& backend, CThreadManager& manager, const std::string& commandLine,
                              const std::function<void()>& driver)
{
    std::atomic<bool> ended{false};
    // Read and cleared on the main thread only.
    const auto running = std::make_shared<bool>(true);
    const auto closeAll = [&manager, running] {
        if (*running)
            manager.CloseAllFrames();
    };
    std::thread driving([&] {
        if (driver)
            driver();
        constexpr auto kResend = std::chrono::seconds(15);
        auto sent = std::chrono::steady_clock::now();
        backend.PostToMainThread(closeAll);
        while (!ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!ended && std::chrono::steady_clock::now() - sent > kResend && backend.GetLiveWindowCount() > 0) {
                sent = std::chrono::steady_clock::now();
                backend.PostToMainThread(closeAll);
            }
        }
    });
    const int32_t exitCode = manager.Run(CCommandLine::Split(commandLine, ' '), SW_SHOWNORMAL);
    *running = false;
    ended = true;
    driving.join();
    return exitCode;
}
