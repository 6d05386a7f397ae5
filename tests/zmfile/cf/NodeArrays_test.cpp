/*
 * Runs an owning list of pointers through growth, inserts, erases, shrinking and the handing over
 * of its contents, comparing the stored values in order along the way.
 */
#include "zmfile/cf/CFCompactArray.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

template <class List>
std::vector<int> Values(const List& list)
{
    std::vector<int> out;
    for (const std::unique_ptr<int>& item : list)
        out.push_back(*item);
    return out;
}

// The node's arrays (here of owned ints, as a node's children and records are).
TEST(NodeArrays, KeepOrderThroughInsertsErasesAndRegrowth)
{
    CCFOwnedList<int> list;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    for (int i = 0; i < 100; ++i)
        list.push_back(std::make_unique<int>(i));
    list.insert(list.begin(), std::make_unique<int>(-1));
    list.insert(list.begin() + 50, std::make_unique<int>(1000));
    list.erase(list.begin() + 1);  // 0
    list.erase(list.end() - 1);    // 99
    // Inserting -1 shifts the values up one place, so 1000 goes in at index 50, before 49. Erasing
    // 0 moves it to index 49, and the loop rebuilds that: -1, 1 to 48, 1000, then 49 to 98.
    std::vector<int> expected{-1};
    for (int i = 1; i < 99; ++i) {
        if (expected.size() == 49)
            expected.push_back(1000);
        expected.push_back(i);
    }
    EXPECT_EQ(Values(list), expected);
    EXPECT_EQ(*list.front(), -1);
    EXPECT_EQ(**(list.end() - 1), 98);

    list.shrink_to_fit();
    EXPECT_EQ(list.capacity(), list.size());
    EXPECT_EQ(Values(list), expected);

    CCFOwnedList<int> moved(std::move(list));
    EXPECT_TRUE(list.empty());
    std::vector<std::unique_ptr<int>> taken = moved.TakeAll();
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(moved.capacity(), 0u);
    ASSERT_EQ(taken.size(), expected.size());
    EXPECT_EQ(*taken[49], 1000);

    // The list must stay usable after TakeAll has left it without capacity.
    moved.push_back(std::make_unique<int>(5));
    moved.clear();
    EXPECT_TRUE(moved.empty());
}

}  // namespace
