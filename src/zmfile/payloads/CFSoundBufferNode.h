// The canonical-form node of a sound buffer (node type 13): the bytes of a
// sound file, stored as they are.
#pragma once

#include <cstdint>
#include <vector>

#include "zmfile/cf/CFNode.h"

class CCFSoundBufferNode : public CCFNode {
public:
    CCFSoundBufferNode() : CCFNode(kCFNodeSoundBuffer) {}
    ~CCFSoundBufferNode() override = default;

    int32_t GetSize() const { return static_cast<int32_t>(m_Data.size()); }
    // Null when empty.
    uint8_t* GetData() { return m_Data.empty() ? nullptr : m_Data.data(); }
    const uint8_t* GetData() const { return m_Data.empty() ? nullptr : m_Data.data(); }
    // A new block of n bytes in place of the old one (a negative n raises
    // CCanonicalException).
    void Allocate(int32_t n);

private:
    std::vector<uint8_t> m_Data;
};
