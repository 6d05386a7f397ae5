// What the natives of one presentation's scripts reach through its global
// object: the player's script host and the presentation's services.
#pragma once

#include <cstdint>

#include "script/asset/AssetScriptObjectStore.h"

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

    // The record of the presentation whose script runs on this thread; null
    // outside script.
    static CDOMObjectData* Current();
};
