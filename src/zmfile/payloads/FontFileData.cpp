#include "zmfile/payloads/FontFileData.h"

#include "foundation/errors/ZVException.h"

CFontFileData::CFontFileData(const CString& name, const uint8_t* bytes, int32_t size, int32_t style) : m_Style(style)
{
    SetName(name);
    SetData(bytes, size);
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
    m_Bytes.assign(bytes, bytes + size);
}
