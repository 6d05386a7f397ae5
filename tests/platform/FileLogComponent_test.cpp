#include "platform/FileLogComponent.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/HeldDescriptors.h"
#include "foundation/ScratchDirectory.h"

namespace {

// Restores an environment variable the test changes.
class CScopedVariable {
public:
    CScopedVariable(const char* name, const char* value) : m_Name(name)
    {
        if (const char* before = std::getenv(name))
            m_Before = before, m_Had = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~CScopedVariable()
    {
        if (m_Had)
            setenv(m_Name, m_Before.c_str(), 1);
        else
            unsetenv(m_Name);
    }

private:
    const char* m_Name;
    std::string m_Before;
    bool m_Had = false;
};

class FileLogComponentTest : public testing::Test {
protected:
    void TearDown() override
    {
        ReleaseLogInterface();
        SetLogComponentFactory(nullptr);
    }
    CScratchDirectory m_Directory;
};

TEST_F(FileLogComponentTest, WritesToTheFileNamedByZM_LOG)
{
    CScopedVariable log("ZM_LOG", m_Directory.Of("named.txt").c_str());
    SetLogComponentFactory(&CreateFileLogComponent);
    CreateLogInterface();
    ZV_LOG(LOG_PLAYER, u"PLAYER: opened %s (%ld)", u"caf\u00e9.zm", 3L);
    ReleaseLogInterface();
    const std::string text = m_Directory.Read("named.txt");
    EXPECT_NE(text.find("PLAYER: opened caf\xC3\xA9.zm (3)"), std::string::npos) << text;
    EXPECT_NE(text.find("[0020]"), std::string::npos) << text;
}

// A line's time tells a bug report when it happened: every line of the
// file, the lines of a text of several too, begins with the local time it was
// written, to the millisecond, never before the write began nor after it ended.
TEST_F(FileLogComponentTest, EveryLineBeginsWithTheTimeItWasWritten)
{
    const std::string path = m_Directory.Of("timed.log");
    const std::string before = LogTimeStamp();
    {
        std::unique_ptr<ILogComponent> component = CreateFileLogComponentAt(path, kLogFileLimit);
        ASSERT_NE(component, nullptr);
        CLogRecord record;
        const std::u16string format = u"PLAYER: first\nsecond line of the same entry";
        std::copy(format.begin(), format.end(), record.format);
        record.category = LOG_PLAYER;
        component->Log(record);
        component->WriteText(1, u"a finished text\nof two lines\n");
        component->Close();
    }
    const std::string after = LogTimeStamp();
    const std::regex timed(R"(^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) (.*)$)");
    std::istringstream lines(m_Directory.Read("timed.log"));
    std::vector<std::string> texts;
    for (std::string line; std::getline(lines, line);) {
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(line, parts, timed)) << line;
        // The stamps sort as text: the same width, the largest unit first.
        EXPECT_LE(before, parts[1].str()) << line;
        EXPECT_LE(parts[1].str(), after) << line;
        texts.push_back(parts[2]);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"[0020] PLAYER: first", "| second line of the same entry",
                                               "a finished text", "| of two lines"}));
}

// A presentation's text inside an entry (a script's output, an address it
// named) cannot make a line that reads as one of the program's: every line
// that follows a break within an entry is marked as the entry's, and what
// would break, hide or move a line any other way is written out.
TEST_F(FileLogComponentTest, TextInsideAnEntryCannotBeginALineOfItsOwn)
{
    const std::string path = m_Directory.Of("forged.log");
    const std::u16string forged = u"[0020] src/shell/view/PlayerContainer.cpp(662): PLAYER: Error 0x80004005: none";
    const std::u16string texts[] = {
        u"ok\n" + forged,
        u"ok\r\n" + forged + u"\r\n",
        u"ok\r" + forged,
        u"ok\u2028" + forged + u"\u2029" + forged + u"\u0085" + forged,
        u"ok\x1B[2K\x1B[1G" + forged + u"\x0B" + forged + u"\x0C" + forged,
        u"ok \u202E" + forged,
        u"ok, a name that is not UTF-8: a\xDCFF.zm",
    };
    const std::regex entry(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[([0-9A-F]{4})\] (.*)$)");
    const std::regex further(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \| (.*)$)");
    for (const std::u16string& text : texts) {
        std::filesystem::remove(path);
        std::unique_ptr<ILogComponent> component = CreateFileLogComponentAt(path, kLogFileLimit);
        ASSERT_NE(component, nullptr);
        const CFormatArg args[] = {CFormatArg(text.c_str())};
        CLogRecord record;
        std::copy_n(u"SCRIPT: %s", 10, record.format);
        record.args = args;
        std::copy_n(u"src/shell/app/ScriptOutputLog.cpp", 33, record.file);
        record.line = 7;
        component->Log(record);
        component->Close();
        const std::string written = m_Directory.Read("forged.log");
        SCOPED_TRACE(written);
        std::istringstream lines(written);
        std::vector<std::string> entries;
        for (std::string line; std::getline(lines, line);) {
            std::smatch parts;
            if (std::regex_match(line, parts, entry))
                entries.push_back(parts[1].str() + " " + parts[2].str());
            else
                EXPECT_TRUE(std::regex_match(line, further)) << line;
        }
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_TRUE(entries[0].starts_with("0000 src/shell/app/ScriptOutputLog.cpp(7): SCRIPT: ok")) << entries[0];
        // Nothing a terminal or an editor would take as a break or a move is left.
        for (const char* hidden : {"\r", "\x1B", "\x0B", "\x0C", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xAE"})
            EXPECT_EQ(written.find(hidden), std::string::npos);
    }
    // Written out, a stray byte of a name keeps the file UTF-8 and says which byte it was.
    EXPECT_NE(m_Directory.Read("forged.log").find("a\u27E8U+DCFF\u27E9.zm"), std::string::npos);
}

// One entry is cut to a bound, whatever text of a presentation's it quotes,
// and says how much it left out.
TEST_F(FileLogComponentTest, AnEntryIsCutToItsBound)
{
    const std::string path = m_Directory.Of("long.log");
    std::unique_ptr<ILogComponent> component = CreateFileLogComponentAt(path, kLogFileLimit);
    ASSERT_NE(component, nullptr);
    const std::u16string quoted = u"COMPONENT: the presentation may not read \"" + std::u16string(100000, u'x') + u"\"";
    component->WriteText(0, quoted.c_str());
    component->Close();
    const std::string written = m_Directory.Read("long.log");
    EXPECT_LT(written.size(), 8300u);
    const std::string cut = "x [" + std::to_string(quoted.size() - 8192) + " more characters not logged]\n";
    EXPECT_TRUE(written.ends_with(cut)) << written.substr(8100);
}

TEST_F(FileLogComponentTest, WithoutZM_LOGTheLogIsInTheUsersOwnStateFolderAndAnEmptyOneTurnsItOff)
{
    CScopedVariable state("XDG_STATE_HOME", m_Directory.Path().c_str());
    {
        CScopedVariable log("ZM_LOG", nullptr);
        EXPECT_EQ(GetLogFilePath(), m_Directory.Of("zmplayer/zmplayer.log"));
        SetLogComponentFactory(&CreateFileLogComponent);
        CreateLogInterface();
        ZV_LOG(LOG_LOADER, u"TRANSM: Parse exception [ %s, 0x%08X ]", u"bad", 0x80044268u);
        ReleaseLogInterface();
        EXPECT_NE(m_Directory.Read("zmplayer/zmplayer.log").find("TRANSM: Parse exception [ bad, 0x80044268 ]"),
                  std::string::npos);
        struct stat info {};
        ASSERT_EQ(::stat(m_Directory.Of("zmplayer").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    CScopedVariable off("ZM_LOG", "");
    EXPECT_EQ(GetLogFilePath(), "");
    CreateLogInterface();
    EXPECT_FALSE(IsLogAvailable());
}

TEST_F(FileLogComponentTest, AFullFileBecomesTheOlderOneSoTheLogStaysBounded)
{
    const std::string path = m_Directory.Of("bounded.log");
    // A file left full by an earlier run is set aside at the first entry.
    m_Directory.Write("bounded.log", std::string(300, 'x'));
    std::unique_ptr<ILogComponent> component = CreateFileLogComponentAt(path, 256);
    ASSERT_NE(component, nullptr);
    const std::u16string entry(40, u'e');
    for (int i = 0; i < 100; ++i) {
        component->WriteText(0,
                             (entry + u" " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u"\n").c_str());
        EXPECT_LE(std::filesystem::file_size(path), 256u) << i;
    }
    component->WriteText(0, u"last\n");
    component->Close();
    EXPECT_LE(std::filesystem::file_size(path + ".1"), 256u);
    const std::string newest = m_Directory.Read("bounded.log");
    EXPECT_EQ(newest.substr(newest.size() - 5), "last\n");
    EXPECT_EQ(m_Directory.Read("bounded.log.1").find('x'), std::string::npos);
    // One entry longer than the limit is cut to it.
    component = CreateFileLogComponentAt(path, 256);
    component->WriteText(0, std::u16string(1000, u'y').c_str());
    component->Close();
    EXPECT_EQ(std::filesystem::file_size(path), 256u);
}

// A program the player starts never inherits the log for writing: neither
// the file first opened nor the one a full file gives way to.
TEST_F(FileLogComponentTest, TheLogIsClosedOnExec)
{
    const std::string path = m_Directory.Of("exec.log");
    std::unique_ptr<ILogComponent> component = CreateFileLogComponentAt(path, 64);
    ASSERT_NE(component, nullptr);
    auto heldOpen = [&path] {
        for (const CHeldDescriptor& held : HeldDescriptors())
            if (held.target == path)
                return held.closeOnExec ? "closed on exec" : "inherited";
        return "not open";
    };
    component->WriteText(0, u"first\n");
    EXPECT_STREQ(heldOpen(), "closed on exec");
    for (int i = 0; i < 10; ++i)
        component->WriteText(0, u"an entry to fill the file\n");
    ASSERT_TRUE(std::filesystem::exists(path + ".1"));
    EXPECT_STREQ(heldOpen(), "closed on exec");
    component->Close();
}

}  // namespace
