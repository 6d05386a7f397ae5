/*
 * Checks the two-way mapping between run-time and canonical-form property ids. Hand-picked pairs
 * are looked up in both directions, then the whole table is walked for duplicates and
 * disagreement, and finally ids without a partner are tried.
 */
#include <gtest/gtest.h>

#include <set>

#include "zmfile/cf/PropertyIdMap.h"

namespace {

TEST(PropertyIdMap, SpotRowsInBothDirections)
{
    struct Row {
        int32_t runtimeId;
        int32_t cfId;
    };
    const Row rows[] = {
        {2, 1},      // ParentId
        {14, 7},     // Width
        {51, 30},    // Rotation of a node
        {123, 88},   // Rotation of a material
        {140, 101},  // Volume
        {164, 113},  // Rate of a time context
        {197, 142},  // Opacity
        {201, 144},  // UnresolvedRemoteSource
        {0, 191},
    };
    for (const Row& row : rows) {
        // No row expects -1, so a lookup that returned true without writing its output would still
        // fail here.
        int32_t cf = -1, runtime = -1;
        EXPECT_TRUE(RuntimeToCFPropertyId(row.runtimeId, cf));
        EXPECT_EQ(cf, row.cfId);
        EXPECT_TRUE(CFToRuntimePropertyId(row.cfId, runtime));
        EXPECT_EQ(runtime, row.runtimeId);
    }
}

TEST(PropertyIdMap, EachIdOccursOnceAndBothDirectionsAgree)
{
    const auto table = GetPropertyIdTable();
    ASSERT_EQ(table.size(), static_cast<size_t>(kPropertyIdPairCount));
    std::set<int32_t> runtimeIds, cfIds;
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_TRUE(runtimeIds.insert(table[i].runtimeId).second) << "run-time id " << table[i].runtimeId;
        EXPECT_TRUE(cfIds.insert(table[i].cfId).second) << "canonical-form id " << table[i].cfId;
        int32_t cf = -1, runtime = -1;
        EXPECT_TRUE(RuntimeToCFPropertyId(table[i].runtimeId, cf) && cf == table[i].cfId);
        EXPECT_TRUE(CFToRuntimePropertyId(table[i].cfId, runtime) && runtime == table[i].runtimeId);
        // Paired canonical-form ids follow the run-time order: the position in the table.
        if (i + 1 < table.size()) {
            // Index 0 must hold canonical-form id 1, index 1 id 2, and so on. The last pair is
            // exempt, which leaves room for 191, an id outside the unbroken run.
            EXPECT_EQ(table[i].cfId, static_cast<int32_t>(i) + 1);
        }
    }
}

TEST(PropertyIdMap, UnpairedIdsLeaveTheOutputAlone)
{
    // The same variable goes through all the failing lookups, so a write by one of them shows in
    // the final comparison.
    int32_t out = 1234;
    EXPECT_FALSE(CFToRuntimePropertyId(149, out));  // the class code
    EXPECT_FALSE(CFToRuntimePropertyId(0, out));
    EXPECT_FALSE(CFToRuntimePropertyId(145, out));
    EXPECT_FALSE(RuntimeToCFPropertyId(1, out));
    EXPECT_FALSE(RuntimeToCFPropertyId(-5, out));
    EXPECT_EQ(out, 1234);
}

}  // namespace
