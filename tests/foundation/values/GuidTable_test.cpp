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

}  // namespace
