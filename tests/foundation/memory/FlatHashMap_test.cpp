#include "foundation/memory/FlatHashMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keys that are neighbouring addresses, as a presentation's objects are, with
// values that own memory: after growth and the erasure of a scattered part,
// each key left still has its own value, and an erased key comes back anew.
TEST(FlatHashMap, AddressKeysKeepTheirValuesThroughGrowthAndErasure)
{
    std::vector<int> objects(5000);
    CPointerHashMap<const int*, std::string> map;
    for (size_t i = 0; i < objects.size(); ++i)
        ASSERT_TRUE(map.Insert(&objects[i], std::to_string(i)).second);
    const auto [kept, added] = map.Insert(&objects[3], "again");
    EXPECT_FALSE(added);
    EXPECT_EQ(*kept, "3");

    auto erased = [](size_t i) { return (i * 7919u) % 5 < 3; };
    for (size_t i = 0; i < objects.size(); ++i) {
        if (erased(i)) {
            ASSERT_TRUE(map.Erase(&objects[i])) << i;
        }
    }
    EXPECT_FALSE(map.Erase(&objects[0]));
    size_t left = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        const std::string* value = map.Find(&objects[i]);
        if (erased(i)) {
            ASSERT_EQ(value, nullptr) << i;
        } else {
            ASSERT_NE(value, nullptr) << i;
            EXPECT_EQ(*value, std::to_string(i));
            ++left;
        }
    }
    EXPECT_EQ(map.Size(), left);
    EXPECT_TRUE(map.Insert(&objects[0], "back").second);
    EXPECT_EQ(*map.Find(&objects[0]), "back");
    map.Clear();
    EXPECT_TRUE(map.Empty());
    EXPECT_EQ(map.Find(&objects[1]), nullptr);
}

}  // namespace
