/*
 * Tests the in-memory key tree on its own, without the settings classes above it. Paths are
 * normalised and compared without case, values need an existing key, and failures come back as
 * registry status codes. The cases sit at the edges: names at the length limit, the root under its
 * several spellings, and sibling keys whose names begin alike.
 */
#include "foundation/settings/RegistryHive.h"

#include <gtest/gtest.h>

namespace {

// A DWORD is stored as four bytes with the lowest first, so Dword(30) is 30, 0, 0, 0.
CRegistryValue Dword(uint8_t low)
{
    return {kRegDword, {low, 0, 0, 0}};
}

TEST(RegistryHive, NormalizesPathsAndRefusesNamesTheStoreCannotHold)
{
    const std::string longName(kRegistryMaxKeyNameBytes, 'k');
    std::string deep;
    // Running up to and including the limit gives one level more than is allowed.
    for (size_t i = 0; i <= kRegistryMaxKeyDepth; ++i)
        deep += "d\\";
    // Leading, trailing and doubled backslashes vanish. An empty path and a lone backslash are
    // both valid and mean the root. Brackets are ordinary characters, while newline and tab are
    // refused.
    const struct {
        std::string path;
        bool accepted;
        std::string normalized;
    } cases[] = {
        {"Software\\Zevro\\ZMPlayer\\", true, "Software\\Zevro\\ZMPlayer"},
        {"\\\\a\\\\b\\", true, "a\\b"},
        {"", true, ""},
        {"\\", true, ""},
        {"a]b\\[c", true, "a]b\\[c"},
        {longName, true, longName},
        {longName + "k", false, ""},
        {"a\nb", false, ""},
        {"tab\there", false, ""},
        {deep, false, ""},
    };
    for (const auto& c : cases) {
        // Filled beforehand so that an accepted path that normalises to nothing must visibly clear
        // it. The content after a refusal is not checked.
        std::string normalized = "stale";
        EXPECT_EQ(CRegistryHive::NormalizePath(c.path, normalized), c.accepted) << c.path;
        if (c.accepted) {
            EXPECT_EQ(normalized, c.normalized) << c.path;
        }
    }
}

TEST(RegistryHive, NamesMatchWithoutCaseAndKeepTheCaseFirstWritten)
{
    CRegistryHive hive;
    ASSERT_EQ(hive.CreateKey("Software\\Zevro\\Client\\3.0\\Preferences"), kRegSuccess);
    // The two levels that exist keep their first spelling and only the new one takes the case
    // given here, so the stored path is a mix. The map itself is keyed by the lower-case path.
    ASSERT_EQ(hive.CreateKey("SOFTWARE\\zevro\\ZMPlayer"), kRegSuccess);
    EXPECT_TRUE(hive.HasKey("software\\ZEVRO\\client\\3.0"));
    EXPECT_EQ(hive.GetKeys().at("software\\zevro\\zmplayer").path, "Software\\Zevro\\ZMPlayer");

    EXPECT_EQ(hive.SetValue("software\\zevro\\zmplayer", "MaxFPS", Dword(30)), kRegSuccess);
    // Replaces the data of the same value, while the name stays MaxFPS as first written.
    EXPECT_EQ(hive.SetValue("Software\\Zevro\\ZMPlayer", "MAXFPS", Dword(60)), kRegSuccess);
    CRegistryValue value;
    ASSERT_EQ(hive.QueryValue("Software\\Zevro\\ZMPlayer\\", "maxfps", value), kRegSuccess);
    EXPECT_EQ(value, Dword(60));

    std::vector<std::string> keys, values;
    ASSERT_EQ(hive.EnumerateKey("Software\\Zevro\\ZMPlayer", keys, values), kRegSuccess);
    EXPECT_EQ(values, std::vector<std::string>{"MaxFPS"});
    ASSERT_EQ(hive.EnumerateKey("software\\zevro", keys, values), kRegSuccess);
    EXPECT_EQ(keys, (std::vector<std::string>{"Client", "ZMPlayer"}));
    // Lists direct children only, and replaces what the vector held from the call before.
    ASSERT_EQ(hive.EnumerateKey("", keys, values), kRegSuccess);
    EXPECT_EQ(keys, std::vector<std::string>{"Software"});
}

TEST(RegistryHive, MissingKeysAndValuesAreNotFound)
{
    CRegistryHive hive;
    CRegistryValue value;
    std::vector<std::string> keys, values;
    EXPECT_EQ(hive.QueryValue("a", "v", value), kRegFileNotFound);
    EXPECT_EQ(hive.SetValue("a", "v", Dword(1)), kRegFileNotFound);  // keys are created first
    EXPECT_EQ(hive.DeleteValue("a", "v"), kRegFileNotFound);
    EXPECT_EQ(hive.DeleteKeyTree("a"), kRegFileNotFound);
    EXPECT_EQ(hive.EnumerateKey("a", keys, values), kRegFileNotFound);
    // Writing to a malformed path reports a missing key. Only CreateKey tells the two cases apart.
    EXPECT_EQ(hive.SetValue("a\nb", "v", Dword(1)), kRegFileNotFound);
    EXPECT_EQ(hive.CreateKey("a\nb"), kRegBadKey);
    EXPECT_EQ(hive.SetValue("", std::string(kRegistryMaxValueNameBytes + 1, 'n'), Dword(1)), kRegInvalidParameter);

    // The root exists in a fresh hive, so no CreateKey is needed before this write.
    EXPECT_EQ(hive.SetValue("", "", Dword(1)), kRegSuccess);  // the root's unnamed value
    EXPECT_EQ(hive.DeleteValue("", ""), kRegSuccess);
    EXPECT_EQ(hive.DeleteValue("", ""), kRegFileNotFound);
}

TEST(RegistryHive, DeletingAKeyTakesItsTreeAndNothingBeside)
{
    CRegistryHive hive;
    // Several siblings share the text "a\b" with the deleted key without lying below it. In byte
    // order a space sorts before the backslash and ] right after it, so "a\b c" falls between
    // "a\b" and "a\b\c". Matching a bare prefix would delete too much, and stopping at the first
    // stranger too little.
    for (const char* path : {"a\\b\\c\\d", "a\\bc", "a\\b c", "a\\b]", "ab", "a\\b\\e"})
        ASSERT_EQ(hive.CreateKey(path), kRegSuccess) << path;
    ASSERT_EQ(hive.SetValue("a\\b\\c", "v", Dword(1)), kRegSuccess);

    EXPECT_EQ(hive.DeleteKeyTree("A\\B"), kRegSuccess);
    for (const char* gone : {"a\\b", "a\\b\\c", "a\\b\\c\\d", "a\\b\\e"})
        EXPECT_FALSE(hive.HasKey(gone)) << gone;
    for (const char* kept : {"a", "a\\bc", "a\\b c", "a\\b]", "ab"})
        EXPECT_TRUE(hive.HasKey(kept)) << kept;

    // Neither spelling of the root deletes the whole hive.
    for (const char* root : {"", "\\", "\\\\\\"})
        EXPECT_EQ(hive.DeleteKeyTree(root), kRegInvalidParameter) << root;
    EXPECT_TRUE(hive.HasKey("ab"));
}

}  // namespace
