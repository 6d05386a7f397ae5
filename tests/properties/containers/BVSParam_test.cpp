/*
 * Puts a single parameter through equality, text conversion, refusal and copying. Sample()
 * supplies a float parameter with a name, value and range, while OfType() supplies one with a type
 * but no value, and the tests change such a parameter and compare. Text goes in through
 * SetValueFromText and is checked from up to three sides: the typed value, the text written back
 * from it, and the stored input. The type has to be set before the text, since it decides how the
 * text is read.
 */
#include "properties/containers/BVSParam.h"

#include <functional>

#include <gtest/gtest.h>

#include "../../foundation/ThrownCode.h"

namespace {

// The type is set before the value because SetValue converts to the parameter's type. Each call
// builds a new object, so a test can alter one result and compare it with another.
CBVSParam Sample()
{
    CBVSParam parameter;
    parameter.SetName(CString(u"speed"));
    parameter.SetType(EFLOAT);
    parameter.SetValue(CAttribute(1.5f));
    parameter.SetRange(0.0f, 10.0f);
    return parameter;
}

TEST(BVSParam, EqualOnlyWhenEveryFieldIs)
{
    EXPECT_EQ(Sample(), Sample());
    // Each entry must move one field away from what Sample() gives, or the inequality below fails.
    // The first one differs from "speed" in case alone, so name comparison is case-sensitive.
    const std::function<void(CBVSParam&)> changes[] = {
        [](CBVSParam& p) { p.SetName(CString(u"Speed")); },
        [](CBVSParam& p) { p.SetFormalName(CString(u"Speed")); },
        [](CBVSParam& p) { p.SetHelp(CString(u"how fast")); },
        [](CBVSParam& p) { p.SetValue(CAttribute(2.0f)); },
        [](CBVSParam& p) { p.SetRange(0.0f, 11.0f); },
        [](CBVSParam& p) { p.SetAnimatable(true); },
        [](CBVSParam& p) { p.SetPublishLevel(5); },
        [](CBVSParam& p) { p.SetReadOnly(true); },
        [](CBVSParam& p) { p.SetSubtype(1); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        CBVSParam changed = Sample();
        changes[i](changed);
        EXPECT_NE(changed, Sample()) << i;
        // A copy compares equal, shared values included.
        EXPECT_EQ(CBVSParam(changed), changed) << i;
    }
}

// The result has a type but no value yet; for ESHAREDVECTOR3 that makes GetValueAsText throw until
// a value is set.
CBVSParam OfType(int32_t type)
{
    CBVSParam parameter;
    parameter.SetType(type);
    return parameter;
}

// The text goes in, and GetValueAsText must give the written form. The two differ wherever reading
// normalizes: "-7 apples" keeps its leading number and is written as "-7".
struct TextCase {
    int32_t type;
    const char16_t* text;
    const char16_t* written;
};

TEST(BVSParam, TextsReadAndWriteByType)
{
    // True is written as -1, so "1" comes back as "-1", while "yes" holds no number and becomes
    // "0". A missing third vector component reads as 0, and colour parts are padded to three
    // digits, 0 becoming "000". A list writes its selected index alone, so "a,b,c;1" gives "1".
    const TextCase cases[] = {
        {ELONG, u"42", u"42"},
        {ELONG, u"-7 apples", u"-7"},
        {ELONG, u"none", u"0"},  // no number reads as 0
        {ELONG, u"", u"0"},
        {EFLOAT, u"2.5", u"2.500000"},
        {EFLOAT, u"x", u"0.000000"},
        {EBOOLEAN, u"1", u"-1"},
        {EBOOLEAN, u"-1", u"-1"},
        {EBOOLEAN, u"0", u"0"},
        {EBOOLEAN, u"yes", u"0"},
        {ESTRING, u"any text, really", u"any text, really"},
        {EEVENTSOURCE, u"OnClick", u"OnClick"},
        {ESHAREDVECTOR2, u"1 2", u"1.000000 2.000000"},
        {ESHAREDVECTOR3, u"1 2", u"1.000000 2.000000 0.000000"},
        {ESHAREDCOLOR, u"255 128 0 255", u"255 128 000 255"},
        {ESHAREDROTATION, u"0 45 0", u"0.000000 45.000000 0.000000"},
        {EDATALIST, u"a,b,c;1", u"1"},
    };
    for (const TextCase& c : cases) {
        CBVSParam parameter = OfType(c.type);
        parameter.SetValueFromText(CString(c.text));
        EXPECT_EQ(parameter.GetValue().GetType(), c.type) << c.type;
        EXPECT_EQ(parameter.GetValueAsText(), CString(c.written)) << c.type << " " << CString(c.text).ToUtf8();
        // The stored text is the input as given, even where the value fell back: "none" reads as 0
        // but is still stored as "none".
        EXPECT_EQ(parameter.GetStoredValueText(), CString(c.text));
    }
    CBVSParam flag = OfType(EBOOLEAN);
    flag.SetValueFromText(CString(u"-1"));
    EXPECT_TRUE(flag.GetValue().GetBool());
}

TEST(BVSParam, RotationTextIsDegreesHeldInRadians)
{
    CBVSParam turn = OfType(ESHAREDROTATION);
    turn.SetValueFromText(CString(u"90 0 0"));
    // The comparison below is exact, so the expected value is worked out with the same float
    // product, about 1.570796 for 90 degrees.
    const float radians = 90.0f * 0.017453292f;
    EXPECT_EQ(turn.GetValue().RefSharedRotation()->x, radians);
    // The expected text is formatted from the product because going to radians and back in float
    // need not return exactly 90.
    EXPECT_EQ(turn.GetValueAsText(), CString::Formatted(u"%.6f 0.000000 0.000000", radians * 57.29578f));
}

TEST(BVSParam, ListTextForms)
{
    CBVSParam list = OfType(EDATALIST);
    list.SetValueFromText(CString(u"a,b"));
    ZVList expected;
    expected.Add(CString(u"a"));
    expected.Add(CString(u"b"));
    expected.SetSelectedIndex(0);
    EXPECT_EQ(list.GetValue().RefDataList(), expected);

    list.SetValueFromText(CString(u"2"));  // a number only moves the selection
    // Items "a" and "b" have indexes 0 and 1, so 2 lies past the end; the items stay as they were.
    expected.SetSelectedIndex(2);
    EXPECT_EQ(list.GetValue().RefDataList(), expected);

    list.SetValueFromText(CString(u"x,y;1"));
    // GetValueText writes items and selection together, unlike GetValueAsText, which makes it the
    // form a new parameter can rebuild the list from.
    EXPECT_EQ(list.GetValueText(), CString(u"x,y;1"));
    CBVSParam reread = OfType(EDATALIST);
    reread.SetValueFromText(list.GetValueText());
    EXPECT_EQ(reread.GetValue().RefDataList(), list.GetValue().RefDataList());

    // Without a number after the semicolon the first item is selected; a
    // number on a parameter holding no list yet gives an empty list.
    reread.SetValueFromText(CString(u"p;q,"));
    // The semicolon splits items like a comma here, and the trailing comma adds no empty third
    // item. The selection of 1 left from "x,y;1" is not carried over.
    EXPECT_EQ(reread.GetValueText(), CString(u"p,q;0"));
    CBVSParam fresh = OfType(EDATALIST);
    fresh.SetValueFromText(CString(u"3"));
    EXPECT_EQ(fresh.GetValue().RefDataList().GetCount(), 0);
    EXPECT_EQ(fresh.GetValueText(), CString(u";3"));
}

TEST(BVSParam, TypesWithoutTextFormAreRefusedKeepingTheText)
{
    for (int32_t type :
         {int32_t{EEMPTY}, int32_t{EGUID}, int32_t{EDATABUFFER}, int32_t{ESHORT}, int32_t{EATTRIBUTELIST}, 99}) {
        CBVSParam parameter;
        // SetType is skipped for EEMPTY, so that round tests a parameter whose type was never set.
        if (type != EEMPTY)
            parameter.SetType(type);
        EXPECT_EQ(ThrownCode([&] { parameter.SetValueFromText(CString(u"5")); }), kErrorGeneric) << type;
        // The text is stored before the refusal, so a caller that catches the error still finds
        // "5" here.
        EXPECT_EQ(parameter.GetStoredValueText(), CString(u"5"));
        EXPECT_EQ(ThrownCode([&] { parameter.GetValueAsText(); }), kErrorGeneric) << type;
    }
    // A type whose value was never set has nothing to write.
    EXPECT_EQ(ThrownCode([] { OfType(ESHAREDVECTOR3).GetValueAsText(); }), kErrorGeneric);
}

TEST(BVSParam, CopiesAndDescriptors)
{
    CBVSParam first = OfType(ESHAREDVECTOR3);
    first.SetValueFromText(CString(u"1 2 3"));
    CBVSParam copy;
    copy.Assign(first);
    // Assign must have given the copy its own vector, or writing 7s through the copy would change
    // the first parameter too.
    copy.GetValue().RefSharedVector3()->Set(7, 7, 7);
    EXPECT_EQ(*first.GetValue().RefSharedVector3(), CVector3(1, 2, 3));

    CBVSParam described = Sample();
    described.SetName(CString(u"other"));
    described.SetFormalName(CString(u"Other"));
    described.SetReadOnly(true);
    described.SetSubtype(6);
    EXPECT_TRUE(described.SetPublishLevel(4));
    // The return value tells whether the level changed: the first call moves it to 4, the second
    // finds 4 already there.
    EXPECT_FALSE(described.SetPublishLevel(4));
    CBVSParam target = Sample();
    // The formal name, publish level, read-only flag and subtype come across, while the target
    // keeps its own name and value.
    target.CopyDescriptor(described);
    EXPECT_EQ(target.GetName(), CString(u"speed"));
    EXPECT_EQ(target.GetFormalName(), CString(u"Other"));
    EXPECT_EQ(target.GetPublishLevel(), 4);
    EXPECT_TRUE(target.IsReadOnly());
    // CopyDescriptor lets the copied subtype 6 switch the type from EFLOAT to ESTRING.
    // CDynamicParamHolder::MergeDescriptors differs here: it keeps the number type.
    EXPECT_EQ(target.GetType(), ESTRING);  // through the text subtype
    EXPECT_EQ(target.GetValue().GetFloat(), 1.5f);
}

}  // namespace
