/*
 * Makes sound components from canonical nodes, sharing a cached sound's buffer where one is given,
 * and copies a sound's bytes back into a new node.
 */
#include "loading/conversions/SoundBufferConversion.h"

#include <algorithm>

#include "foundation/values/ComponentTypes.h"
#include "loading/conversions/ConvertedComponent.h"

std::unique_ptr<CSound> CFToSound(const CCFSoundBufferNode& node, IActivationHost* host, const CGUID& contentId,
                                  CAsset* cached)
{
    std::unique_ptr<CSound> sound = CreateConvertedComponent<CSound>(host, kTypeSound);
    // A cached component of another type is passed over and the node's own bytes are used.
    if (cached && cached->GetTypeCode() == kTypeSound)
        sound->ShareBufferFrom(cached, contentId);
    else
        sound->SetSoundData(node.GetData(), node.GetSize());
    // Needs the sound data, so it follows both branches.
    sound->ComputeDuration();
    return sound;
}

std::unique_ptr<CCFSoundBufferNode> CFSoundBufferNodeFromBuffer(CSound& sound)
{
    auto node = std::make_unique<CCFSoundBufferNode>();
    CSoundBuffer* buffer = sound.GetSoundBuffer();
    if (!buffer)
        return node;
    buffer->ComputeContentID();
    const uint8_t* bytes = nullptr;
    int32_t size = 0;
    buffer->GetBytes(bytes, size);
    // An empty sound leaves the node unallocated.
    if (bytes && size > 0) {
        node->Allocate(size);
        std::copy_n(bytes, size, node->GetData());
    }
    return node;
}
