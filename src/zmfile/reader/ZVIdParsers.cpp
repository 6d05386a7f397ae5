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

void ZVNumericIdParser::OnBodyLength(uint64_t rootLength)
{
    // About one new number per few hundred bytes of records. The length is
    // only the file's claim: the room made for it stays below the read-ahead
    // window, and the table grows past that as numbers actually arrive.
    constexpr uint64_t kBytesPerNumber = 256;
    constexpr uint64_t kMostReserved = CRecordInput::kWindowBytes / 2 / sizeof(CNumbered);
    m_Dense.reserve(static_cast<size_t>(std::min(rootLength / kBytesPerNumber, kMostReserved)));
}

void ZVNumericIdParser::ReadObjectId(CRecordInput& stream, CGUID& out)
{
    auto number = stream.Get<int32_t>();
    if (number == 1 || number == 2) {
        out = number == 1 ? kNumberOne : kNumberTwo;
        return;
    }
    const auto index = static_cast<size_t>(static_cast<uint32_t>(number));
    constexpr size_t kFirstRoom = 1024;
    const size_t room = std::max(4 * m_Met, kFirstRoom);
    if (number >= 0 && index >= m_Dense.size() && index < room)
        m_Dense.resize(std::min(std::max(index + 1, 2 * m_Dense.size()), room));
    const bool dense = number >= 0 && index < m_Dense.size();
    CNumbered& entry = dense ? m_Dense[index] : m_Sparse[number];
    if (!entry.met) {
        // A number met while the table was shorter sits in the map.
        auto earlier = dense && !m_Sparse.empty() ? m_Sparse.find(number) : m_Sparse.end();
        if (earlier != m_Sparse.end()) {
            entry = earlier->second;
        } else {
            entry.id.Create();
            entry.met = true;
            ++m_Met;
        }
    }
    out = entry.id;
}
