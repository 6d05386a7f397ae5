#include "zmfile/reader/ZVIdParsers.h"

void ZVGuidIdParser::ReadObjectId(CRecordInput& stream, CGUID& out)
{
    uint32_t words[4];
    for (uint32_t& word : words)
        word = stream.Get<uint32_t>();
    out = CGUID(words[0], words[1], words[2], words[3]);
}

ZVNumericIdParser::ZVNumericIdParser(CDataInputStream& stream, IParseCallback& callback, uint32_t revision,
                                     int32_t headerRecords, uint32_t headerExtra)
    : ZVBasicParser(stream, callback, revision, headerRecords, headerExtra)
{
    m_Ids.emplace(1, CGUID());
    m_Ids.emplace(2, CGUID(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu));
}

void ZVNumericIdParser::ReadObjectId(CRecordInput& stream, CGUID& out)
{
    auto number = stream.Get<int32_t>();
    auto [entry, added] = m_Ids.try_emplace(number);
    if (added)
        entry->second.Create();
    out = entry->second;
}
