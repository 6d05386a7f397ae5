// Behaviour streams built byte by byte, read back through data streams, and a
// behaviour component with its wrapper.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "components/ComponentDoubles.h"
#include "components/behavior/Behavior.h"
#include "components/wrappers/BehaviorInterface.h"
#include "foundation/bytes/BufferStream.h"
#include "foundation/bytes/ByteBuffer.h"
#include "foundation/bytes/DataStream.h"
#include "foundation/bytes/MemoryIOStream.h"
#include "foundation/bytes/ZCompress.h"

// Builds a stream field by field; each call returns the object, so a whole record can be written
// as one chain. Numbers are copied as they lie in memory and so have the byte order of the
// machine.
class CStreamBytes {
public:
    CStreamBytes& U16(uint16_t v) { return Raw(&v, 2); }
    CStreamBytes& U32(uint32_t v) { return Raw(&v, 4); }
    CStreamBytes& Text(const std::string& text) { return Raw(text.data(), text.size()); }
    CStreamBytes& Units(const std::u16string& text)
    {
        for (char16_t unit : text)
            U16(static_cast<uint16_t>(unit));
        return *this;
    }
    CStreamBytes& Raw(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
        return *this;
    }
    // The four header records, as written unless told otherwise.
    CStreamBytes& Header(int32_t version = 2, const std::u16string& magic = u"ZEVRO")
    {
        // A record is a 16-bit number, a 32-bit length and the content. The length 10 fits the
        // five 2-byte units of the default magic and does not follow the argument, so another
        // magic needs five units too.
        U16(2000).U32(10).Units(magic);
        U16(2001).U32(4).U32(2);
        U16(2002).U32(4).U32(static_cast<uint32_t>(version));
        return U16(2003).U32(4).U32(2);
    }
    // The body record with document compressed, declaring size bytes.
    CStreamBytes& CompressedBody(const std::string& document, uint32_t size, uint32_t lengthField)
    {
        uint32_t packedLength = ZCompressBound(static_cast<uint32_t>(document.size()));
        std::vector<uint8_t> packed(packedLength);
        ZCompress(static_cast<uint32_t>(document.size()), document.data(), packedLength, packed.data());
        // The 16 covers the four 4-byte fields between the length and the packed data, so 100
        // packed bytes give 116. A lengthField other than 0 is written as it is, which lets a test
        // declare a wrong length, and size is likewise not checked against the document.
        U16(6000).U32(lengthField == 0 ? packedLength + 16 : lengthField).U32(0).Text("ZVRO").U32(0).U32(size);
        return Raw(packed.data(), packedLength);
    }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

// A data input stream over a copy of the bytes.
class CBytesInput {
public:
    explicit CBytesInput(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)), m_Stream(&m_Buffer)
    {
        // Uses the member, since the parameter of nearly the same name has been moved from.
        m_Stream.SetData(m_Bytes.data(), static_cast<int32_t>(m_Bytes.size()));
    }
    CDataInputStream& In() { return m_In; }

private:
    // Members are built in this order, and each stream takes the address of the one before it. For
    // the same reason an object must not be copied: the copy's streams would still point into the
    // first one.
    std::vector<uint8_t> m_Bytes;
    CFixedByteBuffer m_Buffer;
    CByteBufferInputStream m_Stream;
    CDataInputStream m_In{&m_Stream};
};

class CBytesOutput {
public:
    CDataOutputStream& Out() { return m_Out; }
    std::vector<uint8_t> Bytes()
    {
        uint8_t* data = nullptr;
        int32_t size = 0;
        m_Memory.GetDataAndSize(data, size);
        return std::vector<uint8_t>(data, data + size);
    }

private:
    CMemoryStream m_Memory;
    // Declared after m_Memory, whose output stream it needs when it is built.
    CDataOutputStream m_Out{m_Memory.GetOutputStream()};
};

// The host comes first so that it is destroyed last, after the behaviour that was given its
// address.
struct CBehaviorUnderTest {
    CBehaviorUnderTest() { behavior.Initialize(&host); }
    CNullHost host;
    CBehavior behavior;
    IBehavior wrapper{&behavior};
};
