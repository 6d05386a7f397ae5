// A test object that counts how often it is destroyed.
#pragma once

#include <functional>

#include "foundation/errors/ZVException.h"

struct CDeathCounter {
    explicit CDeathCounter(int& deaths, int value = 0) : deaths(deaths), value(value) {}
    ~CDeathCounter() { ++deaths; }
    int& deaths;
    int value;
};

inline uint32_t ExceptionCodeOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const CZVExceptionClass& e) {
        return e.GetCode();
    }
    return 0;
}
