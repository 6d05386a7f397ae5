#include "foundation/values/GuidTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(GuidTable, KeepsTheFirstPointerOfAnIdAndFindsOnlyWhatWasStored)
{
    CGuidPointerTable<int> table;
    int a = 1, b = 2;
    const CGUID id(7, 8, 9, 10);
    EXPECT_EQ(table.Find(id), nullptr);
    EXPECT_TRUE(table.Insert(id, &a));
    EXPECT_FALSE(table.Insert(id, &b));
    EXPECT_EQ(table.Find(id), &a);
    EXPECT_EQ(table.Find(CGUID(7, 8, 9, 11)), nullptr);
    EXPECT_EQ(table.Find(CGUID()), nullptr);
    EXPECT_EQ(table.Size(), 1u);
    table.Clear();
    EXPECT_EQ(table.Find(id), nullptr);
    EXPECT_EQ(table.Size(), 0u);
}

TEST(GuidTable, EveryIdSurvivesGrowth)
{
    // Numbered ids that differ in one word only, as a file's often do, and the null id.
    CGuidPointerTable<int> table;
    std::vector<int> values(20000);
    for (uint32_t i = 0; i < values.size(); ++i)
        ASSERT_TRUE(table.Insert(CGUID(i, 0, 0, 0), &values[i]));
    for (uint32_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(table.Find(CGUID(i, 0, 0, 0)), &values[i]) << i;
    EXPECT_EQ(table.Find(CGUID(20000, 0, 0, 0)), nullptr);
    EXPECT_EQ(table.Size(), values.size());
}

// Erasing closes the gap in each run of probes: after a scattered half of the
// ids goes, every other id is still found (each at the end of its probe run
// or before it), the erased ones are not, and they can come back.
TEST(GuidTable, ErasedIdsGoAndTheRestAreStillFound)
{
    CGuidPointerTable<int> table;
    std::vector<int> values(3000);
    auto id = [](uint32_t i) { return CGUID(i * 2654435761u, i % 7, 0, i % 3); };
    for (uint32_t i = 0; i < values.size(); ++i)
        ASSERT_TRUE(table.Insert(id(i), &values[i]));
    auto erased = [](uint32_t i) { return (i * 7919u) % 5 < 3; };
    for (uint32_t i = 0; i < values.size(); ++i) {
        if (erased(i)) {
            ASSERT_TRUE(table.Erase(id(i))) << i;
        }
    }
    EXPECT_FALSE(table.Erase(id(0)));  // gone already
    EXPECT_FALSE(table.Erase(CGUID(1, 2, 3, 4)));
    size_t left = 0;
    for (uint32_t i = 0; i < values.size(); ++i) {
        ASSERT_EQ(table.Find(id(i)), erased(i) ? nullptr : &values[i]) << i;
        left += erased(i) ? 0 : 1;
    }
    EXPECT_EQ(table.Size(), left);
    for (uint32_t i = 0; i < values.size(); ++i) {
        if (erased(i)) {
            ASSERT_TRUE(table.Insert(id(i), &values[i])) << i;
        }
    }
    for (uint32_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(table.Find(id(i)), &values[i]) << i;
    EXPECT_FALSE(CGuidPointerTable<int>().Erase(id(1)));  // an empty table
}

}  // namespace
