/*
 * Runs scripts in an engine under integer keys, where each key has its own script context, and
 * checks what one key can see of another. Scripts hand results back through the native report,
 * whose texts are read from ReportedTexts, while script errors collect in sink. The keyed tests
 * use the fixture's running engine; the lifecycle test builds its own to cover the time before
 * Initialize and after Shutdown. Order matters around ScheduleContextDestroy, because a context in
 * use is destroyed only when a later execution flushes the request.
 */
#include "script/engine/ScriptEngine.h"

#include <gtest/gtest.h>

#include "foundation/ThrownCode.h"
#include "script/ScriptTestSupport.h"

namespace {

using ScriptEngineKeys = ScriptEngineTest;

// Reads the count first and then each name by index. The return values are ignored, so an unknown
// key gives an empty list, just like a key without functions.
std::vector<std::u16string> FunctionNames(const CScriptEngine& engine, int32_t key)
{
    std::vector<std::u16string> names;
    int32_t count = 0;
    engine.GetFunctionCount(key, &count);
    for (int32_t i = 0; i < count; ++i) {
        CString name;
        engine.GetFunctionName(key, i, &name);
        names.push_back(name.ToU16String());
    }
    return names;
}

TEST_F(ScriptEngineKeys, AKeyedContextKeepsItsFunctionsAndVariablesFromOtherKeys)
{
    ASSERT_TRUE(engine.ExecuteScript(CString(u"behaviour1"), CString(u"var x = 1 + 2; function f(a) { return a * 2; }"),
                                     nullptr, 1));
    EXPECT_EQ(FunctionNames(engine, 1), std::vector<std::u16string>{u"f"});

    // A second script under key 1 still finds f and x: f(21) gives 42 and x is 1 + 2 = 3. The same
    // names under key 2 are undefined.
    ASSERT_TRUE(engine.ExecuteScript(CString(u"behaviour1"), CString(u"report(f(21)); report(x)"), nullptr, 1));
    ASSERT_TRUE(
        engine.ExecuteScript(CString(u"behaviour2"), CString(u"report(typeof f); report(typeof x)"), nullptr, 2));
    EXPECT_EQ(ReportedTexts(), (std::vector<std::u16string>{u"42", u"3", u"undefined", u"undefined"}));
    // Nor does the global object hold them; the global's names are seen.
    EXPECT_EQ(Global(u"typeof f + ' ' + typeof x + ' ' + typeof report"), u"undefined undefined function");
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(ScriptEngineKeys, EachEvaluationAppendsTheNamesItFinds)
{
    ASSERT_TRUE(engine.ExecuteScript(CString(u"b"), CString(u"function a() {} function b() {}"), nullptr, 7));
    ASSERT_TRUE(engine.ExecuteScript(CString(u"b"), CString(u"function c() {} var notAFunction = 1;"), nullptr, 7));
    // The second evaluation lists the whole context again instead of only its own additions: a, b
    // from the first run, then a, b, c. An index into this list therefore depends on how many
    // scripts ran under the key.
    EXPECT_EQ(FunctionNames(engine, 7), (std::vector<std::u16string>{u"a", u"b", u"a", u"b", u"c"}));

    CString name(u"kept");
    // Five names occupy indexes 0 to 4, so 5 is one past the end. The failing call also empties
    // the caller's string.
    EXPECT_FALSE(engine.GetFunctionName(7, 5, &name));
    EXPECT_TRUE(name.IsEmpty());
    // Starting from -1 shows that a failed lookup writes 0 and does not leave the count untouched.
    int32_t count = -1;
    EXPECT_FALSE(engine.GetFunctionCount(99, &count));
    EXPECT_EQ(count, 0);
}

TEST_F(ScriptEngineKeys, NamesAndTextKeepEveryUtf16Character)
{
    // The emoji lies outside the 16-bit range and takes two UTF-16 units, so it would break if
    // text were handled as single characters.
    ASSERT_TRUE(engine.ExecuteScript(CString(u"grüße.js"),
                                     CString(u"var wert = '日本 ü \U0001F600'; function grüß() { return wert; }"),
                                     nullptr, 1));
    EXPECT_EQ(FunctionNames(engine, 1), std::vector<std::u16string>{u"grüß"});
    ASSERT_TRUE(engine.ExecuteScript(CString(u"x"), CString(u"report(grüß())"), nullptr, 1));
    EXPECT_EQ(ReportedTexts(), std::vector<std::u16string>{u"日本 ü \U0001F600"});

    ASSERT_FALSE(engine.ExecuteScript(CString(u"grüße.js"), CString(u"throw new Error('Fehler: ü日')"), nullptr, 1));
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].message, u"Error: Fehler: ü日");
    EXPECT_EQ(sink.errors[0].file, u"grüße.js");
}

TEST_F(ScriptEngineKeys, CallsReachTheKeysFunctions)
{
    // Declaration order sets the indexes used below: two is 0 and one is 1.
    ASSERT_TRUE(engine.ExecuteScript(CString(u"b"),
                                     CString(u"function two(a, b) { report(a + '|' + b); }"
                                             u"function one(o) { report(o === null); }"),
                                     nullptr, 3));
    EXPECT_TRUE(engine.CallFunction2(3, CString(u"two"), CString(u"ä"), CString(u"€")));
    // A null argument pointer arrives in the script as null, and so does the argument of a call by
    // index, hence true twice.
    EXPECT_TRUE(engine.CallFunction(3, CString(u"one"), nullptr));
    EXPECT_TRUE(engine.CallFunctionByIndex(3, 1));
    EXPECT_EQ(ReportedTexts(), (std::vector<std::u16string>{u"ä|€", u"true", u"true"}));

    EXPECT_FALSE(engine.CallFunction(3, CString(u"missing"), nullptr));
    EXPECT_EQ(sink.errors.size(), 1u);
    EXPECT_FALSE(engine.CallFunction(4, CString(u"one"), nullptr));
    EXPECT_FALSE(engine.CallFunctionByIndex(3, 2));
}

// Destroys the context of a key from inside a script of that key.
CScriptEngine* g_DestroyingEngine = nullptr;
// The engine reaches this native through g_DestroyingEngine, so a test must set that pointer
// before a script calls destroy.
bool DestroyOwnKey(CScriptCallArgs& args)
{
    g_DestroyingEngine->ScheduleContextDestroy(CScriptTypeConverter::ToInt32(args.Arg(0)));
    return true;
}

TEST_F(ScriptEngineKeys, ADestroyWhileBusyWaitsForTheNextExecution)
{
    g_DestroyingEngine = &engine;
    ASSERT_TRUE(engine.DefineGlobalFunction(CString(u"destroy"), &DestroyOwnKey, 1));
    ASSERT_TRUE(engine.ExecuteScript(CString(u"b"), CString(u"function bye() { destroy(5); report('still here'); }"),
                                     nullptr, 5));
    // Key 5 is executing when destroy(5) runs, so the request is only queued and bye goes on to
    // its report.
    EXPECT_TRUE(engine.CallFunction(5, CString(u"bye"), nullptr));
    EXPECT_EQ(ReportedTexts(), std::vector<std::u16string>{u"still here"});
    int32_t count = 0;
    EXPECT_TRUE(engine.GetFunctionCount(5, &count));  // still alive after the call

    ASSERT_TRUE(engine.ExecuteScript(CString(u"other"), CString(u"1"), nullptr, 6));  // flushes
    EXPECT_FALSE(engine.GetFunctionCount(5, &count));
}

TEST_F(ScriptEngineKeys, ADestroyForAKeyWithoutContextIsDroppedAtTheNextFlush)
{
    EXPECT_TRUE(engine.ScheduleContextDestroy(8));
    // The request for key 8 was made before this context existed and must not hit it. The run
    // under key 9 gives the engine another chance to flush, and g is still there.
    ASSERT_TRUE(engine.ExecuteScript(CString(u"b"), CString(u"function g() {}"), nullptr, 8));
    ASSERT_TRUE(engine.ExecuteScript(CString(u"b"), CString(u"1"), nullptr, 9));
    int32_t count = 0;
    EXPECT_TRUE(engine.GetFunctionCount(8, &count));
    EXPECT_EQ(count, 1);
    // No script is running now, so the context is gone by the very next call, without another
    // execution.
    EXPECT_TRUE(engine.ScheduleContextDestroy(8));
    EXPECT_FALSE(engine.GetFunctionCount(8, &count));
}

TEST(ScriptEngineLifecycle, AnEngineWorksOnlyBetweenInitializeAndShutdownAndCanStartAgain)
{
    CScriptEngine engine;
    EXPECT_FALSE(engine.ExecuteScript(CString(u"a"), CString(u"1"), nullptr, 1));
    EXPECT_FALSE(engine.ScheduleContextDestroy(1));
    EXPECT_FALSE(engine.EvaluateInGlobal(CString(u"a"), CString(u"1"), nullptr, nullptr));
    // Without Initialize the other calls return false, but defining a function throws.
    EXPECT_EQ(ThrownCode([&] { engine.DefineGlobalFunction(CString(u"f"), &ReportNative, 0); }), kErrorEmptyPointer);
    engine.Shutdown();

    // The second round shows that Shutdown leaves the same object ready for a new Initialize.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(engine.Initialize(0x3FFFFFFF, 8192));
        EXPECT_TRUE(engine.ExecuteScript(CString(u"a"), CString(u"var v = Math.max(1, 2);"), nullptr, 1));
        // Starts as true so that the check below proves a successful evaluation clears it.
        bool error = true;
        CString result;
        EXPECT_TRUE(engine.EvaluateInGlobal(CString(u"a"), CString(u"[1, 2].join('-')"), &error, &result));
        EXPECT_FALSE(error);
        EXPECT_EQ(result.ToU16String(), u"1-2");
        engine.Shutdown();
        EXPECT_FALSE(engine.ExecuteScript(CString(u"a"), CString(u"1"), nullptr, 1));
    }
}

}  // namespace
