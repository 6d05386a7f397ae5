// Presentations side by side: several engines on one control thread, and
// engines on several control threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "foundation/ThrownCode.h"
#include "script/ScriptTestSupport.h"

namespace {

// Evaluates in the global object, not in a key's context. The prefix keeps the text of a failed
// evaluation from passing for an expected value.
std::u16string Evaluate(CScriptEngine& engine, const char16_t* script)
{
    bool error = false;
    CString result;
    engine.EvaluateInGlobal(CString(u"t"), CString(script), &error, &result);
    return error ? u"error: " + result.ToU16String() : result.ToU16String();
}

TEST(ScriptThreads, TwoPresentationsOnOneThreadKeepTheirOwnGlobals)
{
    CScriptEngine first, second;
    ASSERT_TRUE(first.Initialize(0x3FFFFFFF, 8192));
    ASSERT_TRUE(second.Initialize(0x3FFFFFFF, 8192));
    // The var stays in the key's context, while the assignment without var lands on the global
    // object, where Evaluate can find it.
    ASSERT_TRUE(first.ExecuteScript(CString(u"a"), CString(u"var inKey = 'first'; shared = 'first';"), nullptr, 1));
    ASSERT_TRUE(second.ExecuteScript(CString(u"b"), CString(u"var inKey = 'second'; shared = 'second';"), nullptr, 1));
    EXPECT_EQ(Evaluate(first, u"shared"), u"first");
    EXPECT_EQ(Evaluate(second, u"shared"), u"second");
    // Even the standard classes are each presentation's own.
    Evaluate(first, u"Array.prototype.mark = 1");
    EXPECT_EQ(Evaluate(second, u"typeof [].mark"), u"undefined");
    // Shutting down one engine must leave the other on the same thread usable, with its globals
    // intact.
    second.Shutdown();
    EXPECT_EQ(Evaluate(first, u"typeof [].mark + ' ' + shared"), u"number first");
}

// Each thread: a player's presentation running its scripts, with natives and
// errors, until the other thread has run as many.
void RunPresentation(int id, std::atomic<int>& ready, std::atomic<int>& failures)
{
    // Declared before the engine so that it is destroyed after it; the engine holds a pointer to
    // this sink.
    RecordingErrorSink sink;
    CScriptEngine engine;
    if (!engine.Initialize(0x3FFFFFFF, 8192)) {
        ++failures;
        return;
    }
    engine.GetGlobalObject()->SetErrorSink(&sink);
    engine.DefineGlobalFunction(CString(u"report"), &ReportNative, 1);
    ReportedTexts().clear();
    ++ready;
    // Waits until both engines are set up, so that the two loops overlap in time.
    while (ready.load() < 2)
        std::this_thread::yield();
    std::u16string name = id == 0 ? u"left" : u"right";
    for (int round = 0; round < 50; ++round) {
        // The sum of 0 to 999 is 999 * 1000 / 2 = 499500. The property read on null comes after
        // the report, so each round leaves one text and one error.
        CString script(u"var who = '" + name +
                       u"'; function sum(n) { var s = 0; for (var i = 0; i < n; ++i) s += i; "
                       u"return s; } report(who + sum(1000)); null.fails;");
        // The keys cycle through 0, 1 and 2, so contexts are reused. The result is ignored because
        // the script ends in an error by design.
        engine.ExecuteScript(CString(u"p"), script, nullptr, round % 3);
        if (Evaluate(engine, u"typeof who") != u"undefined")
            ++failures;
    }
    // Exactly 50 texts ending in this thread's own name also requires that the other thread's
    // reports do not end up in this list.
    if (ReportedTexts().size() != 50 || ReportedTexts().back() != name + u"499500" || sink.errors.size() != 50)
        ++failures;
    engine.Shutdown();
}

TEST(ScriptThreads, TwoPlayersOnTwoThreadsRunScriptsAtOnce)
{
    for (int run = 0; run < 2; ++run) {  // the second run gets fresh engine contexts on new threads
        std::atomic<int> ready{0};
        std::atomic<int> failures{0};
        std::thread left(RunPresentation, 0, std::ref(ready), std::ref(failures));
        std::thread right(RunPresentation, 1, std::ref(ready), std::ref(failures));
        left.join();
        right.join();
        EXPECT_EQ(failures.load(), 0);
    }
}

TEST(ScriptThreads, AnEngineRefusesAnotherThread)
{
    CScriptEngine engine;
    ASSERT_TRUE(engine.Initialize(0x3FFFFFFF, 8192));
    uint32_t code = 0;
    // The exception is turned into a code inside the thread, since one that escaped a thread
    // function would end the program. The join makes the code readable here.
    std::thread other(
        [&] { code = ThrownCode([&] { engine.ExecuteScript(CString(u"x"), CString(u"1"), nullptr, 1); }); });
    other.join();
    EXPECT_EQ(code, kErrorScriptEngine);
    // The refused call must not spoil the engine for the thread that initialized it.
    EXPECT_TRUE(engine.ExecuteScript(CString(u"x"), CString(u"1"), nullptr, 1));
}

}  // namespace
