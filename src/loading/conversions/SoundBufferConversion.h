// Sound buffers between the canonical form and live sound components.
#pragma once

#include <memory>

#include "components/media/Sound.h"
#include "zmfile/payloads/CFSoundBufferNode.h"

class IActivationHost;

// A sound for the host holding the node's bytes, measured. With a cached
// component of the same content (reuse by content) it shares that
// component's buffer and copies none of the node's bytes.
std::unique_ptr<CSound> CFToSound(const CCFSoundBufferNode& node, IActivationHost* host, const CGUID& contentId,
                                  CAsset* cached);
// A node holding a copy of the sound's bytes; the buffer's content id is
// computed on the way.
std::unique_ptr<CCFSoundBufferNode> CFSoundBufferNodeFromBuffer(CSound& sound);
