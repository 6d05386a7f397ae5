#include "script/dom/GlobalFunctions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/files/DesktopLauncher.h"
#include "playback/presentation/PlayerScriptInterfaces.h"
#include "script/ScriptTestSupport.h"
#include "script/dom/DOMObjectData.h"
#include "script/engine/GlobalScriptObject.h"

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

// The host's side of the dialogs and messages, written down.
class CRecordingHost : public IPlayerScriptHost {
public:
    void Alert(const CString& text) override { calls.push_back(u"alert " + text.ToU16String()); }
    void Output(const CString& text) override { calls.push_back(u"output " + text.ToU16String()); }
    void Beep() override { calls.push_back(u"beep"); }
    uint8_t Navigate(const CNavigateRequest& request) override
    {
        calls.push_back(u"navigate " + request.url.ToU16String() + u"|" + request.target.ToU16String() + u"|" +
                        request.extra1.ToU16String() + u"|" + request.extra2.ToU16String() + u"|" +
                        CString::Formatted(u"%ld|%ld", request.value1, request.value2).ToU16String());
        return navigateAnswer;
    }
    void ExternalCommand(const CString& command, const CString& parameter) override
    {
        calls.push_back(u"external " + command.ToU16String() + u" " + parameter.ToU16String());
    }
    uint8_t Confirm(const CString& text) override
    {
        calls.push_back(u"confirm " + text.ToU16String());
        return 1;
    }
    void Prompt(const CString& text, const CString&, int32_t, char16_t* buffer) override
    {
        calls.push_back(u"prompt " + text.ToU16String());
        buffer[0] = u'y';
        buffer[1] = 0;
    }
    void ReportScriptError(const CScriptErrorReport&) override {}
    std::vector<std::u16string> calls;
    uint8_t navigateAnswer = 1;
};

class GlobalFunctionsTest : public ScriptEngineTest {
protected:
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        data.scriptHost = &host;
        engine.GetGlobalObject()->SetDOMObjectData(&data);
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
    CRecordingHost host;
    CDOMObjectData data;
};

}  // namespace

// "navigate" hands its request to the host, whose frame opens it: never the
// desktop directly. null, and 0 for the post data and headers, mean none;
// the second argument is not used. Only web and mail addresses are sent;
// anything else is the script's error and reaches nobody.
TEST_F(GlobalFunctionsTest, NavigateHandsItsRequestToTheHost)
{
    const std::pair<const char16_t*, const char16_t*> sent[] = {
        {u"navigate('https://example.org/a b')", u"https://example.org/a b||||0|0"},
        {u"navigate('http://x/', 5, 'win', 'a=1', 'H: v;K: w', 7, -2)", u"http://x/|win|a=1|H: v;K: w|7|-2"},
        {u"navigate('HTTP://x/', 1, '0', '0', '0')", u"HTTP://x/|0|||0|0"},
        {u"navigate('mailto:a@example.org', null, null, null, null, null, null)", u"mailto:a@example.org||||0|0"},
        {u"navigate('http://x/', 1, 'null', 'null', 'null', 3)", u"http://x/||||3|0"},
    };
    for (const auto& [call, request] : sent) {
        host.calls.clear();
        EXPECT_EQ(Global(call), u"true") << CString(call).ToUtf8();
        EXPECT_EQ(host.calls, std::vector<std::u16string>{u"navigate " + std::u16string(request)});
    }
    // The host's answer is the script's.
    host.navigateAnswer = 0;
    EXPECT_EQ(Global(u"navigate('https://example.org/')"), u"false");

    host.calls.clear();
    for (const char16_t* refused :
         {u"navigate('file:///etc/passwd')", u"navigate('/usr/bin/xterm')", u"navigate('javascript:1')",
          u"navigate('http://')", u"navigate()", u"navigate('--help')", u"navigate(null, 0, 'http://x/')"})
        Run(refused);
    ASSERT_EQ(sink.errors.size(), 7u);
    EXPECT_EQ(sink.errors[0].message, u"The specified protocol is not supported.");
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(launcher->opened.empty());
}

// A wrong argument count is an exception with its error's text: caught, the
// script goes on; uncaught, one report at its line. Nothing reaches the host.
TEST_F(GlobalFunctionsTest, WrongArgumentCountsAreExceptions)
{
    Run(u"['output()', 'alert(1, 2)', 'confirm()', 'prompt(\\'a\\')', 'beep(1)', 'externalCommand(\\'a\\')',"
        u" 'navigate(1, 2, 3, 4, 5, 6, 7, 8)', 'reportError()'].forEach(function (call) {"
        u" try { eval(call); report('no error'); } catch (e) { report(e.message); } });");
    EXPECT_EQ(ReportedTexts(), std::vector<std::u16string>(8, u"Incorrect Number of Arguments"));
    EXPECT_TRUE(sink.errors.empty());
    Run(u"report('before');\noutput();\nreport('after');");
    EXPECT_EQ(ReportedTexts().back(), u"before");
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].message, u"Incorrect Number of Arguments");
    EXPECT_EQ(sink.errors[0].line, 2);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(launcher->opened.empty());
}

// The host is asked only for the global object: called with any other
// object as this, the functions give their defaults and ask nothing.
TEST_F(GlobalFunctionsTest, OnlyTheGlobalObjectReachesTheHost)
{
    Run(u"var other = {};"
        u"report([confirm.call(other, 'q'), prompt.call(other, 'p', 'd'), navigate.call(other, 'http://example.org'),"
        u" alert.call(other, 'a'), output.call(other, 'o'), beep.call(other), externalCommand.call(other, 'c', 'p'),"
        u" JSON.stringify(dumpStats.call(other)), JSON.stringify(dumpStats.call(other, 'gc'))].join('|'));"
        u"report([confirm('q'), prompt('p', 'd'), globalThis.confirm('again')].join('|'));");
    EXPECT_EQ(ReportedTexts(), (std::vector<std::u16string>{u"false||false|true|true|true|true|"
                                                            u"\"\\r\\n\\r\\n\\r\\n\\r\\n\\r\\n\\r\\n\\r\\n\"|\"\"",
                                                            u"true|y|true"}));
    EXPECT_EQ(host.calls, (std::vector<std::u16string>{u"confirm q", u"prompt p", u"confirm again"}));
    EXPECT_TRUE(launcher->opened.empty());
    EXPECT_TRUE(sink.errors.empty());
}

// "reportError" hands its text to the host as the message, as it stands,
// with the running script's file and line; the script goes on.
TEST_F(GlobalFunctionsTest, ReportErrorPassesItsTextVerbatimWithItsPlace)
{
    Run(u"var x = 1;\nreportError('%s %n broken');\nreport('went on');");
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].message, u"%s %n broken");
    EXPECT_EQ(sink.errors[0].file, u"test");
    EXPECT_EQ(sink.errors[0].line, 2);
    EXPECT_EQ(ReportedTexts(), std::vector<std::u16string>{u"went on"});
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
