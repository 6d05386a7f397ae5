#include "script/engine/GlobalScriptObject.h"

#include <gtest/gtest.h>

#include "WaitUntil.h"
#include "script/ScriptTestSupport.h"
#include "script/engine/ScriptCollection.h"

namespace {

using GlobalScriptObject = ScriptEngineTest;

// A native without an engine object, standing for a class's prototype.
class TestPrototype : public CBaseScriptObject {
public:
    int32_t GetClassId() const override { return 5; }
};

TEST_F(GlobalScriptObject, ErrorTextsAndPrototypesByClassId)
{
    CGlobalScriptObject* global = engine.GetGlobalObject();
    EXPECT_EQ(global->GetErrorText(8).ToU16String(), u"The specified protocol is not supported.");
    EXPECT_EQ(global->GetErrorText(9).ToU16String(), u"Unknown Error");
    EXPECT_EQ(global->GetErrorText(-1).ToU16String(), u"Unknown Error");
    EXPECT_EQ(global->GetClassId(), -1);

    TestPrototype first, second;
    EXPECT_TRUE(global->RegisterPrototype(5, &first));
    EXPECT_TRUE(global->RegisterPrototype(5, &second));
    CBaseScriptObject* found = nullptr;
    EXPECT_TRUE(global->LookupPrototype(5, &found));
    EXPECT_EQ(found, &first);
    CBaseScriptObject* untouched = &second;
    EXPECT_FALSE(global->LookupPrototype(6, &untouched));
    EXPECT_EQ(untouched, &second);
    EXPECT_EQ(global->GetGlobalContext(), engine.GetGlobalContext());
}

TEST_F(GlobalScriptObject, ErrorsBeforeTheSinkIsSetAreDropped)
{
    engine.GetGlobalObject()->SetErrorSink(nullptr);
    EXPECT_FALSE(engine.ExecuteScript(CString(u"a"), CString(u"null.x"), nullptr, 1));
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(GlobalScriptObject, ClearingTheScopeEndsOnCyclesAndLeavesNothingDeletable)
{
    ASSERT_EQ(Global(u"this.global = this; this.Global = this; this.o = {a: {}}; o.a.back = o; o.g = this;"
                     u" this.deep = {}; var d = deep; for (var i = 0; i < 100000; ++i) d = d.next = {}; 1"),
              u"1");
    engine.GetGlobalObject()->ClearGlobalScope();
    EXPECT_EQ(Global(u"typeof global + typeof Global + typeof o + typeof deep + typeof Math + typeof report"),
              u"undefinedundefinedundefinedundefinedundefinedundefined");
}

// The clearing walks what it may delete, within a budget: it does not list
// the elements of buffers and typed arrays, does not begin an array longer
// than the budget, and runs no proxy's handler. What it walked loses its
// properties; what it skipped keeps them (seen here through names that
// cannot be deleted).
TEST_F(GlobalScriptObject, ClearingTheScopeSkipsBulkAndProxiesAndKeepsToItsBudget)
{
    ASSERT_EQ(Global(u"var keep = (name, value) => Object.defineProperty(this, name, {value: value});"
                     u" keep('log', []);"
                     u" this.typed = new Uint8Array(1 << 20); typed.tag = 1; keep('keptTyped', typed);"
                     u" this.long = new Array(200001).fill(0); long.tag = 1; keep('keptLong', long);"
                     u" this.short = [1, 2]; short.tag = 1; keep('keptShort', short);"
                     u" this.proxy = new Proxy({}, {ownKeys(t) { log.push('listed'); return []; }}); 1"),
              u"1");
    engine.GetGlobalObject()->ClearGlobalScope();
    EXPECT_EQ(Global(u"[typeof typed, typeof long, typeof short, typeof proxy].join()"),
              u"undefined,undefined,undefined,undefined");
    EXPECT_EQ(Global(u"[keptTyped.tag, keptLong.tag, keptShort.tag, log.length].join()"), u"1,1,,0");
}

// Past its cap a presentation's script gets the engine's out-of-memory
// failure, which it may catch; buffers count, whichever way they are made,
// and garbage does not.
class ScriptMemoryCapTest : public ScriptEngineTest {
protected:
    static constexpr uint64_t kCap = uint64_t{64} << 20;
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        ASSERT_TRUE(engine.GetGlobalObject()->SetMemoryCap(kCap));
    }
    std::u16string Attempt(const char16_t* script)
    {
        return Global((u"(function () { try { " + std::u16string(script) +
                       u"; return 'made'; } catch (e) { return String(e); } })()")
                          .c_str());
    }
};

TEST_F(ScriptMemoryCapTest, EachWayOfMakingABufferAsksTheCapFirst)
{
    const struct {
        const char16_t* script;
        const char16_t* outcome;
    } rows[] = {
        {u"new ArrayBuffer(16 << 20)", u"made"},
        {u"new Float64Array(1 << 20)", u"made"},
        {u"new ArrayBuffer(80 << 20)", u"out of memory"},
        {u"new Uint8Array(80 << 20)", u"out of memory"},
        {u"new Float64Array(10 << 20)", u"out of memory"},
        {u"new Uint8Array({length: 80 << 20})", u"out of memory"},
        {u"new Uint8Array(new Array(80 << 20))", u"out of memory"},
        {u"class Big extends Uint32Array {}; new Big(20 << 20)", u"out of memory"},
        {u"Uint8Array.from({length: 80 << 20})", u"out of memory"},
        {u"var b = new Uint8Array(40 << 20); b.slice(0); b.slice(0)", u"out of memory"},
        {u"var b = new ArrayBuffer(40 << 20); b.slice(0); b.slice(0)", u"out of memory"},
        {u"new (new Uint8Array(1).constructor)(80 << 20)", u"out of memory"},
        {u"new (new Uint8Array(1).buffer.constructor)(80 << 20)", u"out of memory"},
        // A length that reads small when counted and large when used.
        {u"var n = 0; new Uint8Array({get length() { return n++ ? 80 << 20 : 1; }})", u"made"},
        // Not the cap's to refuse: the engine's own range error.
        {u"new ArrayBuffer(-1)", u"RangeError: invalid or out-of-range index"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(CString(row.script).ToUtf8());
        EXPECT_EQ(Attempt(row.script), row.outcome);
        Global(u"b = null");
    }
    EXPECT_EQ(Global(u"[new Uint8Array([1, 2, 3]).length, new Int16Array(new Set([4, 5]))[1],"
                     u" new Uint8Array({length: 2, 0: 7})[0], new Float32Array(new Uint8Array(4)).length,"
                     u" new Uint8Array(new ArrayBuffer(8), 2).length, new Uint8Array(4) instanceof Uint8Array,"
                     u" Uint8Array.BYTES_PER_ELEMENT, Uint8Array.name].join()"),
              u"3,5,7,4,6,true,1,Uint8Array");
    EXPECT_LE(engine.GetGlobalObject()->GetMemoryBytes(), kCap);
}

// With the cap lifted the guards it put in front of the constructors stay;
// an array-like longer than any array is the engine's range error, not a
// count that never ends.
TEST_F(ScriptMemoryCapTest, WithTheCapLiftedAnArrayLikeLongerThanAnyArrayIsARangeError)
{
    ASSERT_EQ(Attempt(u"new Uint8Array(1)"), u"made");  // guarded from here on
    ASSERT_TRUE(engine.GetGlobalObject()->SetMemoryCap(0));
    EXPECT_EQ(Attempt(u"new Uint8Array({length: 2 ** 32})"), u"RangeError: invalid array length");
    EXPECT_EQ(Attempt(u"new Uint8Array({length: 3})"), u"made");
}

// What a script keeps adding up (arrays, strings, buffers) stops at the cap
// as it grows: the running script gets the failure (which compiled code does
// not let it catch), the presentation stays, and once it lets go it may
// allocate again.
TEST_F(ScriptMemoryCapTest, MemoryAScriptKeepsStopsAtTheCap)
{
    for (const char16_t* grow :
         {u"keep.push(new Array(1 << 16).fill(keep.length + 0.5))", u"keep.push(new Uint8Array(1 << 20).fill(1))",
          u"keep.push('x'.repeat(1 << 20) + keep.length), keep[keep.length - 1].charCodeAt(0)"}) {
        SCOPED_TRACE(CString(grow).ToUtf8());
        Global(u"var keep = []");
        const std::u16string outcome = Attempt((u"for (;;) " + std::u16string(grow)).c_str());
        EXPECT_NE(outcome.find(u"out of memory"), std::u16string::npos) << CString(outcome.c_str()).ToUtf8();
        // The look each period usually stops it within a few megabytes; the
        // bound that holds whatever the machine's speed is the engine's next
        // collection, which comes before the heap triples.
        EXPECT_LE(engine.GetGlobalObject()->GetMemoryBytes(), 3 * kCap);
        Global(u"keep = null");
        EXPECT_EQ(Attempt(u"new Uint8Array(32 << 20).fill(1)"), u"made");
    }
}

// A script pressing on at the cap is refused at once: one collection
// finds the zone still near the cap, and the steps after it ask for none
// (before, each step past the cap collected the whole zone).
TEST_F(ScriptMemoryCapTest, AtTheCapTheStepsAfterTheRefusalCostNoCollection)
{
    Global(u"var keep = []");
    const uint32_t before = GetScriptCollectionStats().capCount;
    const std::u16string outcome = Attempt(u"for (;;) keep.push(new Array(1 << 12).fill(keep.length + 0.5))");
    EXPECT_NE(outcome.find(u"out of memory"), std::u16string::npos) << CString(outcome.c_str()).ToUtf8();
    // A refusal may come between two statements as well as in the request:
    // each step is its own script, and whatever it ends with counts.
    int refused = 0;
    for (int step = 0; step < 300; ++step)
        refused += Attempt(u"keep.push(new Uint8Array(64 << 10))") != u"made";
    EXPECT_GT(refused, 250);
    EXPECT_LE(GetScriptCollectionStats().capCount - before, 3u);
}

// What a script lets go of at the cap is collected for a later request,
// however small, though nothing was allocated since.
TEST_F(ScriptMemoryCapTest, WhatAScriptLetsGoOfAtTheCapIsCollectedForALaterSmallRequest)
{
    Global(u"var keep = []");
    for (const char16_t* fill :
         {u"for (;;) keep.push(new Uint8Array(1 << 20))", u"for (;;) keep.push(new Uint8Array(1 << 10))"})
        ASSERT_NE(Attempt(fill).find(u"out of memory"), std::u16string::npos);
    ASSERT_NE(Attempt(u"new Uint8Array(1 << 10)"), u"made");
    Global(u"keep = null");
    EXPECT_TRUE(WaitUntil([&] { return Attempt(u"new Uint8Array(1 << 10)") == u"made"; }))
        << "a small request stayed refused after the script let go of its memory";
}

}  // namespace
