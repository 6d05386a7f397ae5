// Builds ".zm" byte images in memory for tests, benchmarks and fuzz seeds.
//
// Appends are typed and little-endian. A record is opened with its tag and a
// placeholder length, and closing it writes back the number of bytes that
// followed the length field; CloseAs writes a chosen (wrong) length instead.
// The builder writes bytes itself, independently of the system's streams, so
// that what it makes checks the reader rather than mirrors it.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/values/GUID.h"

class CZmFileBuilder {
public:
    CZmFileBuilder& U8(uint8_t v) { return Append(&v, 1); }
    CZmFileBuilder& I8(int8_t v) { return U8(static_cast<uint8_t>(v)); }
    CZmFileBuilder& U16(uint16_t v) { return Little(v, 2); }
    CZmFileBuilder& I16(int16_t v) { return Little(static_cast<uint16_t>(v), 2); }
    CZmFileBuilder& U32(uint32_t v) { return Little(v, 4); }
    CZmFileBuilder& I32(int32_t v) { return Little(static_cast<uint32_t>(v), 4); }
    CZmFileBuilder& F32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return U32(bits);
    }
    // UTF-16 units, no terminator.
    CZmFileBuilder& Units(std::u16string_view text)
    {
        for (char16_t unit : text)
            U16(unit);
        return *this;
    }
    // The 16 bytes of a GUID as four little-endian words.
    CZmFileBuilder& Guid(const CGUID& id)
    {
        for (int i = 0; i < 4; ++i)
            U32(id.GetWord(i));
        return *this;
    }
    CZmFileBuilder& Bytes(std::span<const uint8_t> bytes) { return Append(bytes.data(), bytes.size()); }
    CZmFileBuilder& Fill(size_t count, uint8_t value = 0)
    {
        m_Data.insert(m_Data.end(), count, value);
        return *this;
    }

    // A uint32 length to be written back by Close.
    CZmFileBuilder& OpenLength()
    {
        U32(0);
        m_Open.push_back(m_Data.size());
        return *this;
    }
    CZmFileBuilder& Open(uint16_t tag) { return U16(tag).OpenLength(); }
    CZmFileBuilder& OpenCounted(uint16_t tag, uint32_t count) { return Open(tag).U32(count); }
    CZmFileBuilder& Close() { return CloseAs(static_cast<uint32_t>(m_Data.size() - m_Open.back())); }
    CZmFileBuilder& CloseAs(uint32_t length)
    {
        size_t at = m_Open.back() - 4;
        m_Open.pop_back();
        for (int i = 0; i < 4; ++i)
            m_Data[at + i] = static_cast<uint8_t>(length >> (8 * i));
        return *this;
    }
    // Bytes written since the innermost open length field.
    uint32_t LengthSoFar() const { return static_cast<uint32_t>(m_Data.size() - m_Open.back()); }
    // A record header with a given length and nothing after it.
    CZmFileBuilder& Record(uint16_t tag, uint32_t length) { return U16(tag).U32(length); }

    // Whole value records.
    CZmFileBuilder& Float(uint16_t tag, float v) { return Open(tag).F32(v).Close(); }
    CZmFileBuilder& Long(uint16_t tag, int32_t v) { return Open(tag).I32(v).Close(); }
    CZmFileBuilder& Bool(uint16_t tag, int16_t v) { return Open(tag).I16(v).Close(); }
    CZmFileBuilder& Text(uint16_t tag, std::u16string_view text) { return Open(tag).Units(text).Close(); }
    CZmFileBuilder& Vector3(uint16_t tag, float x, float y, float z) { return Open(tag).F32(x).F32(y).F32(z).Close(); }
    CZmFileBuilder& Color(uint16_t tag, float r, float g, float b, float a)
    {
        return Open(tag).F32(r).F32(g).F32(b).F32(a).Close();
    }
    CZmFileBuilder& GuidId(uint16_t tag, const CGUID& id) { return Open(tag).Guid(id).Close(); }
    CZmFileBuilder& NumberId(uint16_t tag, int32_t number) { return Long(tag, number); }
    // An int32 byte count and the units, as parameter records store texts.
    CZmFileBuilder& SizedText(std::u16string_view text) { return OpenLength().Units(text).Close(); }

    // The file header: magic, flags, parser kind, revision and, when the
    // flags have bit value 2, the extra record.
    CZmFileBuilder& Header(uint32_t parserKind = 2, uint32_t revision = 6, uint32_t flags = 0, uint32_t extra = 0,
                           std::u16string_view magic = u"ZEVRO")
    {
        Text(3011, magic);
        Open(3014).U32(flags).Close();
        Open(3012).U32(parserKind).Close();
        Open(3013).U32(revision).Close();
        if (flags & 2)
            Open(3015).U32(extra).Close();
        return *this;
    }
    // The header that starts every buffer payload.
    CZmFileBuilder& BufferHeader(int32_t kind, int32_t revision, int32_t flags = 2,
                                 std::u16string_view magic = u"ZEVRO")
    {
        Text(2000, magic);
        Open(2001).I32(flags).Close();
        Open(2002).I32(kind).Close();
        return Open(2003).I32(revision).Close();
    }

    const std::vector<uint8_t>& Data() const { return m_Data; }
    size_t Size() const { return m_Data.size(); }
    size_t OpenCount() const { return m_Open.size(); }

private:
    CZmFileBuilder& Append(const void* bytes, size_t count)
    {
        auto* p = static_cast<const uint8_t*>(bytes);
        m_Data.insert(m_Data.end(), p, p + count);
        return *this;
    }
    CZmFileBuilder& Little(uint32_t v, int width)
    {
        for (int i = 0; i < width; ++i)
            m_Data.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }

    std::vector<uint8_t> m_Data;
    std::vector<size_t> m_Open;  // positions just after open length fields
};
