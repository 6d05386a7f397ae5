/*
 * Checks that parameter, action and event records behave as independent values. Described builds a
 * filled-in parameter record, and the tests copy, assign and change records to see which side a
 * change reaches. The last test covers the two functions that turn out-of-range codes into 0.
 */
#include <gtest/gtest.h>

#include "zmfile/cf/CFBehaviorRecords.h"
#include "zmfile/cf/CanonicalException.h"

namespace {

using Zevro::CCanonicalException;

CCFParamRecord Described(const char16_t* name, CCFValueHolder value)
{
    CCFParamRecord record;
    record.m_Name = CCFWideString(name);
    record.m_FormalName = CCFWideString(u"Formal");
    record.m_Help = CCFWideString(u"Help");
    record.m_Value = std::move(value);
    record.m_Min = -1;
    record.m_Max = 10;
    record.m_Animatable = 1;
    record.m_Subtype = kParamSubtypeObject;
    record.m_PublishLevel = kPublishAdvanced;
    record.m_ReadOnly = 1;
    return record;
}

TEST(CFParamRecord, DefaultsAndValueText)
{
    CCFParamRecord record;
    EXPECT_EQ(record.m_PublishLevel, kPublishBasic);
    EXPECT_EQ(record.m_ReadOnly, 0);
    EXPECT_TRUE(record.m_Value.IsEmpty());
    CCFWideString text;
    EXPECT_THROW(record.GetValueString(text), CCanonicalException);

    // A GUID has no text form, so a filled value can raise here just as an empty one does.
    record.m_Value = CCFValueHolder(CGUID(1, 2, 3, 4));
    EXPECT_THROW(record.GetValueString(text), CCanonicalException);

    // The holder drops the GUID and takes a BOOLEAN, whose true is written as -1.
    record.m_Value.SetBool(1);
    record.GetValueString(text);
    EXPECT_EQ(text.ToText(), u"-1");
}

TEST(CFParamRecord, CopyDescriptorKeepsTheValueAndAssignmentCopiesIt)
{
    const CCFParamRecord source = Described(u"speed", CCFValueHolder(5));
    CCFParamRecord target = Described(u"old", CCFValueHolder(CCFWideString(u"7")));
    target.m_Subtype = kParamSubtypeNone;

    // Only the describing fields move across: the name becomes speed and the subtype changes,
    // while the STRING 7 stays as the value.
    target.CopyDescriptor(source);
    EXPECT_EQ(target.m_Name.ToText(), u"speed");
    EXPECT_EQ(target.m_Subtype, kParamSubtypeObject);
    EXPECT_EQ(target.m_Max, 10);
    EXPECT_EQ(target.m_Value.Get().GetType(), CCFValue::STRING);

    target = source;
    EXPECT_EQ(target.m_Value.GetLong(), 5);
    target.m_Value.SetLong(6);
    EXPECT_EQ(source.m_Value.GetLong(), 5);
}

TEST(CFActionRecord, CopiesItsParametersDeeply)
{
    CCFActionRecord action;
    action.m_Function = CCFWideString(u"Run");
    for (int32_t i = 0; i < 3; ++i)
        action.m_Params.push_back(Described(u"p", CCFValueHolder(i)));
    CCFEventRecord event;
    event.m_Name = CCFWideString(u"Done");

    CCFActionRecord copy = action;
    // The loop counter runs from 0 to 2, so entry 1 holds 1 in the original and must still do so
    // after the copy's becomes 100.
    copy.m_Params[1].m_Value.SetLong(100);
    copy.m_Function = CCFWideString(u"Stop");
    EXPECT_EQ(action.m_Params[1].m_Value.GetLong(), 1);
    EXPECT_EQ(action.m_Function.ToText(), u"Run");
    ASSERT_EQ(copy.m_Params.size(), 3u);

    CCFEventRecord eventCopy = event;
    eventCopy.m_Name = CCFWideString(u"Other");
    EXPECT_EQ(event.m_Name.ToText(), u"Done");
}

TEST(CFParamRecord, CodesOutsideTheirRangeBecomeZero)
{
    EXPECT_EQ(NormalizeParamSubtype(6), 6);
    EXPECT_EQ(NormalizeParamSubtype(10), 10);
    // 10 is the highest subtype kept; for publish levels the last one kept is 5.
    EXPECT_EQ(NormalizeParamSubtype(11), 0);
    EXPECT_EQ(NormalizeParamSubtype(-1), 0);
    EXPECT_EQ(NormalizePublishLevel(5), 5);
    EXPECT_EQ(NormalizePublishLevel(6), 0);
    EXPECT_EQ(NormalizePublishLevel(0), 0);
}

}  // namespace
