/*
 * Writes tagged records to an output stream, each a 16-bit tag, a 32-bit payload length in bytes
 * and the payload.
 */
#include "loading/interpreters/BehaviorHeaderWriter.h"

#include <string_view>

#include "foundation/bytes/DataStream.h"

void CBehaviorHeaderWriter::WriteTag(uint16_t tag, uint32_t length)
{
    m_Out.Write(tag).Write(length);
}

void CBehaviorHeaderWriter::WriteTextRecord(uint16_t tag, const char16_t* text)
{
    // A null text becomes a record of length 0.
    const std::u16string_view units(text ? text : u"");
    WriteTag(tag, static_cast<uint32_t>(units.size() * 2));
    for (const char16_t unit : units)
        m_Out.Write(unit);
}

void CBehaviorHeaderWriter::WriteWordRecord(uint16_t tag, int32_t value)
{
    WriteTag(tag, 4);
    m_Out.Write(value);
}

void CBehaviorHeaderWriter::WriteFlags(int32_t flags)
{
    WriteWordRecord(kBehaviorFlagsTag, flags);
}

void CBehaviorHeaderWriter::WriteVersion(int32_t version)
{
    WriteWordRecord(kBehaviorVersionTag, version);
}

void CBehaviorHeaderWriter::WriteValue(int32_t value)
{
    WriteWordRecord(kBehaviorValueTag, value);
}

// The order is the one ZVBDecoder::ReadHeader expects. The size adds up to kBehaviorHeaderBytes:
// four times 6 bytes of tag and length, 10 for the five magic units and three times 4 for the
// numbers, 46 in all.
void CBehaviorHeaderWriter::WriteHeader()
{
    WriteTextRecord(kBehaviorMagicTag, kBehaviorMagicText);
    WriteFlags(kBehaviorHeaderValue);
    WriteVersion(kBehaviorFormatVersion);
    WriteValue(kBehaviorHeaderValue);
}

void CBehaviorHeaderWriter::WriteTerminator()
{
    WriteWordRecord(kBehaviorTerminatorTag, 0);
}
