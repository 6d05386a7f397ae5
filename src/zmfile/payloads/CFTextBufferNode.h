// The canonical-form node of a text buffer (node type 15): a picture of the
// text as it was last rendered, kept while a live presentation is turned into
// a tree. Files carry none of it, so a node read from a file is empty.
#pragma once

#include <cstdint>
#include <vector>

#include "zmfile/cf/CFNode.h"

class CCFTextBufferNode : public CCFNode {
public:
    CCFTextBufferNode() : CCFNode(kCFNodeTextBuffer) {}
    ~CCFTextBufferNode() override = default;

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_BytesPerPixel = 0;    // 1 to 4 while pixels are held
    std::vector<uint8_t> m_Pixels;  // width x height x bytes-per-pixel bytes
};
