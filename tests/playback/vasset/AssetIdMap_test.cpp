#include "playback/vasset/AssetIdMap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Distinct addresses stand for assets: the map never looks behind them.
CVAsset* Asset(std::vector<char>& storage, size_t n)
{
    return reinterpret_cast<CVAsset*>(&storage[n]);
}

std::vector<uint32_t> WalkedIds(const CAssetIdMap& map)
{
    std::vector<uint32_t> ids;
    for (const auto& [id, asset] : map)
        ids.push_back(id.Data1);
    return ids;
}

std::vector<uint32_t> SortedIds(const CAssetIdMap& map)
{
    std::vector<uint32_t> ids;
    for (const auto& [id, asset] : map.SortedEntries())
        ids.push_back(id.Data1);
    return ids;
}

}  // namespace

// Walks (and sorted copies) go in id order whether the entries came before the first walk or
// after it; look-ups, counts and erasures agree with the walk either way.
TEST(AssetIdMap, WalksInIdOrderBeforeAndAfterTheFirstWalk)
{
    std::vector<char> storage(16);
    CAssetIdMap map;
    for (uint32_t n : {5u, 1u, 9u, 3u})
        EXPECT_TRUE(map.Insert(CGUID(n, 0, 0, 0), Asset(storage, n)));
    EXPECT_FALSE(map.Insert(CGUID(9, 0, 0, 0), Asset(storage, 10)));  // the first one stays
    EXPECT_FALSE(map.Insert(CGUID(11, 0, 0, 0), nullptr));
    map.Erase(CGUID(3, 0, 0, 0));
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(map.Find(CGUID(9, 0, 0, 0)), Asset(storage, 9));
    EXPECT_EQ(map.Find(CGUID(3, 0, 0, 0)), nullptr);
    EXPECT_EQ(SortedIds(map), (std::vector<uint32_t>{1, 5, 9}));
    EXPECT_EQ(WalkedIds(map), (std::vector<uint32_t>{1, 5, 9}));

    map.Insert(CGUID(7, 0, 0, 0), Asset(storage, 7));
    map.Insert(CGUID(0, 0, 0, 0), Asset(storage, 0));
    EXPECT_FALSE(map.EraseIf(CGUID(5, 0, 0, 0), Asset(storage, 6)));  // not that asset's entry
    EXPECT_TRUE(map.EraseIf(CGUID(1, 0, 0, 0), Asset(storage, 1)));
    EXPECT_EQ(WalkedIds(map), (std::vector<uint32_t>{0, 5, 7, 9}));
    EXPECT_EQ(SortedIds(map), (std::vector<uint32_t>{0, 5, 7, 9}));
    EXPECT_EQ(map.size(), 4u);

    CAssetIdMap other;
    other.Insert(CGUID(2, 0, 0, 0), Asset(storage, 2));
    other.Swap(map);
    EXPECT_EQ(WalkedIds(map), (std::vector<uint32_t>{2}));
    EXPECT_EQ(WalkedIds(other), (std::vector<uint32_t>{0, 5, 7, 9}));
    other.Insert(CGUID(6, 0, 0, 0), Asset(storage, 6));
    EXPECT_EQ(WalkedIds(other), (std::vector<uint32_t>{0, 5, 6, 7, 9}));
    other.Clear();
    EXPECT_TRUE(other.empty());
    EXPECT_EQ(other.begin(), other.end());
    EXPECT_EQ(other.Find(CGUID(6, 0, 0, 0)), nullptr);
}
