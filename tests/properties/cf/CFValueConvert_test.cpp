/*
 * Tests the conversion between attributes and canonical values in both directions, and on top of
 * it the conversion of whole parameters to and from records. Shared and plain attributes give the
 * same canonical kind, so the way back can't restore which one it was: the value conversion gives
 * plain kinds, while the parameter conversion gives shared ones. Rotations are passed on in
 * radians unless the caller's flag asks for degrees. Unsupported or missing values raise a
 * canonical exception, and targets keep what they held.
 */
#include "properties/cf/CFValueConvert.h"

#include <functional>

#include <gtest/gtest.h>

#include "properties/PropertyTestSupport.h"
#include "properties/cf/CFParamConvert.h"
#include "zmfile/OutcomeOf.h"
#include "zmfile/cf/CanonicalException.h"

namespace {

// The text form of a canonical value: a compact view of kind and content.
std::u16string TextOf(const CCFValueHolder& holder)
{
    // A value without a text form makes GetString return false; the marker keeps such a case, a
    // GUID for one, in the same table as the rest.
    CCFWideString text;
    if (!holder.Get().GetString(text))
        return u"(no text)";
    return text.ToText();
}

TEST(CFValueConvert, AttributesToCanonicalValues)
{
    ZVList items;
    items.Add(CString(u"a"));
    items.Add(CString(u"b"));
    items.SetSelectedIndex(1);
    CRotation rotation;
    rotation.SetRadians(1.0f, 0.0f, 0.0f);
    // Colour parts are limited to 0..1 and rounded: 0.5 * 255 = 127.5 gives 128, where the
    // attribute's own text form cuts to 127. 2.0 becomes 255, -1.0 becomes 0 and 0.2 becomes 51.
    // True is written as -1, and a list as its items, a semicolon and the selected index.
    struct Case {
        CAttribute attribute;
        int32_t kind;
        std::u16string text;
    } cases[] = {
        {CAttribute(int32_t{-7}), CCFValue::LONG, u"-7"},
        {CAttribute(1.5f), CCFValue::FLOAT, u"1.500000"},
        {CAttribute(true), CCFValue::BOOLEAN, u"-1"},
        {CAttribute(CVector2(1, 2)), CCFValue::VECTOR2, u"1.000000 2.000000"},
        {CAttribute(CSharedVector2::Make(3.0f, 4.0f)), CCFValue::VECTOR2, u"3.000000 4.000000"},
        {CAttribute(CVector3(1, 2, 3)), CCFValue::VECTOR3, u"1.000000 2.000000 3.000000"},
        {CAttribute(CSharedVector3::Make(1.0f, 2.0f, 3.0f)), CCFValue::VECTOR3, u"1.000000 2.000000 3.000000"},
        {CAttribute(rotation), CCFValue::ROTATION, u"1.000000 0.000000 0.000000"},  // radians as they are
        {CAttribute(CColor(1.0f, 0.5f, 0.0f, 1.0f)), CCFValue::COLOR, u"255 128 0 255"},
        {CAttribute(CSharedColor::Make(2.0f, -1.0f, 0.2f, 1.0f)), CCFValue::COLOR, u"255 0 51 255"},
        {CAttribute(u"text"), CCFValue::STRING, u"text"},
        {CAttribute(items), CCFValue::STRINGLIST, u"a,b;1"},
        {CAttribute(CGUID(1, 2, 3, 4)), CCFValue::GUID, u"(no text)"},
    };
    for (const Case& c : cases) {
        const CCFValueHolder holder = CFValueFromAttribute(c.attribute);
        EXPECT_EQ(holder.Get().GetType(), c.kind) << c.attribute.GetType();
        EXPECT_EQ(TextOf(holder), c.text) << c.attribute.GetType();
    }

    // These kinds have no canonical counterpart.
    for (int32_t kind : {EEMPTY, EEVENTSOURCE, EDATABUFFER, ESHORT}) {
        // Stays empty when no sample matches, which is how EEMPTY gets its case: the sample set
        // holds no empty attribute.
        CAttribute attribute;
        for (const CAttribute& a : OneAttributeOfEveryKind()) {
            if (a.GetType() == kind)
                attribute = a;
        }
        // Starts with a known value, so a partial write before the exception would show.
        CCFValueHolder holder(int32_t{5});
        EXPECT_TRUE(RaisesCanonical([&] { CFValueFromAttributeInto(attribute, holder, false); })) << kind;
        EXPECT_EQ(holder.GetLong(), 5);  // untouched
    }
    // The kind is supported, but an empty handle has no colour to convert.
    EXPECT_TRUE(RaisesCanonical([] { CFValueFromAttribute(CAttribute(CSharedColor())); }));
}

TEST(CFValueConvert, CanonicalValuesGivePlainAttributes)
{
    CCFWideStringArray items;
    items.Append(CCFWideString(u"x"));
    // Deliberately beyond the single item: the index has to cross unchanged, without being checked
    // against the count.
    items.SetIndex(4);
    CCFValueList list;
    list.Append(CCFValueHolder(int32_t{1}));
    list.Append(CCFValueHolder(CCFValue::NewRotation(CRotation())));
    // A std::unique_ptr can't be copied, so each case keeps a function that makes the value, and
    // the holder takes ownership of a fresh one.
    struct Case {
        std::function<std::unique_ptr<CCFValue>()> make;
        int32_t kind;
    } cases[] = {
        {[] { return CCFValue::NewFloat(1.0f); }, EFLOAT},
        {[] { return CCFValue::NewBool(1); }, EBOOLEAN},
        {[] { return CCFValue::NewLong(1); }, ELONG},
        {[] { return CCFValue::NewVector2(CVector2()); }, EVECTOR2},
        {[] { return CCFValue::NewVector3(CVector3()); }, EVECTOR3},
        {[] { return CCFValue::NewRotation(CRotation()); }, EROTATION},
        {[] {
             return CCFValue::NewColor(CCFColor{255, 0, 51, 255});
         },
         ECOLOR},
        {[] { return CCFValue::NewGuid(CGUID()); }, EGUID},
        {[] { return CCFValue::NewString(CCFWideString(u"s")); }, ESTRING},
        {[&] { return CCFValue::NewStringList(items); }, EDATALIST},
        {[&] { return CCFValue::NewList(list); }, EATTRIBUTELIST},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AttributeFromCFValue(CCFValueHolder(c.make())).GetType(), c.kind) << c.kind;

    // Bytes are divided by 255: 255 gives 1, 0 gives 0 and 51 gives 0.2.
    EXPECT_EQ(AttributeFromCFValue(CCFValueHolder(CCFValue::NewColor(CCFColor{255, 0, 51, 255}))).GetColor(),
              CColor(1.0f, 0.0f, 0.2f, 1.0f));
    const ZVList converted = AttributeFromCFValue(CCFValueHolder(CCFValue::NewStringList(items))).GetDataList();
    EXPECT_EQ(converted.GetCount(), 1);
    EXPECT_EQ(converted.GetSelectedIndex(), 4);
    // List elements are converted too, one by one, so the rotation arrives as a rotation
    // attribute.
    EXPECT_EQ(AttributeFromCFValue(CCFValueHolder(CCFValue::NewList(list))).GetAttributeList()[1].GetType(), EROTATION);

    CAttribute target(int32_t{5});
    // A holder without a value has nothing to convert; target must keep its 5.
    EXPECT_TRUE(RaisesCanonical([&] { AttributeFromCFValue(CCFValueHolder(), target, false); }));
    EXPECT_EQ(target.GetLong(), 5);
}

TEST(CFValueConvert, DegreesOnlyWhenAsked)
{
    CRotation rotation;
    rotation.SetRadians(1.0f, 0.0f, 0.0f);
    CCFValueHolder holder;
    // With the flag set, 1 radian is stored as 180 / pi = 57.29578. The holder keeps just the
    // number, not its unit.
    CFValueFromAttributeInto(CAttribute(rotation), holder, true);
    CRotation angles;
    holder.GetRotation(angles);
    EXPECT_FLOAT_EQ(angles.x, 57.29578f);

    CAttribute back;
    // The flag must match the one used for writing. With true the number is turned back into 1
    // radian; with false, as below, 57.29578 is taken over as if it were radians.
    AttributeFromCFValue(holder, back, true);
    EXPECT_FLOAT_EQ(back.GetRotation().x, 1.0f);
    AttributeFromCFValue(holder, back, false);
    EXPECT_FLOAT_EQ(back.GetRotation().x, 57.29578f);

    // Inside a list, rotations stay radians whatever the flag says.
    CAttributeList nested;
    nested.Add(CAttribute(rotation));
    CCFValueHolder listHolder;
    CFValueFromAttributeInto(CAttribute(nested), listHolder, true);
    CCFValueList elements;
    ASSERT_TRUE(listHolder.Get().GetList(elements));
    // The flag was true, yet the element still reads 1, not 57.29578.
    elements.At(0).GetRotation(angles);
    EXPECT_FLOAT_EQ(angles.x, 1.0f);
    // The way back must ignore the flag for elements as well; converting here would shrink 1 to
    // about 0.01745.
    AttributeFromCFValue(listHolder, back, true);
    EXPECT_FLOAT_EQ(back.GetAttributeList()[0].GetRotation().x, 1.0f);
}

TEST(CFParamConvert, FieldsCrossBothWays)
{
    // Gives the fields values that differ from one another where they can, so a mix-up such as
    // swapped limits or names shows up after the round trip.
    CBVSParam parameter;
    parameter.SetName(CString(u"target"));
    parameter.SetFormalName(CString(u"Target"));
    parameter.SetHelp(CString(u"what to follow"));
    parameter.SetRange(-1.0f, 2.0f);
    parameter.SetAnimatable(true);
    parameter.SetReadOnly(true);
    parameter.SetPublishLevel(4);
    // Subtype 1 and publish level 4 are codes that survive the way back; the next test uses two
    // that don't.
    parameter.SetSubtype(1);
    parameter.SetValue(CAttribute(u"{guid}"));

    const CCFParamRecord record = CFParamRecordFromBVSParam(parameter);
    EXPECT_EQ(record.m_Name.ToText(), u"target");
    EXPECT_EQ(record.m_Subtype, 1);
    EXPECT_EQ(record.m_PublishLevel, 4);
    EXPECT_EQ(TextOf(record.m_Value), u"{guid}");

    const CBVSParam back = BVSParamFromCFParamRecord(record);
    EXPECT_EQ(back.GetName(), CString(u"target"));
    EXPECT_EQ(back.GetFormalName(), CString(u"Target"));
    EXPECT_EQ(back.GetHelp(), CString(u"what to follow"));
    EXPECT_EQ(back.GetMin(), -1.0f);
    EXPECT_EQ(back.GetMax(), 2.0f);
    EXPECT_TRUE(back.IsAnimatable());
    EXPECT_TRUE(back.IsReadOnly());
    EXPECT_EQ(back.GetPublishLevel(), 4);
    EXPECT_EQ(back.GetSubtype(), 1);
    EXPECT_EQ(back.GetValueConst().RefString(), CString(u"{guid}"));
}

TEST(CFParamConvert, RecordsGiveSharedValuesAndKnownCodesOnly)
{
    CCFParamRecord record;
    record.m_Name = CCFWideString(u"offset");
    // Neither 12 as subtype nor 7 as publish level is accepted; both turn into 0 without raising.
    record.m_Subtype = 12;
    record.m_PublishLevel = 7;
    record.m_Value = CCFValueHolder(CCFValue::NewVector3(CVector3(1, 2, 3)));
    const CBVSParam parameter = BVSParamFromCFParamRecord(record);
    EXPECT_EQ(parameter.GetSubtype(), 0);
    EXPECT_EQ(parameter.GetPublishLevel(), 0);
    // The record holds a plain vector, but the parameter gets a shared one, unlike
    // AttributeFromCFValue, which gives EVECTOR3.
    EXPECT_EQ(parameter.GetType(), ESHAREDVECTOR3);
    EXPECT_EQ(*parameter.GetValueConst().RefSharedVector3(), CVector3(1, 2, 3));

    record.m_Value = CCFValueHolder(CCFValue::NewColor(CCFColor{255, 0, 0, 255}));
    EXPECT_EQ(BVSParamFromCFParamRecord(record).GetType(), ESHAREDCOLOR);

    // Leaves the record without a value. Unlike an unknown code, this has no fallback and raises.
    record.m_Value.Release();
    EXPECT_TRUE(RaisesCanonical([&] { BVSParamFromCFParamRecord(record); }));
}

}  // namespace
