// What the natives of one presentation's scripts reach through its global
// object: the player's script host and the presentation's services.
#pragma once

#include <cstdint>
#include <memory>

#include "script/asset/AssetScriptObjectStore.h"

class CWorkerPool;
class IPlayerScriptHost;
class IPresentationScriptServices;

class CDOMObjectData {
public:
    int32_t playerId = 0;
    int32_t presentationId = 0;
    IPlayerScriptHost* scriptHost = nullptr;
    IPresentationScriptServices* services = nullptr;
    // The script objects of the presentation's assets.
    CAssetScriptObjectStore store;

    // Background loads of the presentation share these few threads, made
    // with the first (script thread only); its loads hold it.
    static constexpr size_t kLoadThreads = 4;
    std::shared_ptr<CWorkerPool> GetLoadPool();
    // Scripting ends: the next run makes a pool of its own.
    void DropLoadPool() { m_LoadPool.reset(); }

    // The record of the presentation whose script runs on this thread; null
    // outside script.
    static CDOMObjectData* Current();

private:
    std::shared_ptr<CWorkerPool> m_LoadPool;
};
