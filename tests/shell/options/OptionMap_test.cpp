/*
 * Checks that the map tests a value against its key before storing it, keeps its pairs in the
 * order of the last Set, and lets merged pairs win over those it already holds.
 */
#include "shell/options/OptionMap.h"

#include <gtest/gtest.h>

namespace {

TEST(OptionMap, ValidatesByKeyAndKeepsTheOldValueOnFailure)
{
    COptionMap map;
    EXPECT_TRUE(map.Set(OPTION_WIDTH, std::string("800")));
    EXPECT_FALSE(map.Set(OPTION_WIDTH, std::string("8 00")));
    EXPECT_FALSE(map.Set(OPTION_WIDTH, std::string("")));
    EXPECT_EQ(map.Get(OPTION_WIDTH).ToUtf8(), "800");
    EXPECT_TRUE(map.Set(15, std::string("1")));
    EXPECT_FALSE(map.Set(22, std::string("1")));
    EXPECT_FALSE(map.Set(0, std::string("x")));
    EXPECT_FALSE(map.Set(26, std::string("x")));
    // An empty text is refused for the width above but accepted here, so emptiness is judged per
    // key.
    EXPECT_TRUE(map.Set(OPTION_FILE, std::string("")));
    EXPECT_TRUE(map.Set(OPTION_RENDERER, std::string("sw")));
    EXPECT_TRUE(map.Get(OPTION_HEIGHT).IsEmpty());
    EXPECT_FALSE(map.Has(OPTION_HEIGHT));
}

TEST(OptionMap, SettingAgainMovesTheKeyToTheEndAndMergeOverrides)
{
    COptionMap file;
    file.Set(OPTION_WIDTH, std::string("1"));
    file.Set(OPTION_VIEW, std::string("Full"));
    file.Set(OPTION_WIDTH, std::string("2"));
    // Three calls leave two pairs, since the second width replaces the first.
    ASSERT_EQ(file.GetPairs().size(), 2u);
    EXPECT_EQ(file.GetPairs()[1].first, OPTION_WIDTH);

    COptionMap effective;
    effective.Set(OPTION_FILE, std::string("/d/index.zm"));
    effective.Set(OPTION_WIDTH, std::string("9"));
    effective.Merge(file);
    EXPECT_EQ(effective.Get(OPTION_WIDTH).ToUtf8(), "2");
    EXPECT_EQ(effective.Get(OPTION_FILE).ToUtf8(), "/d/index.zm");
    // Source and target are the same map here; file, width and view must stay three pairs.
    effective.Merge(effective);
    EXPECT_EQ(effective.GetPairs().size(), 3u);
}

}  // namespace
