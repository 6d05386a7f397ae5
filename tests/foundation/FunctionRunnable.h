// A runnable made of a function, for tests that start threads.
#pragma once

#include <functional>
#include <utility>

#include "foundation/threads/Thread.h"

class CFunctionRunnable : public IRunnable {
public:
    explicit CFunctionRunnable(std::function<int32_t(intptr_t)> body) : m_Body(std::move(body)) {}
    int32_t Run(intptr_t argument) override { return m_Body(argument); }

private:
    std::function<int32_t(intptr_t)> m_Body;
};
