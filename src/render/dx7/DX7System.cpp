/*
 * Keeps the process's one installed DirectDraw layer under a mutex; readers take a shared pointer,
 * so a layer replaced meanwhile lives until they drop it.
 */
#include "render/dx7/DX7System.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& SystemLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<IDX7System>& InstalledSystem()
{
    static std::shared_ptr<IDX7System> system;
    return system;
}

}  // namespace

void SetDX7System(std::shared_ptr<IDX7System> system)
{
    std::lock_guard hold(SystemLock());
    InstalledSystem() = std::move(system);
}

std::shared_ptr<IDX7System> GetDX7System()
{
    std::lock_guard hold(SystemLock());
    return InstalledSystem();
}
