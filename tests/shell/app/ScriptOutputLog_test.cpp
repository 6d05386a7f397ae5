#include "shell/app/ScriptOutputLog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "foundation/ScratchDirectory.h"
#include "platform/FileLogComponent.h"

namespace {

class ScriptOutputLogTest : public testing::Test {
protected:
    ScriptOutputLogTest()
    {
        ::setenv("ZM_LOG", m_Directory.Of("zmplayer.log").c_str(), 1);
        SetLogComponentFactory(&CreateFileLogComponent);
        CreateLogInterface();
    }
    ~ScriptOutputLogTest() override
    {
        ReleaseLogInterface();
        SetLogComponentFactory(nullptr);
        ::unsetenv("ZM_LOG");
    }
    // Both files of the log, the older first.
    std::string WholeLog()
    {
        ReleaseLogInterface();
        std::string text;
        if (std::filesystem::exists(m_Directory.Of("zmplayer.log.1")))
            text = m_Directory.Read("zmplayer.log.1");
        return text + m_Directory.Read("zmplayer.log");
    }
    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++count;
        return count;
    }
    CScratchDirectory m_Directory;
};

// A script writing without end (lines that would pass for the program's
// among them) takes its share of the log and no more: the program's lines
// from before the flood and after it stay, one line tells where the output
// stopped, and the next presentation's output is logged again.
TEST_F(ScriptOutputLogTest, AFloodOfOutputLeavesTheProgramsLinesInTheLog)
{
    CScriptOutputLog output;
    ZV_LOG(LOG_PLAYER, u"PLAYER: opened the flooding presentation");
    const std::u16string forged = u"[0020] src/shell/view/PlayerContainer.cpp(662): PLAYER: Error 0x80004005";
    for (int i = 0; i < 20000; ++i)
        output.Write(CString(std::u16string(200, u'w') + u"\n" + forged));
    ZV_LOG(LOG_PLAYER, u"PLAYER: refused what the flooding presentation asked for");
    output.Restart();
    output.Write(CString(u"the next presentation's output"));

    const std::string log = WholeLog();
    EXPECT_EQ(Count(log, "PLAYER: opened the flooding presentation"), 1u);
    EXPECT_EQ(Count(log, "PLAYER: refused what the flooding presentation asked for"), 1u);
    EXPECT_EQ(Count(log, "PLAYER: The presentation's further output is not logged"), 1u);
    EXPECT_EQ(Count(log, "SCRIPT: the next presentation's output"), 1u);
    // Not a line of the script's reads as the program's: after the time,
    // the forged entry only ever follows the mark of a further line.
    size_t flood = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("[0020] src/shell/view") != std::string::npos) {
            EXPECT_EQ(line.find(" | [0020] src/shell/view"), 23u) << line;
        }
        if (line.find("SCRIPT: www") != std::string::npos || line.find(" | [0020]") != std::string::npos)
            flood += line.size() + 1;
    }
    EXPECT_GT(flood, static_cast<size_t>(CScriptOutputLog::kShareBytes) * 9 / 10);
    EXPECT_LE(flood, static_cast<size_t>(CScriptOutputLog::kShareBytes));
    EXPECT_LT(log.size(), static_cast<size_t>(kLogFileLimit));
}

// Short lines run out the count of lines first.
TEST_F(ScriptOutputLogTest, ManyShortLinesAreBoundedByTheirCount)
{
    CScriptOutputLog output;
    for (int i = 0; i < 2000; ++i)
        output.Write(CString(u"a\nb\nc"));
    const std::string log = WholeLog();
    EXPECT_EQ(Count(log, "PLAYER: The presentation's further output is not logged"), 1u);
    const size_t script = Count(log, "SCRIPT: a\n") + Count(log, " | b\n") + Count(log, " | c\n");
    EXPECT_LE(script, static_cast<size_t>(CScriptOutputLog::kShareLines));
    EXPECT_GT(script, static_cast<size_t>(CScriptOutputLog::kShareLines) - 3);
}

}  // namespace
