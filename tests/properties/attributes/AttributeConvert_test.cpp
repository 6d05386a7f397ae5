/*
 * Checks how an attribute of one kind is read as another: the As... calls return a converted
 * value, ConvertTo stores one into a target attribute, and ToString gives the text form. Most
 * tests run small tables of input and expected result. A conversion that a kind doesn't support
 * has to raise kErrorGeneric, which ThrownCode catches and returns for comparison. Numeric results
 * are compared exactly where truncation or wrapping decides them, and with a tolerance where
 * radians become degrees.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "properties/PropertyTestSupport.h"
#include "properties/attributes/Attribute.h"
#include "properties/attributes/AttributeList.h"

namespace {

// Builds a list for the expectations; -1 means that nothing is selected. The selection is set
// after the items are in.
ZVList Items(std::initializer_list<const char16_t*> items, int32_t selected = -1)
{
    ZVList list;
    for (const char16_t* item : items)
        list.Add(CString(item));
    list.SetSelectedIndex(selected);
    return list;
}

TEST(AttributeConvert, PackedColoursAndIntegers)
{
    // bytes from the most significant: 0x80 alpha, 0xFF blue, 0x40 green, 0x20 red
    const int32_t packed = static_cast<int32_t>(0x80FF4020u);
    // Each byte is divided by 255, so red 0x20 reads as 32/255 and blue 0xFF as exactly 1. Packing
    // the colour again must give the same integer, from a plain and from a shared colour.
    CColor colour = CAttribute(packed).AsColor();
    EXPECT_EQ(colour.GetRed(), 32 / 255.0f);
    EXPECT_EQ(colour.GetGreen(), 64 / 255.0f);
    EXPECT_EQ(colour.GetBlue(), 1.0f);
    EXPECT_EQ(colour.GetAlpha(), 128 / 255.0f);
    EXPECT_EQ(CAttribute(colour).AsLong(), packed);
    EXPECT_EQ(CAttribute(CSharedColor::Make(colour)).AsLong(), packed);

    // 0.5 * 255 is 127.5, which is cut to 127, or 0x7F, in all four bytes.
    EXPECT_EQ(CAttribute(CColor(0.5f, 0.5f, 0.5f, 0.5f)).AsLong(), 0x7F7F7F7F);  // truncated, not rounded
}

TEST(AttributeConvert, NumbersBetweenKinds)
{
    // The fraction is dropped first, then the low 16 bits are kept: 70000 - 65536 = 4464.
    EXPECT_EQ(CAttribute(70000.7f).AsShort(), 4464);
    EXPECT_EQ(CAttribute(-1.9f).AsShort(), -1);
    EXPECT_EQ(CAttribute(int32_t{0x12345}).AsShort(), 0x2345);
    EXPECT_EQ(CAttribute(-2.5f).AsLong(), -2);
    EXPECT_EQ(CAttribute(3e10f).AsLong(), INT32_MIN);  // out of range: the integer indefinite
    EXPECT_EQ(CAttribute(int16_t{-7}).AsLong(), -7);
    EXPECT_EQ(CAttribute(true).AsFloat(), 1.0f);
    EXPECT_EQ(CAttribute(int16_t{-7}).AsFloat(), -7.0f);
    // NaN is not equal to zero, so it counts as true.
    EXPECT_TRUE(CAttribute(std::nanf("")).AsBool());
    EXPECT_FALSE(CAttribute(0.0f).AsBool());
    EXPECT_TRUE(CAttribute(int16_t{2}).AsBool());
    // A list reads as a number through its selected index, not its item count.
    EXPECT_EQ(CAttribute(Items({u"a", u"b"}, 1)).AsLong(), 1);
}

// Text reads a plain decimal number from its start; nothing else.
TEST(AttributeConvert, NumbersFromText)
{
    // The two results are listed separately because the integer reading stops at a point or
    // exponent: "+3.75e2x" is 3 as a long but 375 as a float. An exponent without digits is
    // ignored, so "1e" is 1.
    struct Case {
        const char16_t* text;
        int32_t asLong;
        float asFloat;
    };
    const Case cases[] = {
        {u" 42abc", 42, 42.0f},     {u"abc", 0, 0.0f},      {u"", 0, 0.0f},   {u"-17", -17, -17.0f},
        {u"\t+3.75e2x", 3, 375.0f}, {u"-.5e-1", 0, -0.05f}, {u"1e", 1, 1.0f}, {u"inf", 0, 0.0f},
        {u"nan", 0, 0.0f},          {u"0x10", 0, 0.0f},     {u".", 0, 0.0f},  {u"- 5", 0, 0.0f},
    };
    for (const Case& c : cases) {
        CAttribute text(c.text);
        EXPECT_EQ(text.AsLong(), c.asLong) << CString(c.text).ToUtf8();
        EXPECT_EQ(text.AsFloat(), c.asFloat) << CString(c.text).ToUtf8();
        // The short reading of text must agree with the long reading cut to 16 bits.
        EXPECT_EQ(text.AsShort(), static_cast<int16_t>(c.asLong));
    }
    // A number too large for a float becomes infinity instead of raising.
    EXPECT_EQ(CAttribute(u"1e999").AsFloat(), INFINITY);
    // Text never reads as a boolean here, not even "1", although it reads as a number.
    EXPECT_EQ(ThrownCode([] { CAttribute(u"1").AsBool(); }), kErrorGeneric);
}

TEST(AttributeConvert, KindsThatAConversionRefuses)
{
    // A refusal holds even where a conversion looks possible: text with two numbers is no vector,
    // and a two-part vector isn't widened to three parts.
    EXPECT_EQ(ThrownCode([] { CAttribute(CVector3()).AsFloat(); }), kErrorGeneric);
    EXPECT_EQ(ThrownCode([] { CAttribute(u"1 2").AsVector2(); }), kErrorGeneric);
    EXPECT_EQ(ThrownCode([] { CAttribute(CVector2()).AsVector3(); }), kErrorGeneric);
    EXPECT_EQ(ThrownCode([] { CAttribute(CColor()).AsSharedVector3(); }), kErrorGeneric);
    EXPECT_EQ(ThrownCode([] { CAttribute(true).AsDataList(); }), kErrorGeneric);
    EXPECT_EQ(ThrownCode([] { CAttribute().ToString(); }), kErrorGeneric);
}

TEST(AttributeConvert, RotationsReadAsVectorsInDegrees)
{
    CRotation rotation;
    // The rotation stores radians while the vector reading gives degrees: pi becomes 180 and pi /
    // 2 becomes 90, within float error.
    rotation.SetRadians(std::numbers::pi_v<float>, 0.0f, std::numbers::pi_v<float> / 2);
    CVector3 degrees = CAttribute(rotation).AsVector3();
    EXPECT_NEAR(degrees.x, 180.0f, 1e-4);
    EXPECT_EQ(degrees.y, 0.0f);
    EXPECT_NEAR(degrees.z, 90.0f, 1e-4);
    EXPECT_EQ(CAttribute(CSharedRotation::Make(rotation)).AsVector3(), degrees);
}

TEST(AttributeConvert, TextSplitsIntoListItemsAtEveryComma)
{
    // Items number one more than the commas, so "a,b," ends with an empty item and "," gives two.
    // Empty text is the exception and gives no items. Blanks around a comma stay in the items.
    struct Case {
        const char16_t* text;
        std::vector<std::u16string> items;
    };
    const Case cases[] = {
        {u"", {}},
        {u"a", {u"a"}},
        {u"a,b", {u"a", u"b"}},
        {u"a,b,", {u"a", u"b", u""}},
        {u",", {u"", u""}},
        {u" a , b", {u" a ", u" b"}},
    };
    for (const Case& c : cases) {
        ZVList list = CAttribute(c.text).AsDataList();
        ASSERT_EQ(list.GetCount(), static_cast<int32_t>(c.items.size())) << CString(c.text).ToUtf8();
        for (size_t i = 0; i < c.items.size(); ++i)
            EXPECT_EQ(list.At(static_cast<int32_t>(i)).ToU16String(), c.items[i]);
        // Splitting text selects nothing.
        EXPECT_EQ(list.GetSelectedIndex(), -1);
    }
}

TEST(AttributeConvert, ConvertToStoresIntoTheTarget)
{
    // an integer into a list keeps the target's items and moves the selection
    CAttribute target(Items({u"x", u"y", u"z"}));
    CAttribute(int32_t{2}).ConvertTo(EDATALIST, target);
    EXPECT_EQ(target.RefDataList(), Items({u"x", u"y", u"z"}, 2));
    // A target of another kind has no items to keep, and its text is not split: the result is an
    // empty list with index 2 selected.
    CAttribute textTarget(u"x,y");
    CAttribute(int32_t{2}).ConvertTo(EDATALIST, textTarget);
    EXPECT_EQ(textTarget.RefDataList(), Items({}, 2));

    // a shared source shares its block; a plain one gives a block of its own
    CAttribute shared(CSharedVector3::Make(1.0f, 2.0f, 3.0f));
    CAttribute sharedTarget;
    shared.ConvertTo(ESHAREDVECTOR3, sharedTarget);
    // Shared kinds compare by block, not by numbers, so this equality proves that both attributes
    // hold the same block.
    EXPECT_TRUE(sharedTarget == shared);
    CAttribute plain(CVector3(1, 2, 3));
    plain.ConvertTo(ESHAREDVECTOR3, sharedTarget);
    EXPECT_FALSE(sharedTarget == shared);
    EXPECT_EQ(*sharedTarget.RefSharedVector3(), CVector3(1, 2, 3));
    // The count of 1 shows that the new block belongs to the target alone.
    EXPECT_EQ(sharedTarget.RefSharedVector3().GetShareCount(), 1);

    // bad tags and failing conversions leave the target alone
    CAttribute kept(u"kept");
    // Tags 0 and 19 lie just outside the range 1..18; such a call returns without raising. The
    // refused conversion after them does raise, and kept must come through all three.
    CAttribute(int32_t{1}).ConvertTo(0, kept);
    CAttribute(int32_t{1}).ConvertTo(19, kept);
    EXPECT_EQ(ThrownCode([&] { CAttribute(u"1").ConvertTo(EBOOLEAN, kept); }), kErrorGeneric);
    EXPECT_EQ(kept.RefString(), CString(u"kept"));

    CAttribute converted;
    CAttribute(1.5f).ConvertTo(ESTRING, converted);
    EXPECT_EQ(converted.RefString(), CString(u"1.500000"));
    // The target still holds the text from the step before, so this also replaces its kind.
    CAttribute(u"12").ConvertTo(ESHORT, converted);
    EXPECT_EQ(converted.GetShort(), 12);
}

TEST(AttributeConvert, TextForms)
{
    CRotation quarter;
    quarter.SetRadians(std::numbers::pi_v<float> / 2, 0.0f, 0.0f);
    struct Case {
        CAttribute attribute;
        const char16_t* text;
    };
    // Colour parts are cut, not rounded, and padded to three digits: 0.5 * 255 = 127.5 gives 127,
    // and 0.1 * 255 = 25.5 gives 025. A list without items prints [Empty] even when an index is
    // selected, and an event source prints only its name.
    const Case cases[] = {
        {CAttribute(int32_t{-5}), u"-5"},
        {CAttribute(1.5f), u"1.500000"},
        {CAttribute(true), u"1"},
        {CAttribute(false), u"0"},
        {CAttribute(int16_t{-300}), u"-300"},
        {CAttribute(CVector2(1.5f, -2)), u"1.500000 -2.000000"},
        {CAttribute(CVector3(0.25f, 1, -3)), u"0.250000 1.000000 -3.000000"},
        {CAttribute(CSharedVector3::Make(0.25f, 1.0f, -3.0f)), u"0.250000 1.000000 -3.000000"},
        {CAttribute(quarter), u"90.000000 0.000000 0.000000"},
        {CAttribute(CSharedRotation::Make(quarter)), u"90.000000 0.000000 0.000000"},
        {CAttribute(CColor(1, 0.5f, 0, 1)), u"255 127 000 255"},
        {CAttribute(CSharedColor::Make(0.1f, 0.0f, 1.0f, 0.0f)), u"025 000 255 000"},
        {CAttribute(u"as is"), u"as is"},
        {CAttribute(CGUID(0x12345678, 0, 0, 0xFFFFFFFF)), u"{12345678-0000-0000-0000-0000FFFFFFFF}"},
        {CAttribute(Items({u"a", u"b"}, 1)), u"a,b"},
        {CAttribute(Items({}, 3)), u"[Empty]"},
        {CAttribute(CNamedGUID(CGUID(1, 2, 3, 4), CString(u"onClick"))), u"onClick"},
        {CAttribute(CSharedDataBuffer()), u"DataBuffer"},
        {CAttribute(CAttributeList()), u"[Empty]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.attribute.ToString().ToU16String(), std::u16string(c.text)) << CString(c.text).ToUtf8();

    // Each element is written in its own text form, so the boolean appears as 1.
    CAttributeList list;
    list.Add(CAttribute(int32_t{1}));
    list.Add(CAttribute(u"x"));
    list.Add(CAttribute(true));
    EXPECT_EQ(CAttribute(list).ToString(), CString(u"1,x,1"));
    // list elements pass through their 8-bit form: U+0141 keeps its low byte
    CAttributeList wide;
    // 0x0141 cut to 8 bits is 0x41, the letter A, while 0xE9 fits and survives.
    wide.Add(CAttribute(u"\u0141\u00e9"));
    EXPECT_EQ(CAttribute(wide).ToString().ToU16String(), std::u16string(u"\u0041\u00e9"));
}

// Written with "%.6f", read back with "%f": a vector's text gives its numbers again.
TEST(AttributeConvert, VectorTextReadsBack)
{
    // Six decimals are enough for these numbers: 1e-3 is written as 0.001000 and reads back as the
    // same float. -0.0f needs only to compare equal to zero. A smaller number such as 1e-7 would
    // be lost.
    const CVector3 values[] = {CVector3(0.5f, -1.25f, 1024), CVector3(1e-3f, 123456.5f, -0.0f)};
    for (const CVector3& v : values) {
        CVector3 read;
        // The result is the number of components read, so 3 means the whole vector was found.
        EXPECT_EQ(read.FromString(CAttribute(CSharedVector3::Make(v)).ToString()), 3);
        EXPECT_EQ(read, v);
    }
}

}  // namespace
