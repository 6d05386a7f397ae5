/*
 * Fills a font record from copied or handed-over bytes, with the size and block checked together
 * so that a non-zero size always has a block behind it.
 */
#include "zmfile/payloads/FontFileData.h"

#include <algorithm>

#include "foundation/errors/ZVException.h"

CFontFileData::CFontFileData(const CString& name, const uint8_t* bytes, int32_t size, int32_t style) : m_Style(style)
{
    SetName(name);
    SetData(bytes, size);
}

CFontFileData::CFontFileData(const CString& name, std::unique_ptr<uint8_t[]> bytes, int32_t size, int32_t style)
    : m_Style(style)
{
    // On a raise the block is freed with its unique_ptr parameter.
    ZV_CHECK(size >= 0 && (size == 0 || bytes != nullptr), kErrorGeneric, "font data without its bytes");
    SetName(name);
    m_Bytes = std::move(bytes);
    m_Size = size;
}

void CFontFileData::SetName(const CString& name)
{
    if (m_Name.EqualsText(name.GetText(), name.GetLength(), false))
        return;
    m_Name = name;
    m_Name.MakeLower();
}

void CFontFileData::SetData(const uint8_t* bytes, int32_t size)
{
    ZV_CHECK(size >= 0 && (size == 0 || bytes != nullptr), kErrorGeneric, "font data without its bytes");
    // The copy is complete before the old block is freed, so bytes may point into the record's own
    // data.
    std::unique_ptr<uint8_t[]> copy(size == 0 ? nullptr : new uint8_t[static_cast<size_t>(size)]);
    if (size != 0)
        std::copy(bytes, bytes + size, copy.get());
    m_Bytes = std::move(copy);
    m_Size = size;
}
