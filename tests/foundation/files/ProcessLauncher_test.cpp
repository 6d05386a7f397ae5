#include "foundation/files/ProcessLauncher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ProcessLauncherTest, CommandLinesSplitIntoTheirWords)
{
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"", {}},
        {"  prog  a\tb ", {"prog", "a", "b"}},
        {R"(prog "one two" "say \"hi\"")", {"prog", "one two", R"(say "hi")"}},
        {R"(prog 'a "b" \c' x'y z'w)", {"prog", R"(a "b" \c)", "xy zw"}},
        {R"(prog a\ b \"c "" '')", {"prog", "a b", R"("c)", "", ""}},
        {R"(prog "C:\dir\" x)", {"prog", R"(C:\dir" x)"}},
        {R"(prog $(rm -rf x) ; `id` | a & b)", {"prog", "$(rm", "-rf", "x)", ";", "`id`", "|", "a", "&", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SplitCommandLine(c.line), c.words);
    }
}

// A program is found on the path and reaped in the background.
TEST(ProcessLauncherTest, AProgramStartsAndOnlyAProgramDoes)
{
    EXPECT_TRUE(StartProgram({"true", "ignored argument"}));
    EXPECT_FALSE(StartProgram({}));
    EXPECT_FALSE(StartProgram({""}));
    EXPECT_FALSE(StartProgram({"zm-no-such-program-anywhere"}));
}
