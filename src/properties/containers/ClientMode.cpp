#include "properties/containers/ClientMode.h"

#include <atomic>

namespace {

// Set by the player's thread, read on control threads.
std::atomic<bool> g_ClientMode{false};

}  // namespace

void SetClientModeFlag(int32_t clientMode)
{
    g_ClientMode.store((clientMode & kClientModeFlagBit) != 0, std::memory_order_relaxed);
}

bool IsClientModeSet()
{
    return g_ClientMode.load(std::memory_order_relaxed);
}

void ResetClientModeFlag()
{
    g_ClientMode.store(false, std::memory_order_relaxed);
}
