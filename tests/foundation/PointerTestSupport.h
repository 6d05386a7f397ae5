// A test object that counts how often it is destroyed.
#pragma once

#include "foundation/ThrownCode.h"

struct CDeathCounter {
    explicit CDeathCounter(int& deaths, int value = 0) : deaths(deaths), value(value) {}
    ~CDeathCounter() { ++deaths; }
    int& deaths;
    int value;
};
