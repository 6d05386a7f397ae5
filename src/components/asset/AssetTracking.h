// The memory-report record of one component. A component cannot be an
// ITrackedObject itself (both name their own GetName, AddChild and
// RemoveChild), so it embeds this forwarder, filed under its kind's name.
#pragma once

#include <cstdint>

#include "foundation/objects/TrackedObjectBase.h"

class CAssetTracking final : public CTrackedObjectBase {
public:
    // The record takes the kind's name from the type table ("Group"), or
    // "CAsset" for a type code without a row.
    CAssetTracking(int32_t typeCode, int32_t size);
};
