/*
 * Separates the buffer node types from all others and looks up a converter by node type. A null
 * converter means none, which the activator turns into its generic failure.
 */
#include "loading/BufferConverters.h"

#include "zmfile/cf/CFNode.h"

bool IsBufferNodeType(int32_t nodeType)
{
    switch (nodeType) {
        case kCFNodeModelBuffer:
        case kCFNodeImageBuffer:
        case kCFNodeAnimationBuffer:
        case kCFNodeScriptBuffer:
        case kCFNodeSoundBuffer:
        case kCFNodeTextBuffer:
            return true;
        default:
            return false;
    }
}

BufferConverter FindBufferConverter(int32_t nodeType)
{
    switch (nodeType) {
        // One row per buffer kind: case kCFNode...Buffer: return &...;
        default:
            return nullptr;
    }
}
