/*
 * Checks conversions between script values and native types in both directions. For values coming
 * from a script, natives convert their argument and record the outcome as text. For values going
 * to a script, Seen stores a callback, the native give runs it to fill its result, and the script
 * reports the type and text it received. A failed conversion becomes an exception in the calling
 * script, so it shows up either as a caught message or as a missing report. Shared vectors take a
 * longer path, through a prototype registered for their class id.
 */
#include "script/engine/ScriptTypeConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "foundation/ThrownCode.h"
#include "properties/attributes/Attribute.h"
#include "script/ScriptTestSupport.h"

namespace {

using namespace CScriptTypeConverter;

class ScriptTypeConverter : public ScriptEngineTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because functions can be defined only on an
        // initialized engine.
        ScriptEngineTest::SetUp();
        ASSERT_TRUE(engine.DefineGlobalFunction(CString(u"toInt"), &ToIntNative, 1));
        ASSERT_TRUE(engine.DefineGlobalFunction(CString(u"toByte"), &ToByteNative, 1));
        ASSERT_TRUE(engine.DefineGlobalFunction(CString(u"toNumber"), &ToNumberNative, 1));
        ASSERT_TRUE(engine.DefineGlobalFunction(CString(u"toFloat"), &ToFloatNative, 1));
        ASSERT_TRUE(engine.DefineGlobalFunction(CString(u"toBool"), &ToBoolNative, 1));
        ASSERT_TRUE(engine.DefineGlobalFunction(CString(u"toText"), &ToTextNative, 1));
        ASSERT_TRUE(engine.DefineGlobalFunction(CString(u"give"), &GiveNative, 0));
    }

    static void Record(const std::u16string& text) { ReportedTexts().push_back(text); }
    // Seventeen significant digits are enough to tell any two doubles apart, so a value that
    // passed through float shows its lost precision: 0.1 becomes 0.10000000149011612. NaN is
    // handled separately because its printed form varies between platforms.
    static std::u16string Number(double value)
    {
        if (std::isnan(value))
            return u"NaN";
        char text[64];
        std::snprintf(text, sizeof(text), "%.17g", value);
        return std::u16string(text, text + std::char_traits<char>::length(text));
    }
    static bool ToIntNative(CScriptCallArgs& args)
    {
        // If the conversion throws, Record is never reached, so a refused value leaves no text
        // from the native itself. The same holds for the other recording natives.
        Record(Number(ToInt32(args.Arg(0))));
        return true;
    }
    static bool ToByteNative(CScriptCallArgs& args)
    {
        uint8_t value = 0;
        ToByte(args.Arg(0), &value);
        Record(Number(value));
        return true;
    }
    static bool ToNumberNative(CScriptCallArgs& args)
    {
        Record(Number(ToDouble(args.Arg(0))));
        return true;
    }
    static bool ToFloatNative(CScriptCallArgs& args)
    {
        // Starts at a value no test case expects, so a conversion that wrote nothing would be
        // noticed.
        float value = -1;
        ToFloat(args.Arg(0), &value);
        Record(Number(value));
        return true;
    }
    static bool ToBoolNative(CScriptCallArgs& args)
    {
        Record(ToBool(args.Arg(0)) ? u"true" : u"false");
        return true;
    }
    static bool ToTextNative(CScriptCallArgs& args)
    {
        // The brackets make empty text and outer spaces visible.
        Record(u"[" + ToCString(args.Arg(0)).ToU16String() + u"]");
        return true;
    }
    // Holds the callback for the next give. It is static because the natives are static functions
    // and have no fixture object to reach.
    static std::function<void(CScriptValueRef)>& Next()
    {
        static std::function<void(CScriptValueRef)> next;
        return next;
    }
    static bool GiveNative(CScriptCallArgs& args)
    {
        // Seen must have set the callback before a script calls give, since calling an empty
        // std::function throws.
        Next()(args.Result());
        return true;
    }

    // What a script sees of a value that native code gives it: "type text".
    std::u16string Seen(std::function<void(CScriptValueRef)> make)
    {
        // The old texts are cleared as well, so the last text can only come from this run.
        Next() = std::move(make);
        ReportedTexts().clear();
        // If give fails, the script stops before its report and the result is "(nothing)". The
        // variable v stays in the context of key 1, where a later script under that key can still
        // use it.
        engine.ExecuteScript(CString(u"seen"), CString(u"var v = give(); report(typeof v + ' ' + String(v))"), nullptr,
                             1);
        return ReportedTexts().empty() ? u"(nothing)" : ReportedTexts().back();
    }
};

struct FromScriptCase {
    const char16_t* call;
    // What the native saw, or "refused: " and the exception the conversion raised.
    const char16_t* expected;
};

TEST_F(ScriptTypeConverter, FromScriptValues)
{
    // Integers round to the nearest, with halves going up: 1.5 gives 2 but -1.5 gives -1. The
    // range check follows the rounding, so 2147483647.4 still fits while 2147483648 is refused.
    // Undefined becomes 0, yet NaN is refused. Bytes wrap instead: 300 - 256 = 44, and -1 gives
    // 255. The literal 9007199254740993 is 2^53 + 1, which a double cannot hold, so the script
    // itself already passes 9007199254740992. Any non-empty string is true, even 'false'.
    const FromScriptCase cases[] = {
        {u"toInt(undefined)", u"0"},
        {u"toNumber(undefined)", u"NaN"},
        {u"toInt(null)", u"0"},
        {u"toInt(true)", u"1"},
        {u"toInt(2147483647)", u"2147483647"},
        {u"toInt(-2147483648)", u"-2147483648"},
        {u"toInt(2147483647.4)", u"2147483647"},
        {u"toInt(2147483648)", u"refused: can't convert 2147483648 to an integer"},
        {u"toInt(-2147483649)", u"refused: can't convert -2147483649 to an integer"},
        {u"toInt(NaN)", u"refused: can't convert NaN to an integer"},
        {u"toInt(1.5)", u"2"},
        {u"toInt(-1.5)", u"-1"},
        {u"toInt('12')", u"12"},
        {u"toByte(300)", u"44"},
        {u"toByte(-1)", u"255"},
        {u"toByte(undefined)", u"0"},
        {u"toNumber(9007199254740993)", u"9007199254740992"},
        {u"toNumber('1e3')", u"1000"},
        {u"toNumber({valueOf: function () { throw new Error('no'); }})", u"refused: no"},
        {u"toFloat(0.1)", u"0.10000000149011612"},
        {u"toBool('false')", u"true"},
        {u"toBool(0)", u"false"},
        {u"toBool(null)", u"false"},
        {u"toBool(undefined)", u"false"},
        {u"toBool({})", u"true"},
        {u"toText(1.5)", u"[1.5]"},
        {u"toText(-0)", u"[0]"},
        {u"toText('日本 ü \U0001F600')", u"[日本 ü \U0001F600]"},
        {u"toText('\u00e9\u00ff')", u"[\u00e9\u00ff]"},
        {u"toText(null)", u"[null]"},
        {u"toText(undefined)", u"[undefined]"},
        {u"toText(true)", u"[true]"},
        {u"toText({})", u"[[object Object]]"},
        {u"toText({toString: function () { throw new Error('no text'); }})", u"refused: no text"},
        {u"toText(Symbol('s'))", u"refused: can't convert symbol to string"},
    };
    for (const FromScriptCase& c : cases) {
        ReportedTexts().clear();
        // The catch turns a refused conversion into a report. Every case therefore yields exactly
        // one text, the script itself succeeds, and the error sink stays empty.
        const std::u16string script =
            u"try { " + std::u16string(c.call) + u"; } catch (e) { report('refused: ' + e.message); }";
        EXPECT_TRUE(engine.ExecuteScript(CString(u"convert"), CString(script), nullptr, 1));
        // Stops the test here on a wrong count, because the next line reads the first element.
        ASSERT_EQ(ReportedTexts().size(), 1u) << ::testing::PrintToString(std::u16string(c.call));
        EXPECT_EQ(ReportedTexts()[0], c.expected) << ::testing::PrintToString(std::u16string(c.call));
    }
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(ScriptTypeConverter, ToScriptValues)
{
    EXPECT_EQ(Seen([](CScriptValueRef out) { IntToJsval(INT32_MAX, out); }), u"number 2147483647");
    EXPECT_EQ(Seen([](CScriptValueRef out) { LongToJsval(INT32_MIN, out); }), u"number -2147483648");
    // 2^31 is one more than a 32-bit integer can hold, so it has to become a double. The next
    // case, -2^53, is still exact as a double.
    EXPECT_EQ(Seen([](CScriptValueRef out) { Int64ToJsval(int64_t(1) << 31, out); }), u"number 2147483648");
    EXPECT_EQ(Seen([](CScriptValueRef out) { Int64ToJsval(-(int64_t(1) << 53), out); }), u"number -9007199254740992");
    EXPECT_EQ(Seen([](CScriptValueRef out) { ByteToJsval(255, out); }), u"number 255");
    EXPECT_EQ(Seen([](CScriptValueRef out) { BoolToJsval(true, out); }), u"boolean true");
    EXPECT_EQ(Seen([](CScriptValueRef out) { ByteBoolToJsval(false, out); }), u"boolean false");
    EXPECT_EQ(Seen([](CScriptValueRef out) { FloatToJsval(1.5f, out); }), u"number 1.5");
    // The float is widened, not rounded back to 0.1, so the script sees the float's exact error.
    EXPECT_EQ(Seen([](CScriptValueRef out) { NumberToJsval(0.1f, out); }), u"number 0.10000000149011612");
    EXPECT_EQ(Seen([](CScriptValueRef out) { FloatToJsval(std::numeric_limits<float>::quiet_NaN(), out); }),
              u"number NaN");
    EXPECT_EQ(Seen([](CScriptValueRef out) { StringToJsval(CString(u"日本ü\U0001F600"), out); }),
              u"string 日本ü\U0001F600");
    EXPECT_EQ(Seen([](CScriptValueRef out) { CStringToJsval(CString(u""), out); }), u"string ");
    EXPECT_EQ(Seen([](CScriptValueRef out) { out.SetNull(); }), u"object null");

    // A value native code holds stays valid across collections.
    CScriptValueHolder held;
    EXPECT_TRUE(held.Ref().IsUndefined());
    // The string is made while a native is running, when there is a current context to create it
    // in. The holder then keeps it after the script has ended.
    EXPECT_EQ(Seen([&](CScriptValueRef out) {
                  StringToJsval(CString(u"kept ü"), held.Ref());
                  out.Assign(held.Ref());
              }),
              u"string kept ü");
    // No script variable is relied on here: the holder alone must keep the string alive through
    // the collection, and the next Seen reads it back.
    engine.GetGlobalContext()->DoGarbageCollection(false);
    EXPECT_TRUE(held.Ref().IsString());
    EXPECT_EQ(Seen([&](CScriptValueRef out) { out.Assign(held.Ref()); }), u"string kept ü");
    // Outside every presentation there is no place to make a value.
    EXPECT_EQ(ThrownCode([&] { StringToJsval(CString(u"x"), held.Ref()); }), kErrorScriptEngine);
    // Shows that the engine still works after the refused conversion.
    EXPECT_EQ(Seen([](CScriptValueRef out) { out.SetUndefined(); }), u"undefined undefined");
}

TEST_F(ScriptTypeConverter, AttributesByTag)
{
    ZVList noSelection;
    ZVList selected;
    selected.Add(CString(u"a"));
    selected.Add(CString(u"b"));
    // A list converts to its selected index, not to its entries: the second of two entries gives
    // 1, and a list without a selection gives -1.
    selected.SetSelectedIndex(1);
    EXPECT_EQ(Seen([](CScriptValueRef out) { AttributeToJsval(CAttribute(int32_t(-7)), out); }), u"number -7");
    EXPECT_EQ(Seen([](CScriptValueRef out) { AttributeToJsval(CAttribute(int16_t(-2)), out); }), u"number -2");
    EXPECT_EQ(Seen([](CScriptValueRef out) { AttributeToJsval(CAttribute(2.5f), out); }), u"number 2.5");
    EXPECT_EQ(Seen([](CScriptValueRef out) { AttributeToJsval(CAttribute(true), out); }), u"boolean true");
    EXPECT_EQ(Seen([](CScriptValueRef out) { AttributeToJsval(CAttribute(CString(u"ü")), out); }), u"string ü");
    EXPECT_EQ(Seen([&](CScriptValueRef out) { AttributeToJsval(CAttribute(noSelection), out); }), u"number -1");
    EXPECT_EQ(Seen([&](CScriptValueRef out) { AttributeToJsval(CAttribute(selected), out); }), u"number 1");

    // A kind without a script form fails the native: the script stops with
    // the error, reported once.
    size_t errorsBefore = sink.errors.size();
    EXPECT_EQ(Seen([](CScriptValueRef out) { AttributeToJsval(CAttribute(CVector3(1, 2, 3)), out); }), u"(nothing)");
    EXPECT_EQ(Seen([](CScriptValueRef out) { AttributeToJsval(CAttribute(), out); }), u"(nothing)");
    // So does a value class that is not registered.
    EXPECT_EQ(Seen([](CScriptValueRef out) { AttributeToJsval(CAttribute(CSharedColor(new CColor())), out); }),
              u"(nothing)");
    // One error each for the plain vector, the empty attribute and the shared colour. Counting
    // from errorsBefore keeps earlier errors out of the sum.
    EXPECT_EQ(sink.errors.size() - errorsBefore, 3u);
}

// A "Vector" value class bound to a shared vector.
class TestVector : public CBaseScriptObject {
public:
    // The registered prototype is built with false and has no script object of its own; the
    // instances it creates are built with true.
    explicit TestVector(bool makeObject)
    {
        if (makeObject)
            MakeScriptObject();
    }
    // Must equal the id passed to RegisterPrototype, as that id links shared vectors to this
    // class.
    int32_t GetClassId() const override { return 2; }
    // Called on the prototype to get a fresh object for a value. Both arguments are ignored,
    // because an instance needs nothing from its source.
    CBaseScriptObject* CreateInstance(CBaseScriptObject*, int32_t) override { return new TestVector(true); }
    bool SetValueFromAttribute(const CAttribute& attribute) override
    {
        // Takes the shared handle and not a copy of the coordinates, so later changes made by
        // native code are visible through the script object.
        value = attribute.RefSharedVector3();
        return true;
    }
    CSharedVector3 value;
};

bool ReadX(CScriptCallArgs& args)
{
    // The cast gives null for anything that is not a TestVector, such as a plain {}. That case,
    // like an unset value, is answered with -1.
    auto* vector = dynamic_cast<TestVector*>(CBaseScriptObject::FromScriptValue(args.Arg(0)));
    FloatToJsval(vector && vector->value ? vector->value->x : -1.0f, args.Result());
    return true;
}

TEST_F(ScriptTypeConverter, SharedVectorsBecomeObjectsBoundToTheSharedValue)
{
    TestVector prototype(false);
    engine.GetGlobalObject()->RegisterPrototype(2, &prototype);
    ASSERT_TRUE(engine.DefineGlobalFunction(CString(u"readX"), &ReadX, 1));
    CSharedVector3 shared(new CVector3(1, 2, 3));
    EXPECT_EQ(Seen([&](CScriptValueRef out) { AttributeToJsval(CAttribute(shared), out); }), u"object [object Object]");
    ReportedTexts().clear();
    // Uses key 1 because Seen left v in that key's context; under another key v would be
    // undefined.
    ASSERT_TRUE(engine.ExecuteScript(CString(u"v"), CString(u"report(readX(v))"), nullptr, 1));
    // Changes the vector after the script object was made. The same v then reads 7 where it read 1
    // before, which proves the two share one value.
    shared->x = 7;
    ASSERT_TRUE(engine.ExecuteScript(CString(u"v"), CString(u"report(readX(v)); report(readX({}))"), nullptr, 1));
    EXPECT_EQ(ReportedTexts(), (std::vector<std::u16string>{u"1", u"7", u"-1"}));
}

}  // namespace
