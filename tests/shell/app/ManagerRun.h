// Runs a thread manager on this thread (the GUI thread's stand-in) while a
// driver works from another, then closes whatever the driver left open. A
// frame still starting when the close went out misses it (a loaded machine
// can take many seconds to bring one up), so the close is sent again while
// a window stays up long after it; a failing test ends instead of hanging.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/window/HeadlessWindowBackend.h"
#include "shell/app/ThreadManager.h"
#include "shell/options/CommandLine.h"

inline int32_t RunManagerWith(CHeadlessWindowBackend& backend, CThreadManager& manager, const std::string& commandLine,
                              const std::function<void()>& driver)
{
    std::atomic<bool> ended{false};
    std::thread driving([&] {
        if (driver)
            driver();
        constexpr auto kResend = std::chrono::seconds(15);
        auto sent = std::chrono::steady_clock::now();
        backend.PostToMainThread([&manager] { manager.CloseAllFrames(); });
        while (!ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!ended && std::chrono::steady_clock::now() - sent > kResend && backend.GetLiveWindowCount() > 0) {
                sent = std::chrono::steady_clock::now();
                backend.PostToMainThread([&manager] { manager.CloseAllFrames(); });
            }
        }
    });
    const int32_t exitCode = manager.Run(CCommandLine::Split(commandLine, ' '), SW_SHOWNORMAL);
    ended = true;
    driving.join();
    return exitCode;
}
