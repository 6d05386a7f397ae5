#include "script/dom/GlobalFunctions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/files/DesktopLauncher.h"
#include "script/ScriptTestSupport.h"

namespace {

class RecordingLauncher : public IDesktopLauncher {
public:
    bool Open(const std::string& target) override
    {
        opened.push_back(target);
        return true;
    }
    std::vector<std::string> opened;
};

class GlobalFunctionsTest : public ScriptEngineTest {
protected:
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        DefineGlobalFunctions(engine);
        SetDesktopLauncher(launcher);
    }
    void TearDown() override
    {
        SetDesktopLauncher(nullptr);
        ScriptEngineTest::TearDown();
    }

    // Runs as a behaviour's script does, so errors reach the sink.
    void Run(const char16_t* script) { engine.ExecuteScript(CString(u"test"), CString(script), nullptr, 1); }

    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
};

}  // namespace

// Only web and mail addresses leave the player, and they go to the desktop as
// they stand; anything else is the script's error and opens nothing.
TEST_F(GlobalFunctionsTest, NavigateOpensOnlyWebAndMailAddresses)
{
    Run(u"report(navigate('https://example.org/a b'));"
        u"report(navigate('HTTP://example.org'));"
        u"report(navigate('mailto:someone@example.org'));");
    EXPECT_EQ(ReportedTexts(), (std::vector<std::u16string>{u"true", u"true", u"true"}));
    for (const char16_t* refused :
         {u"navigate('file:///etc/passwd')", u"navigate('/usr/bin/xterm')", u"navigate('javascript:1')",
          u"navigate('http://')", u"navigate()", u"navigate('--help')"})
        Run(refused);
    EXPECT_EQ(launcher->opened, (std::vector<std::string>{"https://example.org/a b", "HTTP://example.org",
                                                          "mailto:someone@example.org"}));
    ASSERT_EQ(sink.errors.size(), 6u);
    EXPECT_EQ(sink.errors[0].message, u"The specified protocol is not supported.");
}

// Wrong argument counts are script errors and the script goes on.
TEST_F(GlobalFunctionsTest, WrongArgumentCountsAreReportedAndTheScriptGoesOn)
{
    Run(u"output(); alert(1, 2); confirm(); prompt('a'); beep(1); externalCommand('a'); report('on');");
    EXPECT_EQ(ReportedTexts(), std::vector<std::u16string>{u"on"});
    ASSERT_EQ(sink.errors.size(), 6u);
    for (const RecordedScriptError& error : sink.errors)
        EXPECT_EQ(error.message, u"Incorrect Number of Arguments");
}

// "reportError" hands its text to the host as the message, as it stands.
TEST_F(GlobalFunctionsTest, ReportErrorPassesItsTextVerbatim)
{
    Run(u"reportError('%s %n broken')");
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].message, u"%s %n broken");
}

// The profile text lists only counters that ran since they were cleared.
TEST_F(GlobalFunctionsTest, PrintProfListsTheCountersThatRanSinceClearProf)
{
    EXPECT_EQ(Global(u"clearProf() + '|' + printProf() + '|'"), u"true||");
    engine.GetGlobalContext()->DoGarbageCollection(false);
    const std::u16string text = Global(u"printProf()");
    EXPECT_NE(text.find(u"CGlobalScriptContext::DoGarbageCollection::GC"), std::u16string::npos);
    EXPECT_EQ(text.back(), u'\n');
}

TEST_F(GlobalFunctionsTest, DumpStatsChoosesItsSectionByKeywordOrNumber)
{
    const std::u16string engineHeader = u"Script Engine Statistics\r\n------------\r\n";
    const std::u16string scriptHeader = u"Script Object Dump\r\n------------\r\n";
    struct Case {
        const char16_t* call;
        std::u16string starts;
    };
    const Case cases[] = {{u"dumpStats('gc')", engineHeader}, {u"dumpStats('obj')", scriptHeader},
                          {u"dumpStats(4)", scriptHeader},    {u"dumpStats('script', 1)", scriptHeader},
                          {u"dumpStats('GC')", engineHeader}, {u"dumpStats()", engineHeader}};
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.call).ToUtf8());
        EXPECT_EQ(Global(c.call).rfind(c.starts, 0), 0u);
    }
    EXPECT_EQ(Global(u"dumpStats('gc')"), engineHeader);
    EXPECT_EQ(Global(u"dumpStats('hash') + dumpStats(3) + dumpStats('mem')"), u"");
    EXPECT_NE(Global(u"dumpStats('script')").find(u"CBaseScriptObject : "), std::u16string::npos);
    // The whole report: every section followed by a line break, the upper-case keyword's too.
    const std::u16string all = Global(u"dumpStats('GC')");
    EXPECT_EQ(all.rfind(engineHeader + u"\r\n\r\n\r\n" + scriptHeader, 0), 0u);
}
