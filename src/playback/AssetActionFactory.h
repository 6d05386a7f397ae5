// Makes the virtual asset of a component's kind from its type code.
#pragma once

#include <cstdint>

#include "properties/containers/Memento.h"

class CPresentationData;
class CVAsset;

class CAssetActionFactory {
public:
    // A new asset of the kind's own class over a copy of the memento, for the
    // presentation's host; null for a type code of no component kind. The
    // caller owns it.
    static CVAsset* Create(int32_t typeCode, const CMementoPtr& memento, CPresentationData* host);
};
