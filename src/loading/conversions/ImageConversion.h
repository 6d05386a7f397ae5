// Image nodes of the canonical form to image components and back: what the
// asset activator calls for image buffers read from a file, and what a
// snapshot of an image writes.
#pragma once

#include <memory>

#include "components/media/Image.h"
#include "foundation/values/GUID.h"
#include "zmfile/payloads/CFImageBufferNode.h"

class IActivationHost;

// A new image initialised with the host. A node of encoded data (pure-pixels
// flag 0) shares the cached component's compressed data under the content id
// when a cached component is given, else installs the node's bytes as the
// compressed data (decoded on first use); a node of pure pixels installs
// them, with their flags scanned, and the node's compression settings.
std::unique_ptr<CImage> CFToImage(const CCFImageBufferNode& node, IActivationHost* host, const CGUID& contentId,
                                  CAsset* cachedComponent);

// A node of the image's pure pixels (purePixels set) or of its display
// pixels, with its compression settings; the buffer's content id is computed
// first. Pixels that are not 32-bit raise 0x80004005.
std::unique_ptr<CCFImageBufferNode> CFImageBufferNodeFromBuffer(CImage& image, bool purePixels);
