/*
 * Checks the way from a command line to the frame's options. Split cuts a line into tokens, Parse
 * groups them into a bare argument and options with their values, and ParseCommandLine turns those
 * into map entries and direct fields of the frame options. Input may be one line, which is split,
 * or a list of arguments, which is taken as it stands. Join goes the other way and writes a list
 * as a line that can be parsed again.
 */
#include "shell/options/CommandLine.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "shell/options/FrameOptions.h"

namespace {

// Relative file names are put behind this folder, while absolute paths and web addresses are kept
// without it.
const CString kBase(u"/base/dir/");

// Copies the pairs into a sorted map of plain strings, so a comparison does not depend on the
// order in which options were stored.
std::map<int32_t, std::string> MapOf(const COptionMap& map)
{
    std::map<int32_t, std::string> result;
    for (const auto& [key, value] : map.GetPairs())
        result[key] = value.ToUtf8();
    return result;
}

TEST(CommandLineSplit, QuotesGroupBlanksAndLeaveEmptyTokensBehind)
{
    using Tokens = std::vector<std::string>;
    // The closing quote ends one token and the blank after it ends another, empty one. Callers of
    // Split have to expect such tokens.
    EXPECT_EQ(CCommandLine::Split("-file \"/a b/c.zm\" -w 640", ' '), (Tokens{"-file", "/a b/c.zm", "", "-w", "640"}));
    EXPECT_EQ(CCommandLine::Split("a  b", ' '), (Tokens{"a", "", "b"}));
    // Text before an opening quote is dropped; an open quote runs to the end.
    EXPECT_EQ(CCommandLine::Split("ab\"cd ef", ' '), (Tokens{"cd ef"}));
    // An empty line gives no token at all, not a single empty one.
    EXPECT_EQ(CCommandLine::Split("", ' '), Tokens{});
}

// A file's name is whatever its maker chose: as one argument it is one
// file, never options of the maker's choosing.
TEST(CommandLineArguments, EachArgumentStaysOneWhateverItHolds)
{
    // Read as a line, the quote after "x" would close the name and the rest would become options
    // of its own.
    const std::string hostile = "x\" -d exit -v full -loadDuration http://evil.example/ \".zm";
    CFrameOptions frame;
    ParseCommandLine(frame, std::vector<std::string>{hostile}, kBase);
    // The whole argument, quotes included, becomes one file name behind the base folder, and no
    // other option appears in the map.
    EXPECT_EQ(MapOf(frame.commandLineMap), (std::map<int32_t, std::string>{{OPTION_FILE, "/base/dir/" + hostile}}));

    CFrameOptions plain;
    ParseCommandLine(plain, std::vector<std::string>{"-file", "/a b/c.zm", "-w", "640"}, kBase);
    EXPECT_EQ(MapOf(plain.commandLineMap),
              (std::map<int32_t, std::string>{{OPTION_FILE, "/a b/c.zm"}, {OPTION_WIDTH, "640"}}));

    // The line plug-ins are shown reads back as the same arguments, less
    // the quotes it has no way to write.
    const std::vector<std::string> arguments{hostile, "-w", "640", "-q", "a b"};
    const std::string line = CCommandLine::Join(arguments);
    // Just the arguments with blanks are put in quotes. Quotes inside an argument are dropped,
    // since they would end it early when the line is read again.
    EXPECT_EQ(line, "\"x -d exit -v full -loadDuration http://evil.example/ .zm\" -w 640 -q \"a b\"");
    CCommandLine shown;
    shown.Parse(line);
    EXPECT_EQ(shown.GetBareArgument(), "x -d exit -v full -loadDuration http://evil.example/ .zm");
    // The "-d" is still inside the quoted bare argument, so reading the line back does not turn it
    // into an option.
    EXPECT_FALSE(shown.Has("-d"));
    EXPECT_EQ(shown.GetValue("-w", 0), "640");
    EXPECT_EQ(shown.GetValue("-q", 0), "a b");
}

TEST(CommandLineGroup, ValuesFollowTheFirstOccurrenceAndLookupsAreExact)
{
    CCommandLine line;
    // The result is the number of option groups: two of -d and one of -x. The "-1" opens no group,
    // because it is taken as a negative number and so as a value.
    EXPECT_EQ(line.Parse("bare -d exit switch -d splash -1 -x"), 3);
    EXPECT_EQ(line.GetBareArgument(), "bare");
    // "-1" after the second -d's "splash" goes to the first -d.
    EXPECT_EQ(line.GetCount("-d"), 3);
    // Lookups by name use the first -d group, which holds exit, switch and -1. The second group
    // can be reached only through GetOptions.
    EXPECT_EQ(line.GetValue("-d", 1), "switch");
    EXPECT_EQ(line.GetValue("-d", 2), "-1");
    ASSERT_EQ(line.GetOptions().size(), 3u);
    EXPECT_EQ(line.GetOptions()[1].second, std::vector<std::string>{"splash"});
    EXPECT_EQ(line.GetCount("-x"), 1);
    // An option without values counts as having one empty value, so the default is not used. A
    // count of -1 is what marks an option as absent, as for "-D", which differs from "-d" in case.
    EXPECT_EQ(line.GetValue("-x", 0, "none"), "");
    EXPECT_EQ(line.GetCount("-D"), -1);
    EXPECT_EQ(line.GetValue("-D", 0, "none"), "none");
    EXPECT_FALSE(line.Has("-"));

    // Parsing again replaces the earlier result, so no option of the first line is left.
    line.Parse("a b");  // a second token without an option before it is dropped
    EXPECT_EQ(line.GetBareArgument(), "a");
    EXPECT_TRUE(line.GetOptions().empty());
}

// The map is the complete expected result, so an entry that should not be there fails a case just
// as a missing one does.
struct OptionCase {
    const char* line;
    std::map<int32_t, std::string> expected;
};

class OptionTable : public testing::TestWithParam<OptionCase> {};

// Where two spellings of an option are given, the longer one wins whatever the order: "-width 1 -w
// 2" gives 1, and -file goes before -f, which goes before a bare name. A value that does not fit,
// such as "12a" for a width, leaves the option out instead of storing a default.
TEST_P(OptionTable, GivesTheExpectedMap)
{
    CFrameOptions frame;
    ParseCommandLine(frame, GetParam().line, kBase);
    EXPECT_EQ(MapOf(frame.commandLineMap), GetParam().expected) << GetParam().line;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(EveryOptionAndAlias, OptionTable, testing::Values(
    OptionCase{"", {}},
    OptionCase{"show.zm", {{OPTION_FILE, "/base/dir/show.zm"}}},
    OptionCase{"-f sub/a.zm", {{OPTION_FILE, "/base/dir/sub/a.zm"}}},
    OptionCase{"-file \"/p with blank/a.zm\" -w 640", {{OPTION_FILE, "/p with blank/a.zm"}, {OPTION_WIDTH, "640"}}},
    // Only a name written as an address has its "%XX" decoded; a path is the file's name.
    OptionCase{"-file a%20b.zm", {{OPTION_FILE, "/base/dir/a%20b.zm"}}},
    OptionCase{"-file file:///x/a%20b.zm", {{OPTION_FILE, "/x/a b.zm"}}},
    OptionCase{"http:%2F%2F127.0.0.1%2Fnet.zm", {{OPTION_FILE, "/base/dir/http:%2F%2F127.0.0.1%2Fnet.zm"}}},
    OptionCase{"-file file:///x/y.zm", {{OPTION_FILE, "/x/y.zm"}}},
    OptionCase{"-f http://host/p.zm", {{OPTION_FILE, "http://host/p.zm"}}},
    OptionCase{"bare.zm -f f.zm -file file.zm", {{OPTION_FILE, "/base/dir/file.zm"}}},
    OptionCase{"bare.zm -f f.zm", {{OPTION_FILE, "/base/dir/f.zm"}}},
    OptionCase{"-coop 0", {{OPTION_COOP, "0"}}},
    OptionCase{"-cooperativemode 2", {{OPTION_COOP, "2"}}},
    OptionCase{"-w 800 -h 600", {{OPTION_WIDTH, "800"}, {OPTION_HEIGHT, "600"}}},
    OptionCase{"-width 1 -w 2 -height 3 -h 4", {{OPTION_WIDTH, "1"}, {OPTION_HEIGHT, "3"}}},
    OptionCase{"-w -200", {}},
    OptionCase{"-w 12a -h +5", {}},
    OptionCase{"-pw 10 -ph 20", {{OPTION_PWIDTH, "10"}, {OPTION_PHEIGHT, "20"}}},
    OptionCase{"-pwidth 11 -pheight 21", {{OPTION_PWIDTH, "11"}, {OPTION_PHEIGHT, "21"}}},
    OptionCase{"-presentationwidth 12 -presentationheight 22", {{OPTION_PWIDTH, "12"}, {OPTION_PHEIGHT, "22"}}},
    OptionCase{"-s ASPECT", {{OPTION_SCALE, "ASPECT"}}},
    OptionCase{"-scale exact", {{OPTION_SCALE, "exact"}}},
    OptionCase{"-s wide", {}},
    OptionCase{"-b #FF8000", {{OPTION_BORDERCOLOR, "#FF8000"}}},
    OptionCase{"-bordercolor orange", {{OPTION_BORDERCOLOR, "orange"}}},
    OptionCase{"-v full", {{OPTION_VIEW, "full"}}},
    OptionCase{"-view Compact", {{OPTION_VIEW, "Compact"}}},
    OptionCase{"-v big", {}},
    OptionCase{"-q", {{OPTION_QUIET, "1"}}},
    OptionCase{"-quiet no", {{OPTION_QUIET, "1"}}},
    OptionCase{"-fr dx7", {{OPTION_RENDERER, "dx7"}}},
    OptionCase{"-fr GL2", {}},
    OptionCase{"-GL_OFF -DX7_OFF -SW_OFF", {{OPTION_GL_OFF, "1"}, {OPTION_DX7_OFF, "1"}, {OPTION_SW_OFF, "1"}}},
    OptionCase{"-gl_off", {}},
    OptionCase{"-d exit switch", {{OPTION_DISABLE_EXIT, "1"}, {OPTION_DISABLE_SWITCH, "1"}}},
    OptionCase{"-d exit -d switch", {{OPTION_DISABLE_EXIT, "1"}}},
    OptionCase{"-disable SPLASH plugins pwnds other", {{OPTION_DISABLE_SPLASH, "1"}, {OPTION_DISABLE_PLUGINS, "1"},
                                                       {OPTION_DISABLE_PWNDS, "1"}}},
    OptionCase{"-t x", {{OPTION_TEST, "x"}}},
    OptionCase{"-test", {{OPTION_TEST, ""}}},
    OptionCase{"-testInfo info.zm", {{OPTION_FILE, "info.zm"}}},
    OptionCase{"-speedTest 30 http://r/", {{OPTION_SPEEDTEST, "30"}, {OPTION_SPEEDTEST_URL, "http://r/"}}},
    OptionCase{"-speedTest fast", {}},
    OptionCase{"-loadDuration http://d/", {{OPTION_LOADDURATION, "http://d/"}}},
    OptionCase{"-data x -ats -unknown 5", {}},
    OptionCase{"-help -w 800", {}}));
// clang-format on

TEST(ParseCommandLine, SetsTheFrameFieldsDirectly)
{
    CFrameOptions frame;
    ParseCommandLine(frame, "-ignore -speedo 10 20 30 2.5", kBase);
    // The line is kept as it was given, next to the fields parsed from it.
    EXPECT_EQ(frame.commandLine, "-ignore -speedo 10 20 30 2.5");
    EXPECT_TRUE(frame.ignoreConfig);
    EXPECT_EQ(frame.viewState, kViewNormal);
    EXPECT_EQ(frame.speedometer.startFrame, 10);
    EXPECT_EQ(frame.speedometer.endFrame, 20);
    EXPECT_EQ(frame.speedometer.frameTimeMs, 30);
    EXPECT_FLOAT_EQ(frame.speedometer.referenceTime, 2.5f);

    CFrameOptions three;
    ParseCommandLine(three, "-i -speedo 1x 2 x", kBase);
    EXPECT_TRUE(three.ignoreConfig);
    // Numbers are read up to the first character that does not fit: "1x" gives 1 and "x" gives 0.
    // The missing fourth value gives 0, not the preset -1.
    EXPECT_EQ(three.speedometer.startFrame, 1);
    EXPECT_EQ(three.speedometer.frameTimeMs, 0);
    EXPECT_FLOAT_EQ(three.speedometer.referenceTime, 0.0f);

    CFrameOptions two;
    ParseCommandLine(two, "-speedo 1 2", kBase);
    // Two values are too few, so the whole option is ignored and the fields keep their preset of
    // -1, even though both frames were given.
    EXPECT_EQ(two.speedometer.startFrame, -1);
    EXPECT_EQ(two.speedometer.endFrame, -1);
    EXPECT_FLOAT_EQ(two.speedometer.referenceTime, -1.0f);
}

TEST(ParseCommandLine, HelpStopsParsingAndTestModesWinOverIt)
{
    CFrameOptions help;
    ParseCommandLine(help, "-help -i", kBase);
    EXPECT_EQ(help.viewState, kViewUsage);
    // The -i beside -help has no effect, so the configuration is not marked as ignored.
    EXPECT_FALSE(help.ignoreConfig);

    CFrameOptions test;
    ParseCommandLine(test, "-help -test", kBase);
    EXPECT_EQ(test.viewState, kViewTest);

    CFrameOptions info;
    ParseCommandLine(info, "-t -testInfo a.zm", kBase);
    // With both test options present, -testInfo decides the view.
    EXPECT_EQ(info.viewState, kViewTestInfo);
}

}  // namespace
