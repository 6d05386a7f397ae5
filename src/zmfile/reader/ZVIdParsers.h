// The two forms of object ids in a media-file body, chosen by the parser kind
// of the file header: 16-byte GUIDs, or 32-bit object numbers that stand for
// GUIDs within one file.
#pragma once

#include <bitset>
#include <memory>
#include <unordered_map>
#include <vector>

#include "zmfile/reader/ZVBasicParser.h"

// Ids stored as the GUID's 16 bytes (four little-endian words).
class ZVGuidIdParser : public ZVBasicParser {
public:
    using ZVBasicParser::ZVBasicParser;
    // Files below revision 4 counted 4 bytes for each 16-byte id.
    uint32_t GetIdSizeCorrection() override { return 12; }
    void ReadObjectId(CRecordInput& stream, CGUID& out) override;
};

// Ids stored as int32 object numbers. Number 1 is the null GUID and 2 the
// all-ones GUID; any other number gets a new GUID the first time it is met,
// and the same GUID every later time in the same walk.
class ZVNumericIdParser : public ZVBasicParser {
public:
    ZVNumericIdParser(CDataInputStream& stream, IParseCallback& callback, uint32_t revision, int32_t headerRecords,
                      uint32_t headerExtra);
    uint32_t GetIdSizeCorrection() override { return 0; }
    void ReadObjectId(CRecordInput& stream, CGUID& out) override;

private:
    // Writers number objects from 1 up, so most numbers fall in a table of
    // blocks indexed by number, which grows with the numbers met without
    // moving what it holds; a number far beyond it goes to the map. The
    // table reaches no further than a few times the count of numbers met,
    // so a file cannot make it large without holding as many ids.
    static constexpr size_t kBlockNumbers = 2048;
    struct CBlock {
        CGUID ids[kBlockNumbers];
        std::bitset<kBlockNumbers> met;
    };

    std::vector<std::unique_ptr<CBlock>> m_Blocks;
    std::unordered_map<int32_t, CGUID> m_Sparse;
    size_t m_Met = 0;
};
