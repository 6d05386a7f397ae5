#include "zmfile/reader/ZVIdParsers.h"

#include <algorithm>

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

void ZVNumericIdParser::OnBodyLength(uint64_t rootLength)
{
    // About one new number per few hundred bytes of records. The length is
    // only the file's claim: the room made for it stays below the read-ahead
    // window, and the map grows past that as numbers actually arrive.
    constexpr uint64_t kBytesPerNumber = 256;
    constexpr uint64_t kMostReserved = 4096;
    m_Ids.reserve(static_cast<size_t>(std::min(rootLength / kBytesPerNumber, kMostReserved)));
}

void ZVNumericIdParser::ReadObjectId(CRecordInput& stream, CGUID& out)
{
    auto number = stream.Get<int32_t>();
    auto [entry, added] = m_Ids.try_emplace(number);
    if (added)
        entry->second.Create();
    out = entry->second;
}
