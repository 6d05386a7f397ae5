// A behaviour parameter's reference to another virtual asset: by id (a GUID,
// or a text that reads as one) or by name or path (any other text).
#pragma once

#include "properties/attributes/Attribute.h"
#include "properties/commands/VAssetCommandTarget.h"

class CParamObjectRef : public CAttribute {
public:
    explicit CParamObjectRef(const CAttribute& value) : CAttribute(value) {}

    // The referenced asset, or null: without a resolver, without a match, or
    // for a value that is neither a GUID nor a text.
    IVAssetCommandTarget* Resolve(IVAssetResolver* resolver) const;
};
