// Which failure an action raised, for tests that compare codes and reasons.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/errors/ZVException.h"

// The code of the CZVExceptionClass the action raises, 0 when it raises none.
// Other exceptions pass through.
template <class Action>
uint32_t ThrownCode(Action&& action)
{
    try {
        action();
    } catch (const CZVExceptionClass& e) {
        return e.GetCode();
    }
    return 0;
}

// The code in hexadecimal, then the reason when the thrower gave one:
// "0x80004005" or "0x80004005: a name outside a parameter group".
inline std::string FailureText(const CZVExceptionClass& e)
{
    char code[16];
    std::snprintf(code, sizeof(code), "0x%08X", e.GetCode());
    std::string text = code;
    if (e.GetReason()[0] != 0)
        text += std::string(": ") + e.GetReason();
    return text;
}

// FailureText of what the action raises, "" when it raises nothing.
template <class Action>
std::string ThrownFailure(Action&& action)
{
    try {
        action();
    } catch (const CZVExceptionClass& e) {
        return FailureText(e);
    }
    return "";
}
