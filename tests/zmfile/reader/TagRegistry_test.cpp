#include <gtest/gtest.h>

#include <map>
#include <set>

#include "zmfile/cf/PropertyIdMap.h"
#include "zmfile/reader/MediaFileTags.h"
#include "zmfile/reader/TagRegistry.h"
#include "zmfile/reader/TagTables.h"

namespace {

// Every tag that the classifier gives a kind, by kind.
std::map<int32_t, std::set<uint16_t>> TagsByKind()
{
    std::map<int32_t, std::set<uint16_t>> kinds;
    for (uint32_t tag = 0; tag <= 0xFFFF; ++tag)
        if (int32_t kind = GetTagKind(static_cast<uint16_t>(tag)); kind != kKindUnknown)
            kinds[kind].insert(static_cast<uint16_t>(tag));
    return kinds;
}

TEST(TagTables, ClassifierAndTablesAgree)
{
    auto kinds = TagsByKind();
    // Tags per kind; kinds 11 and 17 occur only inside values.
    const std::map<int32_t, size_t> counts = {{1, 12}, {2, 1},   {3, 6},  {4, 59}, {5, 51}, {6, 39}, {7, 22}, {8, 11},
                                              {9, 1},  {10, 19}, {12, 1}, {13, 1}, {14, 1}, {15, 4}, {16, 1}};
    for (auto [kind, count] : counts)
        EXPECT_EQ(kinds[kind].size(), count) << "kind " << kind;
    EXPECT_EQ(kinds.count(kKindStringList), 0u);
    EXPECT_EQ(kinds.count(kKindVector2), 0u);
    for (uint16_t header : {3011, 3012, 3013, 3014, 3015})
        EXPECT_EQ(GetTagKind(header), kKindUnknown);

    // Every value tag has a property row except 3002 and 3010 (which the
    // builder refuses) and 4003 (read only inside parameter groups); the one
    // row without a kind is 15502.
    std::set<uint16_t> rowTags;
    for (const CPropertyTagRow& row : GetPropertyTagTable())
        EXPECT_TRUE(rowTags.insert(row.tag).second) << "tag " << row.tag << " twice";
    EXPECT_EQ(rowTags.size(), 206u);
    for (auto& [kind, tags] : kinds) {
        if (kind == kKindCountedContainer || kind == kKindContainer || kind == kKindParamRecord)
            continue;
        for (uint16_t tag : tags)
            EXPECT_EQ(rowTags.count(tag) == 1, tag != 3002 && tag != 3010 && tag != 4003) << "tag " << tag;
    }
    for (uint16_t tag : rowTags)
        EXPECT_EQ(GetTagKind(tag) == kKindUnknown, tag == 15502) << "tag " << tag;

    // The tags of one id share a kind, except id 0 (a float and a long).
    std::map<int32_t, int32_t> kindOfId;
    for (const CPropertyTagRow& row : GetPropertyTagTable()) {
        auto [at, added] = kindOfId.emplace(row.propertyId, GetTagKind(row.tag));
        bool payloads = at->second == kKindBufferPayload || at->second == kKindFontPayload;
        if (!added && row.propertyId != 0 && !payloads) {
            EXPECT_EQ(at->second, GetTagKind(row.tag)) << "tag " << row.tag;
        }
    }

    // Counted containers are the container table less 2527, which is skipped.
    std::set<uint16_t> containerTags;
    for (const CContainerTagRow& row : GetContainerTagTable())
        containerTags.insert(row.tag);
    EXPECT_EQ(containerTags.size(), 20u);
    containerTags.erase(2527);
    EXPECT_EQ(containerTags, kinds[kKindCountedContainer]);
}

TEST(TagRegistry, LooksUpBothWays)
{
    CTagRegistry registry;
    int32_t id = -1;
    uint16_t tag = 0;
    EXPECT_TRUE(registry.FindPropertyId(3500, id));
    EXPECT_EQ(id, 151);
    EXPECT_TRUE(registry.FindPropertyId(3501, id));
    EXPECT_EQ(id, 151);
    // An id that several families carry is written with its first tag.
    const std::map<int32_t, uint16_t> written = {
        {0, 10000},  {101, 6000}, {102, 6003}, {103, 6004}, {104, 6005}, {105, 6007}, {106, 6001}, {107, 6008},
        {108, 6009}, {113, 4510}, {114, 4507}, {115, 4509}, {142, 7000}, {143, 9521}, {144, 9524}, {151, 3500}};
    for (auto [property, expected] : written) {
        EXPECT_TRUE(registry.FindTag(property, tag));
        EXPECT_EQ(tag, expected) << "id " << property;
    }
    // ... and every tag of it reads back to it.
    for (uint16_t opacity : {7000, 8500, 7505, 9006}) {
        EXPECT_TRUE(registry.FindPropertyId(opacity, id));
        EXPECT_EQ(id, 142);
    }
    EXPECT_TRUE(registry.FindNodeType(2527, id));
    EXPECT_EQ(id, 24);
    EXPECT_TRUE(registry.FindContainerTag(24, tag));
    EXPECT_EQ(tag, 2527);
    EXPECT_TRUE(registry.FindContainerTag(6, tag));
    EXPECT_EQ(tag, 2517);

    // Misses leave the output alone.
    id = 77;
    tag = 77;
    EXPECT_FALSE(registry.FindPropertyId(2527, id));
    EXPECT_FALSE(registry.FindNodeType(2512, id));
    EXPECT_FALSE(registry.FindNodeType(4000, id));
    EXPECT_FALSE(registry.FindContainerTag(9, tag));
    for (int32_t missing : {14, 15, 16, 17, 20, 21, 22, 147, 176, 191, -1})
        EXPECT_FALSE(registry.FindTag(missing, tag)) << "id " << missing;
    EXPECT_EQ(id, 77);
    EXPECT_EQ(tag, 77);

    // 182 distinct ids; container tags and node types pair one to one.
    int distinct = 0;
    for (int32_t property = -1; property <= 200; ++property)
        distinct += registry.FindTag(property, tag) ? 1 : 0;
    EXPECT_EQ(distinct, 182);
    for (const CContainerTagRow& row : GetContainerTagTable()) {
        EXPECT_TRUE(registry.FindNodeType(row.tag, id));
        EXPECT_TRUE(registry.FindContainerTag(id, tag));
        EXPECT_EQ(tag, row.tag);
    }
}

TEST(TagRegistry, EveryPairedRunTimePropertyHasATagButTheUnstoredOnes)
{
    // The run-time properties without a record are the time-context and
    // priority properties kept elsewhere, and run-time 0.
    const std::set<int32_t> unstored = {14, 15, 16, 17, 20, 21, 22, 191};
    CTagRegistry registry;
    for (const CPropertyIdPair& pair : GetPropertyIdTable()) {
        uint16_t tag = 0;
        EXPECT_EQ(registry.FindTag(pair.cfId, tag), unstored.count(pair.cfId) == 0) << "id " << pair.cfId;
    }
}

}  // namespace
