// Running a call on a message loop's own thread from a test, as the frame's
// messages run there.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "WaitUntil.h"
#include "shell/app/MessageLoop.h"

// Runs the call on the loop's thread after everything posted to it before;
// true once it ran within the limit. A call that did not run in time is left
// to the loop rather than freed under it.
inline bool RunOnLoop(CMessageLoop& loop, std::function<void()> call, std::chrono::milliseconds limit = kTestPatience)
{
    struct CCall : IMessageTarget {
        std::function<void()> call;
        std::atomic<bool> done{false};
        intptr_t HandleMessage(uint32_t, uintptr_t, intptr_t) override
        {
            call();
            done = true;
            return 0;
        }
    };
    auto posted = std::make_unique<CCall>();
    posted->call = std::move(call);
    if (!loop.PostMessage(posted.get(), WM_NULL))
        return false;
    if (!WaitUntil([&] { return posted->done.load(); }, limit)) {
        static_cast<void>(posted.release());
        return false;
    }
    return true;
}
