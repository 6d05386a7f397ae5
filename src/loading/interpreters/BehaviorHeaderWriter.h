// Writes the header records of a behaviour stream (the container ZVBDecoder
// reads), record by record.
#pragma once

#include <cstdint>

class CDataOutputStream;

constexpr uint16_t kBehaviorMagicTag = 2000;
constexpr uint16_t kBehaviorFlagsTag = 2001;
constexpr uint16_t kBehaviorVersionTag = 2002;
constexpr uint16_t kBehaviorValueTag = 2003;
constexpr uint16_t kBehaviorTerminatorTag = 3999;
constexpr uint16_t kBehaviorBodyTag = 6000;
constexpr uint16_t kBehaviorEndTag = 7999;
constexpr const char16_t* kBehaviorMagicText = u"ZEVRO";
constexpr int32_t kBehaviorFormatVersion = 2;
// The flags, version and value as written.
constexpr int32_t kBehaviorHeaderValue = 2;
// The four header records together.
constexpr int32_t kBehaviorHeaderBytes = 46;

class CBehaviorHeaderWriter {
public:
    explicit CBehaviorHeaderWriter(CDataOutputStream& out) : m_Out(out) {}
    virtual ~CBehaviorHeaderWriter() = default;

    virtual void WriteTag(uint16_t tag, uint32_t length);
    // The tag, the byte length, then the UTF-16 units one by one.
    virtual void WriteTextRecord(uint16_t tag, const char16_t* text);
    virtual void WriteFlags(int32_t flags);
    virtual void WriteVersion(int32_t version);
    virtual void WriteValue(int32_t value);
    // Magic, flags, version and value as the interpreter writes them.
    virtual void WriteHeader();
    // Record 3999 with a 32-bit 0; behaviour streams never carry it.
    virtual void WriteTerminator();

private:
    void WriteWordRecord(uint16_t tag, int32_t value);

    CDataOutputStream& m_Out;
};
