// A named, use-counted in-memory copy of a font file, as the font cache keeps
// one per face name. The name is always stored in lower case.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/text/CString.h"

class CFontFileData {
public:
    CFontFileData() = default;
    // Copies size bytes of the font file; the use count starts at 0.
    CFontFileData(const CString& name, const uint8_t* bytes, int32_t size, int32_t style);
    // Takes the block of size bytes (a whole font file read for it) as it is.
    CFontFileData(const CString& name, std::unique_ptr<uint8_t[]> bytes, int32_t size, int32_t style);
    CFontFileData(const CFontFileData&) = delete;
    CFontFileData& operator=(const CFontFileData&) = delete;
    virtual ~CFontFileData() = default;

    // Stores the name in lower case, unless it equals the stored one without
    // regard to case.
    void SetName(const CString& name);
    CString GetName() const { return m_Name; }

    // A copy of size bytes in place of the old block. A negative size, or a
    // null source with a size, raises CZVExceptionClass.
    void SetData(const uint8_t* bytes, int32_t size);
    // The block stays owned by the record; null when empty.
    void GetData(const uint8_t*& bytes, int32_t& size) const
    {
        bytes = GetBytes();
        size = GetSize();
    }
    const uint8_t* GetBytes() const { return m_Size == 0 ? nullptr : m_Bytes.get(); }
    int32_t GetSize() const { return m_Size; }

    // The face's style flags, carried unchanged.
    void SetStyle(int32_t style) { m_Style = style; }
    int32_t GetStyle() const { return m_Style; }

    void AddRef() { ++m_UseCount; }
    // Returns the new count; the owner deletes the record when it reaches 0.
    int32_t Release() { return --m_UseCount; }

private:
    CString m_Name;
    std::unique_ptr<uint8_t[]> m_Bytes;
    int32_t m_Size = 0;
    std::atomic<int32_t> m_UseCount{0};
    int32_t m_Style = 0;
};
