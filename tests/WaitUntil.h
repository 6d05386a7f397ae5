// Waiting in a test for what another thread or process does. The condition
// is looked at until it holds, and the wait ends as soon as it does; the
// deadline only bounds a failure, so it is generous for a sanitizer build on
// a busy two-core machine.
#pragma once

#include <chrono>
#include <thread>

inline constexpr std::chrono::seconds kTestPatience{60};

// Whether the condition held before the limit passed.
template <class Condition>
bool WaitUntil(Condition&& condition, std::chrono::milliseconds limit = kTestPatience)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
