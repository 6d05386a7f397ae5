// Text buffers between the canonical form and live text components. A text
// renders its image from its own properties, so only saving uses pixels.
#pragma once

#include <cstdint>
#include <memory>

#include "components/text/Text.h"
#include "zmfile/payloads/CFTextBufferNode.h"

class IActivationHost;

// Bytes per pixel a text-buffer node records for an image's format code.
int32_t TextBufferBytesPerPixel(int32_t formatCode);
// A text for the host; the node's pixels are not read.
std::unique_ptr<CText> CFToText(const CCFTextBufferNode& node, IActivationHost* host);
// A node of the text's current image: a text in a presentation brings its
// image up to date first. A text without pixels gives an empty node.
std::unique_ptr<CCFTextBufferNode> CFTextBufferNodeFromBuffer(CText& text);
