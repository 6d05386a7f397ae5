// Holding the dynamic loader's lock from a test, as a large library being
// loaded on another thread holds it (FFmpeg's two hundred take a second on a
// busy machine). dlopen runs a library's constructors under that lock; the
// holder library's constructor waits until the test lets it go.
#pragma once

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

// Shared with the holder library, which finds it through the environment.
struct CLoaderLockGate {
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
};
inline constexpr const char* kLoaderLockGateVariable = "ZM_TEST_LOADER_LOCK_GATE";

#ifdef LOADER_LOCK_HOLDER_PATH
// Loads the holder library on a thread of its own; the lock is held from
// Inside() until Release() (or the destructor).
class CLoaderLockHeld {
public:
    CLoaderLockHeld()
    {
        char address[32];
        std::snprintf(address, sizeof address, "%p", static_cast<void*>(&m_Gate));
        setenv(kLoaderLockGateVariable, address, 1);
        m_Loader = std::thread([] {
            if (void* library = dlopen(LOADER_LOCK_HOLDER_PATH, RTLD_NOW | RTLD_LOCAL))
                dlclose(library);
        });
    }
    ~CLoaderLockHeld()
    {
        Release();
        m_Loader.join();
        unsetenv(kLoaderLockGateVariable);
    }
    CLoaderLockHeld(const CLoaderLockHeld&) = delete;
    CLoaderLockHeld& operator=(const CLoaderLockHeld&) = delete;

    bool Inside() const { return m_Gate.inside.load(); }
    void Release() { m_Gate.release = true; }

private:
    CLoaderLockGate m_Gate;
    std::thread m_Loader;
};
#endif
