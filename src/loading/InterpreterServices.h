// What every interpreter receives from the cache (option 1): the system's
// factories and the interpreter host, by service id.
#pragma once

#include <cstdint>

class CInterpreterServices {
public:
    static constexpr int32_t kTypesFactory = 1;        // CTypesFactory
    static constexpr int32_t kAssetActionFactory = 2;  // CAssetActionFactory
    static constexpr int32_t kComponentFactory = 4;    // CComponentFactory::Instance()
    static constexpr int32_t kHost = 5;                // IInterpreterHost

    CInterpreterServices() = default;
    CInterpreterServices(const CInterpreterServices&) = delete;
    CInterpreterServices& operator=(const CInterpreterServices&) = delete;
    virtual ~CInterpreterServices() = default;

    // Always writes out: the service, or null for an id without one. A null
    // out raises the generic failure.
    virtual int32_t GetService(int32_t id, void** out);
    // Only the host (id 5) is stored; other ids are ignored.
    virtual int32_t SetService(int32_t id, void* value);

    // The asset action factory belongs to the playback layer, which installs
    // the process's one here; service 2 answers null until then.
    static void InstallAssetActionFactory(void* factory);

private:
    void* m_Host = nullptr;
};
