/*
 * Holds the process-wide store behind a lock; GetRegistryStore returns a shared pointer, so a
 * store being replaced lives on while callers use it.
 */
#include "foundation/settings/RegistryStore.h"

#include <mutex>

namespace {

std::mutex g_StoreLock;
std::shared_ptr<IRegistryStore> g_Store;

}  // namespace

void SetRegistryStore(std::shared_ptr<IRegistryStore> store)
{
    std::lock_guard<std::mutex> lock(g_StoreLock);
    // The old store may be destroyed here with the lock held, so its destructor must not call
    // either function.
    g_Store = std::move(store);
}

std::shared_ptr<IRegistryStore> GetRegistryStore()
{
    std::lock_guard<std::mutex> lock(g_StoreLock);
    return g_Store;
}
