/*
 * Exercises native classes exposed to script through BaseScriptObjectImpl, from registration to
 * collection. The fixture registers TestThing with its engine before each test and releases that
 * registration before the engine goes; scripts then create objects, use their properties and
 * methods, and hand results back through report. Live natives are counted across the process, so
 * tests can tell when the collector has destroyed them. Registrations are counted per class and
 * shared by engines, which is why each Init is paired with a ReleaseStatics. One test does all
 * this on two threads at once.
 */
#include "script/engine/BaseScriptObjectImpl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "foundation/ThrownCode.h"
#include "script/ScriptTestSupport.h"

namespace {

using namespace CScriptTypeConverter;

// Raised by each TestThing constructor and lowered by each destructor. It is atomic because the
// threaded test makes things on two threads.
std::atomic<int> g_LiveThings{0};
// The tiny id last handed to the accessors of "far", kept per thread so that the two players do
// not overwrite each other's.
thread_local int32_t t_FarTinyId = 0;

// A script class registered through the pattern, with one property of each type.
class TestThing : public BaseScriptObjectImpl<TestThing> {
public:
    static constexpr const char* ClassName = "TestThing";
    static constexpr int32_t ClassId = 30;
    static constexpr bool Constructible = true;

    explicit TestThing(int32_t mode) : m_Mode(mode) { ++g_LiveThings; }
    ~TestThing() override { --g_LiveThings; }

    static void BuildProperties(CScriptPropertyBuilder<TestThing>& b)
    {
        b.Add(1, CString(u"count"), &TestThing::GetCount, &TestThing::SetCount);
        b.Add(1, CString(u"duplicate"), &TestThing::GetMode);  // dropped: the first entry of a tiny id stays
        b.Add(2, CString(u"label"), &TestThing::GetLabel, &TestThing::SetLabel);
        b.Add(3, CString(u"ratio"), &TestThing::GetRatio, &TestThing::SetRatio);
        b.Add(4, CString(u"on"), &TestThing::GetOn, &TestThing::SetOn);
        b.Add(5, CString(u"other"), &TestThing::GetOther, &TestThing::SetOther);
        b.Add(6, CString(u"mode"), &TestThing::GetMode);
        // The getter throws a plain std::runtime_error, which stands for a failure that is not a
        // script error of its own.
        b.Add(7, CString(u"broken"), &TestThing::Broken);
        b.Add(200, CString(u"far"), &TestThing::GetFar, &TestThing::SetFar);
    }
    static void BuildMethods(ScriptMethodList& methods)
    {
        methods.push_back(std::make_unique<CScriptMethodSpec>(CScriptMethodSpec{CString(u"add"), &Add, 2}));
    }
    static TestThing* CreateInstance(int32_t mode, CScriptCallArgs* args)
    {
        // Converted first: a refused value must leave nothing made.
        const int32_t count = args && args->Count() > 0 ? ToInt32(args->Arg(0)) : 0;
        auto* thing = new TestThing(mode);
        thing->m_Count = count;
        return thing;
    }

    static bool Add(CScriptCallArgs& args)
    {
        // A call such as t.add(1) still arrives here although the method is listed with 2
        // arguments, so the count is checked before either argument is read.
        if (args.Count() < 2)
            throw CScriptErrorException(kScriptErrorArgumentCount);
        // Script can call the method on any object, as add.call({}, 1, 2) does. The class id is
        // checked before the cast; a value that is not a TestThing gives null and ends in the
        // exception below.
        auto* self = static_cast<TestThing*>(FromScriptValueOfType(args.This(), ClassId));
        if (!self)
            throw CScriptErrorException(kScriptErrorInvalidArgument);
        // Both arguments are converted before the sum is stored, so a conversion that throws
        // leaves the count as it was. With a count of 5, add(1, 2) stores and returns 8.
        self->m_Count += ToInt32(args.Arg(0)) + ToInt32(args.Arg(1));
        IntToJsval(self->m_Count, args.Result());
        return true;
    }

    int32_t GetCount(int32_t) { return m_Count; }
    void SetCount(int32_t value, int32_t) { m_Count = value; }
    int32_t GetMode(int32_t) { return m_Mode; }
    CString GetLabel(int32_t) { return m_Label; }
    void SetLabel(CString value, int32_t) { m_Label = value; }
    float GetRatio(int32_t) { return m_Ratio; }
    // Only the upper side is limited: 5 is kept as 1, while 0.1 or a negative value is kept as
    // given.
    void SetRatio(float value, int32_t) { m_Ratio = value > 1 ? 1 : value; }
    bool GetOn(int32_t) { return m_On; }
    void SetOn(bool value, int32_t) { m_On = value; }
    CBaseScriptObject* GetOther(int32_t) { return m_Other; }
    void SetOther(CBaseScriptObject* value, int32_t) { m_Other = value; }
    int32_t Broken(int32_t) { throw std::runtime_error("a getter that fails"); }
    // m_Other is a raw pointer the collector cannot see by itself. Without this trace an object
    // reachable only through it would be collected and the pointer left dangling.
    void Mark(CScriptTracer& tracer) override { tracer.Trace(m_Other); }
    // The tiny id is recorded as it arrives, not as it was declared: 200 does not fit in a signed
    // byte and comes in as 200 - 256 = -56.
    int32_t GetFar(int32_t tinyId)
    {
        t_FarTinyId = tinyId;
        return m_Far;
    }
    void SetFar(int32_t value, int32_t tinyId)
    {
        t_FarTinyId = tinyId;
        m_Far = value;
    }

private:
    int32_t m_Mode;
    int32_t m_Count = 0;
    CString m_Label;
    float m_Ratio = 0;
    bool m_On = false;
    CBaseScriptObject* m_Other = nullptr;
    int32_t m_Far = 0;
};

// Two value classes whose ids share bits: 2 ("Vector") and 3 ("Vector2").
template <int32_t Id>
class TestValue : public BaseScriptObjectImpl<TestValue<Id>> {
public:
    // In binary 2 is 10 and 3 is 11, so a test of bits instead of equality would take a "Vector2"
    // for a "Vector".
    static constexpr const char* ClassName = Id == 2 ? "Vector" : "Vector2";
    static constexpr int32_t ClassId = Id;
    static constexpr bool Constructible = true;
    static void BuildProperties(CScriptPropertyBuilder<TestValue>&) {}
    static void BuildMethods(ScriptMethodList&) {}
    static TestValue* CreateInstance(int32_t, CScriptCallArgs*) { return new TestValue(); }
};

// Accepts only an object whose class id is exactly 2, and reports "vector" so that the script's
// output shows which values got through.
bool NeedVector(CScriptCallArgs& args)
{
    if (!CBaseScriptObject::FromScriptValueOfType(args.Arg(0), 2))
        throw CScriptErrorException(kScriptErrorTypeAssignment);
    ReportedTexts().push_back(u"vector");
    return true;
}

class ScriptClasses : public ScriptEngineTest {
protected:
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        prototype = TestThing::Init(engine.GetGlobalContext(), engine.GetGlobalObject(), nullptr);
        ASSERT_NE(prototype, nullptr);
    }
    void TearDown() override
    {
        // Gives back the registration made in SetUp while the engine still exists; the count is
        // shared across engines and would otherwise carry over into the next test.
        TestThing::ReleaseStatics();
        ScriptEngineTest::TearDown();
    }
    std::vector<std::u16string> Run(const char16_t* script, bool expectOk = true)
    {
        // Cleared first, so the returned texts are those of this script alone. The script's
        // globals do stay: a later Run in the same test can go on using t.
        ReportedTexts().clear();
        EXPECT_EQ(engine.ExecuteScript(CString(u"classes.js"), CString(script), nullptr, 1), expectOk);
        return ReportedTexts();
    }

    // The collector owns this object, not the fixture. It must not be used once the engine has
    // been shut down and a collection has run.
    TestThing* prototype = nullptr;
};

TEST_F(ScriptClasses, PropertiesByTinyIdAndMethodsOnASharedPrototype)
{
    // The mode passed to CreateInstance tells the makers apart: the prototype has
    // kConstructPrototype, an object made by script reads 0 below, and one made by NewObject has
    // kConstructByNative.
    EXPECT_EQ(prototype->GetMode(0), kConstructPrototype);
    // The count is 4 + 1 = 5, and 1 assigned to "on" reads back as true. "mode" has no setter, so
    // assigning 9 changes nothing and raises no error. "duplicate" was dropped, so it is undefined
    // and join leaves its place empty.
    EXPECT_EQ(Run(u"var t = new TestThing(4); t.count += 1; t.label = 'ü'; t.ratio = 0.5; t.on = 1; t.mode = 9;"
                  u"report([t.count, t.label, t.ratio, t.on, t.mode, t.duplicate, typeof t.label].join())"),
              std::vector<std::u16string>{u"5,ü,0.5,true,0,,string"});
    // Tiny id 200 is -56 to the engine and reaches its accessor so; it finds the same entry.
    EXPECT_EQ(Run(u"t.far = 12; report(t.far)"), std::vector<std::u16string>{u"12"});
    EXPECT_EQ(t_FarTinyId, -56);
    // No own keys on the object: the properties are reached through the prototype that t and u
    // share.
    EXPECT_EQ(Run(u"var u = new TestThing(); report(Object.getPrototypeOf(t) === Object.getPrototypeOf(u));"
                  u"report(t.add === u.add); report(t instanceof TestThing); report(Object.keys(t).length)"),
              (std::vector<std::u16string>{u"true", u"true", u"true", u"0"}));
    // The object held only by the native survives collections.
    EXPECT_EQ(Run(u"t.other = new TestThing(7); report(t.other.count); t.other = null; t.other = {};"),
              std::vector<std::u16string>{u"7"});
    engine.GetGlobalContext()->DoGarbageCollection(false);
    // Still 7: assigning null and then a plain object did not replace the thing held before.
    EXPECT_EQ(Run(u"report(t.other.count)"), std::vector<std::u16string>{u"7"});

    // Too few arguments: the method's exception, which the script may catch.
    EXPECT_EQ(Run(u"report(t.add(1, 2)); try { t.add(1); } catch (e) { report(e.message); }"
                  u" try { TestThing.prototype.add.call({}, 1, 2); } catch (e) { report(e.message); }"),
              (std::vector<std::u16string>{u"8", u"Incorrect Number of Arguments", u"Invalid Argument"}));
    EXPECT_TRUE(sink.errors.empty());

    // Native code makes objects of the class too.
    TestThing* made = TestThing::NewObject(engine.GetGlobalContext(), nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetMode(0), kConstructByNative);
}

// A failing accessor or constructor raises an exception with its error's
// text: caught, the script goes on; uncaught, it stops the script with one
// report at its line. A script's "throw" function changes nothing.
TEST_F(ScriptClasses, FailingAccessorsAndConstructorsRaiseExceptions)
{
    // The std::runtime_error's own words do not reach the script, which sees the general text
    // instead. NaN is refused while CreateInstance converts its argument, before an object exists.
    EXPECT_EQ(Run(u"this['throw'] = function () { return true; };\n"
                  u"try { var t = new TestThing(); report(t.broken); } catch (e) { report(e.message); }\n"
                  u"try { new TestThing(NaN); } catch (e) { report(e.message); }\n"
                  u"report('went on')"),
              (std::vector<std::u16string>{u"General Script Error", u"can't convert NaN to an integer", u"went on"}));
    EXPECT_TRUE(sink.errors.empty());
    EXPECT_EQ(Run(u"var t = new TestThing();\nreport(t.broken);\nreport('after')", false),
              std::vector<std::u16string>{});
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].message, u"General Script Error");
    EXPECT_EQ(sink.errors[0].file, u"classes.js");
    EXPECT_EQ(sink.errors[0].line, 2);
    // The stopped script leaves engine and class usable.
    EXPECT_EQ(Run(u"report(new TestThing(3).count)"), std::vector<std::u16string>{u"3"});
}

TEST_F(ScriptClasses, AValueOfAnotherClassIsRefused)
{
    ASSERT_NE((TestValue<2>::Init(engine.GetGlobalContext(), engine.GetGlobalObject(), nullptr)), nullptr);
    ASSERT_NE((TestValue<3>::Init(engine.GetGlobalContext(), engine.GetGlobalObject(), nullptr)), nullptr);
    ASSERT_TRUE(engine.DefineGlobalFunction(CString(u"needVector"), &NeedVector, 1));
    // Only the first value has class id 2. The ids 3, 30 and -1 (the global object's) all contain
    // the bit of 2 and must still be refused; the plain object has no native at all.
    EXPECT_EQ(Run(u"[new Vector(), new Vector2(), this, {}, new TestThing()].forEach(function (v) {"
                  u" try { needVector(v); } catch (e) { report(e.message); } })"),
              (std::vector<std::u16string>{u"vector", u"Invalid Type Assignment", u"Invalid Type Assignment",
                                           u"Invalid Type Assignment", u"Invalid Type Assignment"}));
    TestValue<2>::ReleaseStatics();
    TestValue<3>::ReleaseStatics();
}

TEST_F(ScriptClasses, TheCollectorReleasesEveryNativeExactlyOnce)
{
    // Natives of earlier presentations go with a full collection; this
    // presentation's prototype stays.
    engine.GetGlobalContext()->DoGarbageCollection(false);
    const int before = g_LiveThings.load();
    // The one left is the prototype registered by SetUp.
    EXPECT_EQ(before, 1);
    // Each round makes two things, 4000 in all, and clearing t lets go of the last pair. The count
    // must come back to exactly 1: a native missed would leave it higher, one destroyed twice
    // would leave it lower.
    Run(u"for (var i = 0; i < 2000; ++i) { var t = new TestThing(i); t.other = new TestThing(); } t = null;");
    engine.GetGlobalContext()->DoGarbageCollection(false);
    EXPECT_EQ(g_LiveThings.load(), before);

    // When the presentation ends, its prototype goes too.
    engine.Shutdown();
    // The first engine's context is gone after Shutdown, so a second engine supplies one to
    // collect with.
    CScriptEngine other;
    ASSERT_TRUE(other.Initialize(0x3FFFFFFF, 8192));
    other.GetGlobalContext()->DoGarbageCollection(false);
    EXPECT_EQ(g_LiveThings.load(), 0);
    ASSERT_TRUE(engine.Initialize(0x3FFFFFFF, 8192));  // for the fixture's tear-down
}

TEST_F(ScriptClasses, RegistrationsAreCountedAcrossPresentations)
{
    EXPECT_EQ(TestThing::GetRegistrationCount(), 1);
    CScriptEngine second;
    ASSERT_TRUE(second.Initialize(0x3FFFFFFF, 8192));
    ASSERT_NE(TestThing::Init(second.GetGlobalContext(), second.GetGlobalObject(), nullptr), nullptr);
    EXPECT_EQ(TestThing::GetRegistrationCount(), 2);
    // Takes one from the shared count without naming an engine: SetUp made it 1, the second Init
    // 2, and now it is 1 again, so the class must stay usable.
    TestThing::ReleaseStatics();
    EXPECT_EQ(TestThing::GetRegistrationCount(), 1);
    // The first presentation's class still works with the tables kept.
    EXPECT_EQ(Run(u"var t = new TestThing(2); t.far = 1; report(t.count + t.far)"), std::vector<std::u16string>{u"3"});
    EXPECT_EQ(ThrownCode([] { TestThing::Init(nullptr, nullptr, nullptr); }), kErrorScriptObject);
}

TEST(ScriptClassThreads, TwoControlThreadsRegisterTheSameClassesAtOnce)
{
    std::atomic<int> ready{0};
    std::atomic<int> failures{0};
    // Runs on each thread with an engine of its own; only the class's static registration is
    // shared. The locals captured by reference stay valid because both threads are joined before
    // the test returns.
    auto player = [&](int id) {
        CScriptEngine engine;
        if (!engine.Initialize(0x3FFFFFFF, 8192)) {
            ++failures;
            return;
        }
        engine.DefineGlobalFunction(CString(u"report"), &ReportNative, 1);
        ++ready;
        // Neither thread starts its rounds until both engines are ready, so that their
        // registrations really overlap.
        while (ready.load() < 2)
            std::this_thread::yield();
        for (int round = 0; round < 20; ++round) {
            // Registering and releasing in every round moves the shared count between 0, 1 and 2
            // as the threads interleave, so first and last registrations happen again and again
            // beside the other thread's use.
            if (!TestThing::Init(engine.GetGlobalContext(), engine.GetGlobalObject(), nullptr))
                ++failures;
            ReportedTexts().clear();
            engine.ExecuteScript(CString(u"t"),
                                 CString(u"var t = new TestThing(" + std::u16string(1, u'0' + id) +
                                         u"); t.far = 10; t.label = 'x'; report(t.count + t.far + t.label)"),
                                 nullptr, round);
            // The numbers are added before the label is appended: player 0 gets 0 + 10 + 'x' =
            // "10x", player 1 gets "11x".
            if (ReportedTexts() != std::vector<std::u16string>{std::u16string(1, u'0' + id) == u"0" ? u"10x" : u"11x"})
                ++failures;
            TestThing::ReleaseStatics();
        }
        engine.Shutdown();
    };
    std::thread left(player, 0);
    std::thread right(player, 1);
    left.join();
    right.join();
    EXPECT_EQ(failures.load(), 0);
    // Each thread's 20 registrations were matched by 20 releases.
    EXPECT_EQ(TestThing::GetRegistrationCount(), 0);
}

}  // namespace

namespace {

// The native keeps a float, and 0.1 as a float widens to about 0.10000000149. A read straight from
// it would fail t.ratio === 0.1, so the assigned value itself has to come back.
TEST_F(ScriptClasses, StringAndNumberPropertiesGiveBackWhatWasAssigned)
{
    // The same value while the native's value is unchanged; a new one after.
    EXPECT_EQ(Run(u"var t = new TestThing(); t.ratio = 0.1; report(t.ratio === 0.1); report(t.ratio)"),
              (std::vector<std::u16string>{u"true", u"0.1"}));
    // The native holds a string, yet the read gives the number 5 that was assigned.
    EXPECT_EQ(Run(u"t.label = 5; report(typeof t.label + ' ' + (t.label === 5))"),
              std::vector<std::u16string>{u"number true"});
    // An assigned object is different: it is converted through its toString, and the read gives
    // the resulting string, not the object.
    EXPECT_EQ(Run(u"t.label = {toString: function () { return 'made'; }}; report(typeof t.label + ' ' + t.label)"),
              std::vector<std::u16string>{u"string made"});
    // The native clamps: the next read shows what it kept, not what was assigned.
    EXPECT_EQ(Run(u"t.ratio = 5; report(t.ratio); t.ratio = 0.1; t.label = 'a'; report(t.ratio + ' ' + t.label)"),
              (std::vector<std::u16string>{u"1", u"0.1 a"}));
}

}  // namespace
