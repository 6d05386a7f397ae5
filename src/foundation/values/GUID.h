// The 128-bit identifier of components, buffers, event targets and GUID
// attributes, and the GUID-with-name payload of event-source attributes.
//
// The layout is the classic GUID record: Data1 (32 bits), Data2 and Data3
// (16 bits each), then 8 bytes. Its 16-byte stored form is that record in
// little-endian memory order; the four "words" are those 16 bytes read as four
// little-endian 32-bit numbers (so word 1 holds Data3 in its high half).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "foundation/text/CString.h"

class CGUID {
public:
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};

    CGUID() = default;  // the null GUID
    // The 16 bytes taken as four little-endian words, in memory order.
    CGUID(uint32_t word0, uint32_t word1, uint32_t word2, uint32_t word3);

    void Assign(const CGUID& other) { *this = other; }
    void Copy(const CGUID& other) { *this = other; }
    void CopyTo(CGUID& target) const { target = *this; }

    // Fills this GUID with a new value from the installed generator
    // (random, unless a test installed its own); returns its status, 0 on success.
    int32_t Create();

    bool operator==(const CGUID& other) const { return Keys() == other.Keys(); }
    bool operator!=(const CGUID& other) const { return !(*this == other); }
    // The order of every map keyed by GUID: the four words compared unsigned,
    // first word first.
    bool operator<(const CGUID& other) const
    {
        const std::array<uint64_t, 2> a = Keys(), b = other.Keys();
        return a[0] != b[0] ? a[0] < b[0] : a[1] < b[1];
    }
    bool IsNull() const;

    // Word 0..3 of the stored form.
    uint32_t GetWord(int index) const;
    // All four words at once: maps compare GUIDs by the million.
    std::array<uint32_t, 4> Words() const
    {
        auto word = [](const uint8_t* bytes) {
            return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                   static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
        };
        return {Data1, static_cast<uint32_t>(Data2) | static_cast<uint32_t>(Data3) << 16, word(Data4), word(Data4 + 4)};
    }
    // The four words as two 64-bit keys, first word highest: the same order
    // as the words, in two comparisons.
    std::array<uint64_t, 2> Keys() const
    {
        if constexpr (std::endian::native == std::endian::little) {
            // The words are the object's own bytes, read as they lie.
            static_assert(sizeof(CGUID) == 16 && std::is_trivially_copyable_v<CGUID>);
            std::array<uint64_t, 2> halves;
            std::memcpy(halves.data(), this, sizeof halves);
            return {std::rotl(halves[0], 32), std::rotl(halves[1], 32)};
        } else {
            const std::array<uint32_t, 4> w = Words();
            return {uint64_t{w[0]} << 32 | w[1], uint64_t{w[2]} << 32 | w[3]};
        }
    }
    // The 16-byte stored form and back (independent of the host's byte order).
    void ToBytes(uint8_t out[16]) const;
    static CGUID FromBytes(const uint8_t bytes[16]);

    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case, 38 characters.
    CString ToString() const;
    // Reads the text form (either case; the closing brace may be missing).
    // Text that does not give all eleven fields yields the null GUID.
    static CGUID FromString(const CString& text);
    static CGUID FromText(const char16_t* text);
};

static_assert(sizeof(CGUID) == 16, "CGUID is the 16-byte record");

// The other ordering of GUID records: the four words compared as signed
// 32-bit numbers, first word first (maps of the media-file layer).
struct CGUIDSignedWordsLess {
    bool operator()(const CGUID& a, const CGUID& b) const;
};

// For hashed containers keyed by GUID.
struct CGUIDHash {
    size_t operator()(const CGUID& id) const;
};

class CNamedGUID {
public:
    CNamedGUID() = default;
    CNamedGUID(const CGUID& guid, const CString& name) : m_GUID(guid), m_Name(name) {}

    const CGUID& GetGUID() const { return m_GUID; }
    const CString& GetName() const { return m_Name; }
    void SetName(const CString& name) { m_Name = name; }

    // Equal GUIDs and names equal including case.
    bool operator==(const CNamedGUID& other) const;
    bool operator!=(const CNamedGUID& other) const { return !(*this == other); }

private:
    CGUID m_GUID;
    CString m_Name;
};
