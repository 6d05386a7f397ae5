/*
 * Creates script managers through a replaceable, process-wide factory. A scoped object swaps its
 * factory in and puts the previous one back when it ends, so nested scopes must end in reverse
 * order.
 */
#include "playback/presentation/ScriptManager.h"

#include <mutex>
#include <utility>

namespace {

std::mutex g_FactoryLock;
ScriptManagerFactory g_Factory;

ScriptManagerFactory Exchange(ScriptManagerFactory factory)
{
    std::lock_guard lock(g_FactoryLock);
    return std::exchange(g_Factory, std::move(factory));
}

}  // namespace

std::unique_ptr<IScriptManager> CreateScriptManager()
{
    ScriptManagerFactory factory;
    {
        std::lock_guard lock(g_FactoryLock);
        // Copied so that the factory runs without the lock; one that installs another factory
        // would otherwise block on the mutex its own thread holds.
        factory = g_Factory;
    }
    std::unique_ptr<IScriptManager> made = factory ? factory() : nullptr;
    // A factory that returns null also ends in the do-nothing manager, so callers get an object
    // either way.
    return made ? std::move(made) : std::make_unique<IScriptManager>();
}

CScopedScriptManagerFactory::CScopedScriptManagerFactory(ScriptManagerFactory factory)
    : m_Previous(Exchange(std::move(factory)))
{
}

CScopedScriptManagerFactory::~CScopedScriptManagerFactory()
{
    Exchange(std::move(m_Previous));
}
