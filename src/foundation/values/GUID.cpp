#include "foundation/values/GUID.h"

#include "foundation/errors/ZVException.h"
#include "foundation/values/GuidGenerator.h"

namespace {

uint32_t LoadWord(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void StoreWord(uint8_t* p, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(word >> (8 * i));
}

}  // namespace

CGUID::CGUID(uint32_t word0, uint32_t word1, uint32_t word2, uint32_t word3)
    : Data1(word0), Data2(static_cast<uint16_t>(word1)), Data3(static_cast<uint16_t>(word1 >> 16))
{
    StoreWord(Data4, word2);
    StoreWord(Data4 + 4, word3);
}

int32_t CGUID::Create()
{
    return GetGuidGenerator().Generate(*this);
}

bool CGUID::operator==(const CGUID& other) const
{
    for (int i = 0; i < 4; ++i) {
        if (GetWord(i) != other.GetWord(i))
            return false;
    }
    return true;
}

bool CGUID::operator<(const CGUID& other) const
{
    for (int i = 0; i < 4; ++i) {
        uint32_t a = GetWord(i), b = other.GetWord(i);
        if (a != b)
            return a < b;
    }
    return false;
}

size_t CGUIDHash::operator()(const CGUID& id) const
{
    // Generated GUIDs are random in every word, numbered ones often differ in
    // one word only: mix all four.
    uint64_t low = id.GetWord(0) | uint64_t{id.GetWord(1)} << 32;
    uint64_t high = id.GetWord(2) | uint64_t{id.GetWord(3)} << 32;
    uint64_t h = low * 0x9E3779B97F4A7C15u ^ (high + 0x632BE59BD9B4E019u + (low << 6) + (low >> 2));
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9u;
    return static_cast<size_t>(h ^ (h >> 32));
}

bool CGUID::IsNull() const
{
    return *this == CGUID();
}

uint32_t CGUID::GetWord(int index) const
{
    switch (index) {
        case 0:
            return Data1;
        case 1:
            return static_cast<uint32_t>(Data2) | static_cast<uint32_t>(Data3) << 16;
        case 2:
            return LoadWord(Data4);
        case 3:
            return LoadWord(Data4 + 4);
        default:
            ZV_THROW(kErrorGeneric);
    }
}

void CGUID::ToBytes(uint8_t out[16]) const
{
    for (int i = 0; i < 4; ++i)
        StoreWord(out + 4 * i, GetWord(i));
}

CGUID CGUID::FromBytes(const uint8_t bytes[16])
{
    return CGUID(LoadWord(bytes), LoadWord(bytes + 4), LoadWord(bytes + 8), LoadWord(bytes + 12));
}

CString CGUID::ToString() const
{
    return CString::Formatted(u"{%08X-%04hX-%04hX-%02X%02X-%02X%02X%02X%02X%02X%02X}", Data1, Data2, Data3, Data4[0],
                              Data4[1], Data4[2], Data4[3], Data4[4], Data4[5], Data4[6], Data4[7]);
}

CGUID CGUID::FromString(const CString& text)
{
    return FromText(text.GetText());
}

CGUID CGUID::FromText(const char16_t* text)
{
    uint32_t data1 = 0;
    uint16_t data2 = 0, data3 = 0;
    uint32_t b[8] = {};
    int fields = ScanWide(text, u"{%08x-%04hx-%04hx-%02x%02x-%02x%02x%02x%02x%02x%02x}", &data1, &data2, &data3, &b[0],
                          &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7]);
    CGUID guid;
    if (fields < 11)
        return guid;
    guid.Data1 = data1;
    guid.Data2 = data2;
    guid.Data3 = data3;
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<uint8_t>(b[i]);
    return guid;
}

bool CGUIDSignedWordsLess::operator()(const CGUID& a, const CGUID& b) const
{
    for (int i = 0; i < 4; ++i) {
        auto x = static_cast<int32_t>(a.GetWord(i)), y = static_cast<int32_t>(b.GetWord(i));
        if (x != y)
            return x < y;
    }
    return false;
}

bool CNamedGUID::operator==(const CNamedGUID& other) const
{
    return m_GUID == other.m_GUID && m_Name.EqualsText(other.m_Name.GetText(), other.m_Name.GetLength(), true);
}
