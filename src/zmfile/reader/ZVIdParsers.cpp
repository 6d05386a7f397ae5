/*
 * Turns the object ids of a body into GUIDs. One parser assembles them from stored words; the
 * other maps numbers to GUIDs through a block table and a map, and the count of numbers met across
 * both sets how far the table may grow. The mapping belongs to the parser object, so a number
 * keeps its GUID as long as that object lives.
 */
#include "zmfile/reader/ZVIdParsers.h"

#include <algorithm>

void ZVGuidIdParser::ReadObjectId(CRecordInput& stream, CGUID& out)
{
    uint32_t words[4];
    for (uint32_t& word : words)
        word = stream.Get<uint32_t>();
    out = CGUID(words[0], words[1], words[2], words[3]);
}

namespace {

// Numbers 1 and 2 stand for these two; no other number gives either.
const CGUID kNumberOne;
const CGUID kNumberTwo(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);

}  // namespace

ZVNumericIdParser::ZVNumericIdParser(CDataInputStream& stream, IParseCallback& callback, uint32_t revision,
                                     int32_t headerRecords, uint32_t headerExtra)
    : ZVBasicParser(stream, callback, revision, headerRecords, headerExtra)
{
}

void ZVNumericIdParser::ReadObjectId(CRecordInput& stream, CGUID& out)
{
    auto number = stream.Get<int32_t>();
    if (number == 1 || number == 2) {
        out = number == 1 ? kNumberOne : kNumberTwo;
        return;
    }
    const auto index = static_cast<size_t>(static_cast<uint32_t>(number));
    const size_t block = index / kBlockNumbers;
    constexpr size_t kFirstRoom = 1024;
    // With 600 numbers met the limit is 2400, so number 2100 adds block 1; with none met it is
    // 1024, and number 5000 goes to the map.
    if (number >= 0 && block >= m_Blocks.size() && index < std::max(4 * m_Met, kFirstRoom))
        m_Blocks.resize(block + 1);
    if (number < 0 || block >= m_Blocks.size()) {
        auto [entry, added] = m_Sparse.try_emplace(number);
        if (added) {
            entry->second.Create();
            ++m_Met;
        }
        out = entry->second;
        return;
    }
    std::unique_ptr<CBlock>& numbers = m_Blocks[block];
    // Growing the table adds null pointers; a block is allocated when a number first falls in it.
    if (!numbers)
        numbers = std::make_unique<CBlock>();
    const size_t slot = index % kBlockNumbers;
    CGUID& id = numbers->ids[slot];
    if (!numbers->met[slot]) {
        // A number met while the table was shorter sits in the map.
        auto earlier = m_Sparse.empty() ? m_Sparse.end() : m_Sparse.find(number);
        if (earlier != m_Sparse.end()) {
            // The number was counted when it entered the map, so m_Met stays as it is.
            id = earlier->second;
        } else {
            id.Create();
            ++m_Met;
        }
        numbers->met[slot] = true;
    }
    out = id;
}
