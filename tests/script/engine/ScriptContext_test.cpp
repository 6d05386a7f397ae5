/*
 * Follows script failures from where they arise to where they are seen. Errors left uncaught by
 * ExecuteScript reach the recording sink once, with file and line, while evaluating or compiling
 * in the global context hands them to the caller and leaves the sink alone. Small natives that
 * throw in different ways show what text a script can catch. The remaining tests cover the time
 * limit, whose stop no script can catch, and the static context calls made while no script runs.
 */
#include "script/engine/ScriptContext.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "foundation/RecordingLog.h"
#include "foundation/errors/ZVException.h"
#include "script/ScriptTestSupport.h"

namespace {

using ScriptErrors = ScriptEngineTest;

// Lets a script choose the error by its number, so that known and unknown codes take the same
// path.
bool RaiseCode(CScriptCallArgs& args)
{
    throw CScriptErrorException(CScriptTypeConverter::ToInt32(args.Arg(0)));
}

// Throws an exception that is no script error; the script must still receive an ordinary Error,
// with the general text.
bool ThrowForeign(CScriptCallArgs&)
{
    throw std::runtime_error("not a script error");
}

bool ThrowSystemError(CScriptCallArgs&)
{
    ZV_THROW(kErrorGeneric, "a failure inside a native");
}

TEST_F(ScriptErrors, SyntaxAndThrownErrorsReachTheSinkOnceWithTheirPlace)
{
    EXPECT_FALSE(engine.ExecuteScript(CString(u"broken.js"), CString(u"var a = 1;\nvar = ;"), nullptr, 1));
    // Two line breaks come before the throw, so the expected line is 3.
    EXPECT_FALSE(engine.ExecuteScript(CString(u"thrower.js"), CString(u"\n\nthrow new TypeError('bad');"), nullptr, 1));
    EXPECT_FALSE(engine.ExecuteScript(CString(u"value.js"), CString(u"throw 'plain text'"), nullptr, 1));
    ASSERT_EQ(sink.errors.size(), 3u);
    EXPECT_EQ(sink.errors[0].file, u"broken.js");
    EXPECT_EQ(sink.errors[0].line, 2);
    // rfind with position 0 matches only at the start, so this asks for the prefix and leaves the
    // rest of the engine's wording open.
    EXPECT_EQ(sink.errors[0].message.rfind(u"SyntaxError: ", 0), 0u)
        << std::string(sink.errors[0].message.begin(), sink.errors[0].message.end());
    EXPECT_EQ(sink.errors[1].file, u"thrower.js");
    EXPECT_EQ(sink.errors[1].line, 3);
    EXPECT_EQ(sink.errors[1].message, u"TypeError: bad");
    EXPECT_EQ(sink.errors[2].line, 1);
    EXPECT_NE(sink.errors[2].message.find(u"plain text"), std::u16string::npos);
}

TEST_F(ScriptErrors, TheGlobalContextCapturesErrorsInsteadOfReportingThem)
{
    bool error = false;
    CString result(u"untouched");
    // On failure the result receives the error's text in place of a value, and the flag tells the
    // two apart.
    EXPECT_FALSE(engine.EvaluateInGlobal(CString(u"Scriptlet"), CString(u"1 +"), &error, &result));
    EXPECT_TRUE(error);
    EXPECT_EQ(result.ToU16String().rfind(u"SyntaxError: ", 0), 0u);
    EXPECT_FALSE(engine.EvaluateInGlobal(CString(u"Scriptlet"), CString(u"null.x"), &error, &result));
    EXPECT_TRUE(error);
    EXPECT_EQ(result.ToU16String().rfind(u"TypeError: ", 0), 0u);
    EXPECT_TRUE(sink.errors.empty());
    int32_t line = 0;
    CString file, message;
    EXPECT_FALSE(engine.GetLastError(&line, &file, &message));  // cleared when the evaluation ended

    // Capture is over: the next error reaches the sink again.
    EXPECT_FALSE(engine.ExecuteScript(CString(u"b"), CString(u"null.x"), nullptr, 1));
    // Still the first error in the sink: the two captured ones never arrived there.
    EXPECT_EQ(sink.errors.size(), 1u);

    // A value that is undefined leaves the result as it was.
    result = CString(u"kept");
    EXPECT_TRUE(engine.EvaluateInGlobal(CString(u"Scriptlet"), CString(u"undefined"), &error, &result));
    // The flag was true from the failed evaluation above, so false here shows that a success
    // resets it.
    EXPECT_FALSE(error);
    EXPECT_EQ(result.ToU16String(), u"kept");
}

TEST_F(ScriptErrors, CompileChecksSyntaxWithoutRunning)
{
    CString message;
    int32_t line = 0;
    // The source is valid but must not run: a report of "ran" would show up in the list checked at
    // the end.
    EXPECT_TRUE(engine.CompileInGlobal(CString(u"c"), CString(u"report('ran')"), &message, &line));
    EXPECT_FALSE(engine.CompileInGlobal(CString(u"c"), CString(u"\n\nfunction ("), &message, &line));
    EXPECT_EQ(line, 3);
    EXPECT_EQ(message.ToU16String().rfind(u"SyntaxError: ", 0), 0u);
    EXPECT_TRUE(ReportedTexts().empty());
    EXPECT_TRUE(sink.errors.empty());
}

// A native's failure is an exception carrying its error's text, which the
// script may catch; a script's own "throw" function has no say in it.
TEST_F(ScriptErrors, NativeFailuresAreExceptionsWithTheirText)
{
    ASSERT_TRUE(engine.DefineGlobalFunction(CString(u"raise"), &RaiseCode, 1));
    ASSERT_TRUE(engine.DefineGlobalFunction(CString(u"foreign"), &ThrowForeign, 0));
    ASSERT_TRUE(engine.DefineGlobalFunction(CString(u"systemError"), &ThrowSystemError, 0));
    ASSERT_TRUE(
        engine.ExecuteScript(CString(u"natives.js"),
                             CString(u"this['throw'] = function () { return true; };\n"
                                     u"[function () { raise(2); }, function () { raise(9); },"
                                     u" function () { raise(-1); }, foreign, systemError].forEach(function (f) {"
                                     u" try { f(); report('no error'); } catch (e) {"
                                     u" report(e.message + ' ' + (e instanceof Error)); } });"),
                             nullptr, 1));
    // Code 2 has a text of its own, while 9 and -1 have none and give "Unknown Error". The last
    // two natives throw other exceptions, whose own messages are replaced by the general text.
    EXPECT_EQ(ReportedTexts(), (std::vector<std::u16string>{u"Invalid Type Assignment true", u"Unknown Error true",
                                                            u"Unknown Error true", u"General Script Error true",
                                                            u"General Script Error true"}));
    EXPECT_TRUE(sink.errors.empty());

    // Uncaught, it stops the script and reaches the sink once, at its place.
    EXPECT_FALSE(engine.ExecuteScript(CString(u"natives.js"), CString(u"report('before');\nraise(3);\nreport('after')"),
                                      nullptr, 1));
    // The list still holds the five texts from the first script, so only its last entry matters:
    // had the script gone on, that would be "after".
    EXPECT_EQ(ReportedTexts().back(), u"before");
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].message, u"Invalid Argument");
    EXPECT_EQ(sink.errors[0].file, u"natives.js");
    EXPECT_EQ(sink.errors[0].line, 2);
}

TEST_F(ScriptErrors, AnErrorTextIsNeverUsedAsAFormat)
{
    // Passed to a printf-style function as the format, %s would read an argument that is not there
    // and %n would write through one. The text has to arrive character for character.
    const char16_t* texts[] = {u"100% sure: %s %d %n"};
    // The table now has a single entry, so raise(0) picks exactly this text.
    engine.GetGlobalObject()->SetErrorTexts(texts, 1);
    ASSERT_TRUE(engine.DefineGlobalFunction(CString(u"raise"), &RaiseCode, 1));
    EXPECT_FALSE(engine.ExecuteScript(CString(u"f"), CString(u"raise(0)"), nullptr, 1));
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].message, u"100% sure: %s %d %n");
}

// A native that calls into script and, as natives do, goes on after a failure.
CScriptEngine* g_InnerEngine = nullptr;
// Returns true whatever became of the inner call, so the engine alone must remember that the
// script was stopped.
bool CallSpin(CScriptCallArgs&)
{
    g_InnerEngine->CallFunction(2, CString(u"spin"), nullptr);
    return true;
}

TEST_F(ScriptErrors, ARunawayScriptIsStoppedByTheTimeLimitAndTheNextScriptRuns)
{
    // Has to exist before the first stop, as the log entries are compared at the end.
    const CScopedRecordingLog log;
    engine.SetTimeLimit(std::chrono::milliseconds(200));
    EXPECT_FALSE(engine.ExecuteScript(CString(u"loop.js"), CString(u"report('start');\nwhile (true) {}"), nullptr, 1));
    // A script cannot catch the stop.
    EXPECT_FALSE(engine.ExecuteScript(CString(u"catch.js"),
                                      CString(u"try { while (true) {} } catch (e) { report('caught'); }"
                                              u" finally { report('finally'); }"),
                                      nullptr, 1));
    // Nor can a native between two script frames swallow it.
    ASSERT_TRUE(engine.ExecuteScript(CString(u"inner.js"), CString(u"function spin() { for (;;) {} }"), nullptr, 2));
    // A native is a plain function without access to the fixture, so the engine reaches it through
    // this global, set before any script can call callSpin.
    g_InnerEngine = &engine;
    ASSERT_TRUE(engine.DefineGlobalFunction(CString(u"callSpin"), &CallSpin, 0));
    // The stop strikes inside spin, and the native then returns as if all were well. The loop
    // after callSpin() must end too, and the only report names inner.js, where the script was
    // first stopped.
    EXPECT_FALSE(engine.ExecuteScript(CString(u"outer.js"), CString(u"callSpin();\nwhile (true) {}"), nullptr, 3));
    ASSERT_EQ(sink.errors.size(), 3u);
    EXPECT_EQ(sink.errors[0].message, kScriptTimeLimitText);
    EXPECT_EQ(sink.errors[0].file, u"loop.js");
    EXPECT_EQ(sink.errors[0].line, 2);
    EXPECT_EQ(sink.errors[1].file, u"catch.js");
    EXPECT_EQ(sink.errors[2].file, u"inner.js");
    // Neither "caught" nor "finally" is there: the stop runs no handler of the script.
    EXPECT_EQ(ReportedTexts(), std::vector<std::u16string>{u"start"});
    // The outer script's own loop was stopped within the same limit, and
    // reported only once. Each stop is logged: the user sees no error box
    // unless the script debugger is on.
    std::vector<std::u16string> logged;
    // Other entries may be logged meanwhile; only those about the time limit are compared.
    for (const CLoggedEntry& entry : log.GetEntries())
        if (entry.text.find(u"time limit") != std::u16string::npos)
            logged.push_back(entry.text);
    EXPECT_EQ(logged, (std::vector<std::u16string>{u"SCRIPT: stopped at its time limit (loop.js, line 2)",
                                                   u"SCRIPT: stopped at its time limit (catch.js, line 1)",
                                                   u"SCRIPT: stopped at its time limit (inner.js, line 1)"}));

    EXPECT_TRUE(engine.ExecuteScript(CString(u"next.js"), CString(u"report('next')"), nullptr, 1));
    EXPECT_EQ(ReportedTexts().back(), u"next");
    EXPECT_EQ(sink.errors.size(), 3u);

    // With no limit a script runs for as long as it takes.
    engine.SetTimeLimit(CScriptEngine::kNoTimeLimit);
    // Half a second is well over the 200 ms set before, so this script would be stopped if that
    // limit still held.
    EXPECT_TRUE(engine.ExecuteScript(CString(u"long.js"),
                                     CString(u"var end = Date.now() + 500; while (Date.now() < end) {}"), nullptr, 1));
    EXPECT_EQ(sink.errors.size(), 3u);
}

// The one test of the limit a new engine has: a script that never ends is
// stopped, once that limit has passed and not before.
TEST(ScriptDefaultTimeLimit, ANewEnginesLimitStopsAScriptThatNeverEnds)
{
    // SetTimeLimit is not called in this test, so the engine runs with the limit it starts with.
    CScriptEngine engine;
    RecordingErrorSink sink;
    ASSERT_TRUE(engine.Initialize(0x3FFFFFFF, 8192));
    engine.GetGlobalObject()->SetErrorTexts(kScriptErrorTexts, kScriptErrorTextCount);
    engine.GetGlobalObject()->SetErrorSink(&sink);
    // Read before the script starts, so the time measured covers the whole run and cannot fall
    // short of the limit unless the stop came early. A steady clock is not moved by changes to the
    // system time.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(engine.ExecuteScript(CString(u"forever.js"), CString(u"for (;;) {}"), nullptr, 1));
    EXPECT_GE(std::chrono::steady_clock::now() - start, CScriptEngine::kDefaultTimeLimit);
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].message, kScriptTimeLimitText);
    EXPECT_EQ(sink.errors[0].file, u"forever.js");
    engine.Shutdown();
}

// These are static calls, so native code can make them at any time and must expect null when no
// script is running.
TEST(ScriptContextStatics, OutsideScriptThereIsNoCurrentContext)
{
    EXPECT_EQ(CScriptContext::Current(), nullptr);
    EXPECT_EQ(CScriptContext::GetGlobalScriptContext(), nullptr);
    CScriptContext::ReportPendingException();  // nothing pending: nothing happens
}

}  // namespace
