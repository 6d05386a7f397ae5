// The canonical-form node of a font buffer (node type 23): a font file with
// its face name and style flags.
#pragma once

#include <cstdint>
#include <vector>

#include "zmfile/cf/CFNode.h"
#include "zmfile/cf/CFWideString.h"

class CCFFontBufferNode : public CCFNode {
public:
    CCFFontBufferNode() : CCFNode(kCFNodeFontBuffer) {}
    ~CCFFontBufferNode() override = default;

    CCFWideString GetName() const { return m_Name; }
    void SetName(const CCFWideString& name) { m_Name = name; }

    // Null when empty.
    const uint8_t* GetData() const { return m_Data.empty() ? nullptr : m_Data.data(); }
    int32_t GetDataSize() const { return static_cast<int32_t>(m_Data.size()); }
    void GetDataAndSize(const uint8_t*& data, int32_t& size) const
    {
        data = GetData();
        size = GetDataSize();
    }
    // A copy of size bytes in place of the old data (a negative size, or a
    // null source with a size, raises CCanonicalException).
    void SetData(const uint8_t* data, int32_t size);

    // The face's style flags, carried unchanged.
    int32_t GetStyle() const { return m_Style; }
    void SetStyle(int32_t style) { m_Style = style; }

private:
    CCFWideString m_Name;
    std::vector<uint8_t> m_Data;
    int32_t m_Style = 0;
};
