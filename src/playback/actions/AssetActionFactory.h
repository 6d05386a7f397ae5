// Makes the virtual asset of a component's kind from its type code. One
// process-wide instance (GetAssetActionFactory); it keeps no state.
#pragma once

#include <cstdint>

#include "properties/containers/Memento.h"

class CPresentationData;
class CVAsset;

class CAssetActionFactory {
public:
    CAssetActionFactory() = default;
    CAssetActionFactory(const CAssetActionFactory&) = delete;
    CAssetActionFactory& operator=(const CAssetActionFactory&) = delete;
    virtual ~CAssetActionFactory() = default;

    // A new asset of the kind's own class over a copy of the memento, for the
    // presentation's host; null for a type code of no component kind (the
    // table's end row 0x800000 and 0 included) and when memory ran out. The
    // caller owns it.
    virtual CVAsset* Create(int32_t typeCode, const CMementoPtr& memento, CPresentationData* host);
};

// Made on first use (thread-safe), destroyed at process exit.
CAssetActionFactory& GetAssetActionFactory();
