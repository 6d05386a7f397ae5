// The holder library of LoaderLock.h: its constructor, which dlopen runs
// under the dynamic loader's lock, waits until the test releases the gate
// (or two minutes pass, so that a failed test cannot hang its program).
#include <chrono>
#include <cstdlib>
#include <thread>

#include "LoaderLock.h"

namespace {

__attribute__((constructor)) void HoldTheLoaderLock()
{
    const char* address = std::getenv(kLoaderLockGateVariable);
    if (address == nullptr)
        return;
    auto* gate = reinterpret_cast<CLoaderLockGate*>(std::strtoull(address, nullptr, 16));
    gate->inside = true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!gate->release.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace
