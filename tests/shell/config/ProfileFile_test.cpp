/*
 * Pins down how sectioned key=value text is parsed and looked up. Names match in either case, the
 * first section or key of a name answers, and outer spaces and a matching pair of quotes are
 * dropped from a value. The tests fill an object from text or a path and then query it, and a
 * failed load leaves no keys to list.
 */
#include "shell/config/ProfileFile.h"

#include <gtest/gtest.h>

namespace {

TEST(ProfileFile, NamesCompareWithoutCaseAndTheFirstOfANameWins)
{
    CProfileFile file;
    file.LoadText(
        "; comment\n[ options ]\r\n  View = full \nwidth=1\nWIDTH=2\nnoequals\n[Options]\nQuiet=1\n"
        "[Quoted]\nA=\"x y\"\nB='z'\nC=\"open\n");
    EXPECT_EQ(file.GetString("OPTIONS", "view", "-", 260), "full");
    EXPECT_EQ(file.GetString("Options", "Width", "-", 260), "1");
    EXPECT_EQ(file.GetString("Options", "Quiet", "-", 260), "-");  // the second [Options] is not read
    // Listing keeps both spellings of width although a lookup reaches just the first; a line
    // without an equals sign gives no key.
    EXPECT_EQ(file.GetKeyNames("options", 4096), (std::vector<std::string>{"View", "width", "WIDTH"}));
    EXPECT_EQ(file.GetString("Quoted", "A", "", 260), "x y");
    EXPECT_EQ(file.GetString("Quoted", "B", "", 260), "z");
    EXPECT_EQ(file.GetString("Quoted", "C", "", 260), "\"open");
    EXPECT_EQ(file.GetInt("options", "width", 0), 1);
    EXPECT_EQ(file.GetInt("options", "missing", 7), 7);
    EXPECT_EQ(file.GetInt("missing", "width", 8), 8);
}

TEST(ProfileFile, ResultsAreCutToTheBuffer)
{
    CProfileFile file;
    const std::string longValue(400, 'v');
    file.LoadText("[S]\nkey=" + longValue + "\nabcdef=1\nghijkl=2\n");
    // The size counts the terminator, so 259 of the 400 letters fit.
    EXPECT_EQ(file.GetString("S", "key", "", 260), std::string(259, 'v'));
    // Room for "key", "abcdef" and "gh" with their terminators and the final one.
    EXPECT_EQ(file.GetKeyNames("S", 15), (std::vector<std::string>{"key", "abcdef", "gh"}));
    // "key" takes 4 bytes, "abcde" 6 and the final terminator 1, which fills all 11, so "abcdef"
    // loses its last letter.
    EXPECT_EQ(file.GetKeyNames("S", 11), (std::vector<std::string>{"key", "abcde"}));
}

TEST(ProfileFile, AMissingFileHasNoSections)
{
    CProfileFile file;
    EXPECT_FALSE(file.Load("/nonexistent/startup.cfg"));
    EXPECT_TRUE(file.GetKeyNames("Version", 4096).empty());
}

}  // namespace
