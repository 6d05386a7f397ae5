/*
 * Turns a 128-bit GUID into four 32-bit words, sixteen stored bytes or braced text, and back. The
 * word form is the hub: the byte conversions, the hash and the signed ordering all go through it,
 * so they agree on which bits belong to which word whatever the host's byte order. New values come
 * from the installed generator, whose status is passed on unchanged.
 */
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

// Word 1 splits with its low half first: 0x40011234 gives Data2 = 0x1234 and Data3 = 0x4001. This
// must stay the inverse of Words().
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

size_t CGUIDHash::operator()(const CGUID& id) const
{
    // Generated GUIDs are random in every word, numbered ones often differ in
    // one word only: mix all four.
    const std::array<uint32_t, 4> words = id.Words();
    uint64_t low = words[0] | uint64_t{words[1]} << 32;
    uint64_t high = words[2] | uint64_t{words[3]} << 32;
    uint64_t h = low * 0x9E3779B97F4A7C15u ^ (high + 0x632BE59BD9B4E019u + (low << 6) + (low >> 2));
    // A multiplication carries differences upward only, so each shift folds the high bits back
    // into the low ones.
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
    if (index < 0 || index > 3)
        ZV_THROW(kErrorGeneric);
    return Words()[static_cast<size_t>(index)];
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
    // The byte fields are scanned into 32-bit slots and narrowed afterwards, since %02x stores a
    // whole unsigned int and would overrun a single byte.
    uint32_t b[8] = {};
    int fields = ScanWide(text, u"{%08x-%04hx-%04hx-%02x%02x-%02x%02x%02x%02x%02x%02x}", &data1, &data2, &data3, &b[0],
                          &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7]);
    CGUID guid;
    // Fields are copied only after all eleven were read, so partly matching text never yields a
    // half-filled GUID.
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
    const std::array<uint32_t, 4> x = a.Words(), y = b.Words();
    for (int i = 0; i < 4; ++i) {
        // The first differing word decides. As signed numbers 0xFFFFFFFF is -1 and sorts before 0,
        // whereas operator< puts it last.
        if (x[i] != y[i])
            return static_cast<int32_t>(x[i]) < static_cast<int32_t>(y[i]);
    }
    return false;
}

bool CNamedGUID::operator==(const CNamedGUID& other) const
{
    return m_GUID == other.m_GUID && m_Name.EqualsText(other.m_Name.GetText(), other.m_Name.GetLength(), true);
}
