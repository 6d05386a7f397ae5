// A test object that counts how often it is destroyed.
#pragma once

#include <thread>
#include <vector>

#include "foundation/ThrownCode.h"

struct CDeathCounter {
    explicit CDeathCounter(int& deaths, int value = 0) : deaths(deaths), value(value) {}
    ~CDeathCounter() { ++deaths; }
    int& deaths;
    int value;
};

// Copies and drops the handle's object on four threads at once; the caller
// then checks that the count came back to its own handle.
template <class Handle>
void CopyOnSeveralThreads(const Handle& shared)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([shared] {
            for (int i = 0; i < 20000; ++i) {
                Handle copy(shared);
                Handle other;
                other = copy;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
}
