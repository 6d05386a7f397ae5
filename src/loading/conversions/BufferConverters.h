// The tables of buffer converters: each buffer node type that has one names the
// function that makes a source component holding its shared buffer, and each
// component type that holds such a buffer names the function that writes it
// back as that node. Each buffer kind adds its rows in BufferConverters.cpp; a
// node type without a row fails its activation as a converter that made
// nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/values/GUID.h"
#include "foundation/values/ZVSharedPtr.h"

class CAsset;
class CCFNode;
class IActivationHost;

struct CBufferConversion {
    const CCFNode& node;
    IActivationHost* host;
    // The node's content id (null when it has none) and, when reuse by content
    // is asked for, the cached component holding that content (else empty).
    CGUID contentId;
    ZVSharedPtr<CAsset> cached;
};

// A new component attached to the host, or empty when the node makes none.
using BufferConverter = ZVSharedPtr<CAsset> (*)(const CBufferConversion& conversion);

// True for the node types that hold buffers (models, images, animation keys,
// behaviour scripts, sounds, texts).
bool IsBufferNodeType(int32_t nodeType);
// The converter of the node type, or null while it has none.
BufferConverter FindBufferConverter(int32_t nodeType);

// The buffer node of a component of the type (models, images, animation
// tracks, behaviours, sounds, texts); null for other types, or when the
// converter makes none. Images give their pure pixels when purePixels is set,
// else their display pixels. A component that is not of the type's class
// raises 0x80004005.
std::unique_ptr<CCFNode> BufferNodeFromComponent(int32_t typeCode, CAsset& component, bool purePixels);
