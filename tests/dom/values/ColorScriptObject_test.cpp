/*
 * Checks the script colour: how it is built, its arithmetic, its copies, its errors, and its
 * binding to a colour shared with a component. Channels are fractions inside, where 1.0 reads as
 * 255, and reading rounds while printing truncates, so one value can show as two numbers. The
 * tests are mostly tables of script and expected text run in order in one engine, so a variable
 * set in one row is still there in the next and rows cannot be reordered freely.
 */
#include "dom/values/ColorScriptObject.h"

#include "dom/DomScriptTestSupport.h"
#include "properties/attributes/Attribute.h"

namespace {

constexpr const char16_t* kCountError = u"error: Incorrect Number of Arguments";
constexpr const char16_t* kTypeError = u"error: Invalid Type Assignment";
constexpr const char16_t* kArgumentError = u"error: Invalid Argument";

using ColorScript = DomScriptTest;

TEST_F(ColorScript, ConstructionChannelsAndTextForm)
{
    // Assigned channels are clamped, but fromString keeps the low byte: 256 gives 0, 300 gives 44
    // and -1 gives 255. The weight of linear is the share of the colour itself, so 0 takes the
    // argument whole and 1 changes nothing. add stops at 255 (100 + 200) and subtract at 0 (10 -
    // 20). blend multiplies: 255 with 128 leaves 128, 255 with 0 leaves 0.
    RunRows({
        {u"var c = new Color(); [c.r, c.g, c.b, c.a].join()", u"0,0,0,255"},
        {u"c = new Color(255, 128); [c.r, c.g, c.b, c.a].join()", u"255,128,0,255"},
        {u"c = new Color('64', true); [c.r, c.g, c.b, c.a].join()", u"64,1,0,255"},
        {u"c = new Color(null, 10, 0, 0, 99); [c.r, c.g, c.b, c.a].join()", u"0,10,0,0"},
        {u"c.r = 300; c.r", u"255"},
        {u"c.scale(0.5); c.r", u"128"},
        {u"c.r = -20; c.r", u"0"},
        // Channels of exactly 0.5 read 128 but print truncated.
        {u"c = new Color(255, 255, 255, 255); c.scale(0.5); c.r", u"128"},
        {u"c.toString()", u"127 127 127 127"},
        {u"new Color(255, 255, 255, 255).toString()", u"255 255 255 255"},
        {u"c.fromString('256 300 -1 255'); [c.r, c.g, c.b, c.a].join()", u"0,44,255,255"},
        {u"c.fromString('10'); [c.r, c.g].join()", u"10,44"},
        // contrast is not limited: red 2.0 reads 255 and prints the low byte of 510,
        // green -1.0 prints the low byte of -255.
        {u"c = new Color(255, 0, 0); c.contrast(3); c.r", u"255"},
        {u"c.toString()", u"254 001 001 255"},
        {u"c = new Color(255, 0, 0, 0); c.negative(); c.toString()", u"000 255 255 255"},
        {u"c = new Color(100, 100, 100); c.linear(new Color(0, 50, 200, 0), 0); c.toString()", u"000 050 200 000"},
        {u"c.linear(new Color(1, 2, 3), 1); c.toString()", u"000 050 200 000"},
        {u"c = new Color(100, 0, 0); c.add(new Color(200, 10, 0)); c.toString()", u"255 010 000 255"},
        {u"c.subtract(new Color(55, 20, 0, 0)); [c.r, c.g, c.a].join()", u"200,0,255"},
        {u"c = new Color(255, 255, 0); c.blend(new Color(128, 0, 0)); [c.r, c.g].join()", u"128,0"},
        {u"c = new Color(200, 50, 50); c.saturation(0); c.r == c.g && c.g == c.b", u"true"},
        {u"new Color(1, 2, 3).equals(new Color(1, 2, 3)) + ',' + new Color(1).equals(new Color(2))", u"true,false"},
    });
}

TEST_F(ColorScript, CopyIsIndependentAndInheritsFromTheSource)
{
    // extra is found on the copy through its prototype, which is the source object; the channels
    // are the copy's own.
    RunRows({
        {u"var s = new Color(1, 2, 3); s.extra = 7; var k = s.copy(); k.r = 99; [s.r, k.r, k.extra].join()", u"1,99,7"},
        {u"Object.getPrototypeOf(k) === s", u"true"},
        {u"typeof s.copy(1)", kCountError},
        {u"s.toString(1)", kCountError},
    });
}

TEST_F(ColorScript, BadArgumentsAreScriptErrorsAndLeaveTheColour)
{
    // A number is a wrong type, an object that is no colour a wrong argument, and null is accepted
    // and ignored. The count is checked before the kind.
    RunRows({
        {u"var c = new Color(10); c.add(5); c.r", kTypeError},
        {u"c.add(null); c.r", u"10"},
        {u"c.add(); c.r", kCountError},
        {u"c.add(new Vector(1, 2, 3)); c.r", kArgumentError},
        {u"c.add({}); c.r", kArgumentError},
        {u"c.linear(new Color()); c.r", kCountError},
        {u"c.scale(); c.r", kCountError},
        // Another class's object: nothing happens, once count and kinds are right.
        {u"Color.prototype.add.call(new Vector(), new Color()); c.r", u"10"},
        {u"Color.prototype.add.call(new Vector(), 5)", kTypeError},
        {u"Color.prototype.toString.call(new Vector(), 1)", kCountError},
        {u"c.r", u"10"},
        {u"c.scale('x'); c.r", u"0"},
        // Integer channels take no NaN: the assignment fails and changes nothing.
        {u"c = new Color(10); c.r = NaN", u"error: Error: can't convert NaN to an integer"},
        {u"c.r", u"10"},
        {u"new Color(NaN, 5)",
         u"error: Error: can't convert NaN to an integer"},  // NaN reads 0 through the integer view
    });
}

// Two objects bound to one shared colour see each other's writes, and the
// component's attribute sees them too; binding again to the same colour
// changes nothing.
TEST_F(ColorScript, ObjectsBoundToASharedColourWriteItInPlace)
{
    CAttribute attribute(CSharedColor::Make(0.0f, 0.0f, 1.0f, 1.0f));
    // The list keeps a plain pointer, so attribute has to outlive the scripts that call
    // attribute(0).
    ScriptVisibleAttributes().push_back(&attribute);
    RunRows({{u"var shared = attribute(0), twin = attribute(0); shared.b", u"255"}});
    // One share is the attribute's and one belongs to each of the two script objects.
    EXPECT_EQ(attribute.RefSharedColor().GetShareCount(), 3);

    // scale halves alpha as well: red, blue and alpha go from 1.0 to 0.5 and print 127. The copy
    // has its own storage, so clearing its red leaves shared at 128.
    RunRows({
        {u"shared.r = 255; shared.scale(0.5); twin.toString()", u"127 000 127 127"},
        {u"twin.g = 51; shared.g", u"51"},
        {u"var own = shared.copy(); own.r = 0; shared.r", u"128"},
    });
    EXPECT_FLOAT_EQ(attribute.RefSharedColor()->GetRed(), 0.5f);
    // 51 / 255 is 0.2.
    EXPECT_FLOAT_EQ(attribute.RefSharedColor()->GetGreen(), 0.2f);
}

}  // namespace
