/*
 * Checks how the options of a start are put together from three sources: the command line, the
 * startup config file and a search for a default presentation. Some tests call the file reader
 * directly and look at its status and the map it fills. The others go through Effective(), which
 * parses a command line and merges it with whatever the scratch folder holds. The files therefore
 * have to be written before the call whose result depends on them.
 */
#include "shell/config/StartupConfig.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/ScratchDirectory.h"

namespace {

class StartupConfigTest : public testing::Test {
protected:
    // Ends in a slash because the tests expect a relative name to be joined straight onto it: with
    // "c.zm" the result has to equal In("c.zm").
    CString Base() const { return CString::FromAnsi((m_Dir.Path().string() + "/").c_str()); }
    std::string In(const std::string& name) const { return m_Dir.Path().string() + "/" + name; }
    void WriteConfig(const std::string& text) const { m_Dir.Write(kStartupConfigName, text); }
    // The frame is new on each call, so two calls in one test differ just by their command line
    // and by the files written in between.
    COptionMap Effective(const std::string& commandLine) const
    {
        CFrameOptions frame;
        ParseCommandLine(frame, commandLine, Base());
        return BuildEffectiveOptions(frame, Base());
    }

    CScratchDirectory m_Dir;
};

TEST_F(StartupConfigTest, SectionsGiveWindowAndPresentationKeys)
{
    // Width stands in both sections on purpose: 320 has to land in OPTION_PWIDTH and 800 in
    // OPTION_WIDTH, so the section decides the option, not the key alone.
    WriteConfig(
        "[version]\nfileversion=1\n[PRESENTATION]\nwidth=320\nHeight=240\nBorderColor=#FF8000\nScale=aspect\n"
        "Other=1\n[Options]\nWidth=800\nHEIGHT=600\nView=full\nQuiet=yes\nDisableExit=1\nDisableSwitching=0\n"
        "DisableSplash=2\n");
    COptionMap map;
    EXPECT_EQ(ReadStartupConfig(In(kStartupConfigName), map), 0u);
    EXPECT_EQ(map.Get(OPTION_PWIDTH).ToUtf8(), "320");
    EXPECT_EQ(map.Get(OPTION_PHEIGHT).ToUtf8(), "240");
    EXPECT_EQ(map.Get(OPTION_BORDERCOLOR).ToUtf8(), "#FF8000");
    EXPECT_EQ(map.Get(OPTION_SCALE).ToUtf8(), "aspect");
    EXPECT_EQ(map.Get(OPTION_WIDTH).ToUtf8(), "800");
    EXPECT_EQ(map.Get(OPTION_HEIGHT).ToUtf8(), "600");
    EXPECT_EQ(map.Get(OPTION_VIEW).ToUtf8(), "full");
    EXPECT_FALSE(map.Has(OPTION_QUIET));  // "yes" is no number
    EXPECT_EQ(map.Get(OPTION_DISABLE_EXIT).ToUtf8(), "1");
    EXPECT_EQ(map.Get(OPTION_DISABLE_SWITCH).ToUtf8(), "0");
    // A number other than 0 or 1 is kept as it is, not turned into a flag.
    EXPECT_EQ(map.Get(OPTION_DISABLE_SPLASH).ToUtf8(), "2");
}

TEST_F(StartupConfigTest, AnyVersionButOneIgnoresTheFile)
{
    // A wrong number, a value that is no number, a section without the key and an empty section
    // all have to fail alike.
    for (const char* version : {"FileVersion=2\n", "FileVersion=x\n", "Other=1\n", ""}) {
        WriteConfig(std::string("[Version]\n") + version + "[Options]\nWidth=800\n");
        COptionMap map;
        EXPECT_EQ(ReadStartupConfig(In(kStartupConfigName), map), kStartupConfigFailed) << version;
        EXPECT_TRUE(map.IsEmpty()) << version;
    }
    COptionMap missing;
    EXPECT_EQ(ReadStartupConfig(In("absent.cfg"), missing), kStartupConfigFailed);
}

TEST_F(StartupConfigTest, WithoutAnOptionsSectionThePresentationKeysStillApply)
{
    WriteConfig("[Version]\nFileVersion=1\n[Presentation]\nFile=show.zm\n");
    COptionMap map;
    // Failure does not mean an empty map here: the missing [Options] gives the failed status after
    // the presentation keys were stored. A caller that dropped the map on failure would lose them.
    EXPECT_EQ(ReadStartupConfig(In(kStartupConfigName), map), kStartupConfigFailed);
    EXPECT_EQ(map.Get(OPTION_FILE).ToUtf8(), "show.zm");
}

TEST_F(StartupConfigTest, TheCommandLineOverridesTheFileWhichOverridesTheDefaultSearch)
{
    m_Dir.Write("default.zm", "x");
    m_Dir.Write("index.zm", "x");
    // Both candidates exist, so this fixes the order of the search: index.zm comes before
    // default.zm.
    EXPECT_EQ(Effective("").Get(OPTION_FILE).ToUtf8(), In("index.zm"));

    WriteConfig("[Version]\nFileVersion=1\n[Presentation]\nFile=sub/a%20b.zm\n[Options]\nWidth=800\nHeight=600\n");
    // Overriding works per option: -h replaces the file's 600 with 480, while the width of 800
    // still comes from the file.
    COptionMap fromFile = Effective("-h 480");
    // The name is joined to the base folder and its %20 stays undecoded. It also wins over
    // index.zm, which is still in the folder.
    EXPECT_EQ(fromFile.Get(OPTION_FILE).ToUtf8(), In("sub/a%20b.zm"));
    EXPECT_EQ(fromFile.Get(OPTION_WIDTH).ToUtf8(), "800");
    EXPECT_EQ(fromFile.Get(OPTION_HEIGHT).ToUtf8(), "480");

    EXPECT_EQ(Effective("-w 1024 -f c.zm").Get(OPTION_WIDTH).ToUtf8(), "1024");
    EXPECT_EQ(Effective("-w 1024 -f c.zm").Get(OPTION_FILE).ToUtf8(), In("c.zm"));
}

TEST_F(StartupConfigTest, IgnoreSkipsTheFileButNotTheDefaultSearch)
{
    m_Dir.Write("default.zm", "x");
    std::filesystem::create_directory(In("index.zm"));  // a folder of that name is no presentation
    WriteConfig("[Version]\nFileVersion=1\n[Presentation]\nFile=show.zm\n[Options]\nWidth=800\n");
    for (const char* ignore : {"-i", "-ignore"}) {
        const COptionMap map = Effective(ignore);
        EXPECT_EQ(map.Get(OPTION_FILE).ToUtf8(), In("default.zm")) << ignore;
        EXPECT_FALSE(map.Has(OPTION_WIDTH)) << ignore;
    }
}

}  // namespace
