/*
 * Checks the command object that sends a numbered command with arguments to a target, provided its
 * conditions hold. Apply evaluates the condition groups first, resolves the target only if they
 * hold, and hands over its own copies of the arguments. The fixture has one target that records
 * what it receives and one whose priority the condition watches. The remaining tests run without a
 * resolver and cover the key, the target reference, access to groups and arguments by index, and
 * the text form.
 */
#include "properties/commands/PropertyIdentifier.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "properties/PropertyTestSupport.h"
#include "properties/VAssetTestDoubles.h"
#include "properties/ids/PropertyLookup.h"
#include "properties/ids/PropertyTable.h"

namespace {

// The order matters: the source value comes first and the name second.
CAttributeList Key(const CAttribute& value, const CAttribute& name)
{
    CAttributeList key;
    key.Add(value);
    key.Add(name);
    return key;
}

// A command aimed at "target", conditional on the Priority of "watched".
class PropertyIdentifierTest : public ::testing::Test {
protected:
    // The target is built without a memento, which is enough for receiving commands; only the
    // watched object needs properties.
    PropertyIdentifierTest() : m_Watched(CMemento::Create(kTypeGroup))
    {
        m_Resolver.m_ByPath[CString(u"target")] = &m_Target;
        m_Resolver.m_ByPath[CString(u"watched")] = &m_Watched;
    }

    // The condition "ELONG > 5" on the watched Priority, as the one condition of group 0.
    void AddPriorityAboveFive(CPropertyIdentifier& command)
    {
        CPropertyCondition condition;
        condition.GetWatchedProperty() =
            CActionParameter(&m_Resolver, CAttribute(u"watched"), CString(u"Priority"), CString());
        condition.GetOperands().Add(CAttribute(5));
        condition.SetOperatorIndex(0);
        // Position -1 appends, and group 0 is made on demand, as the command starts without
        // groups.
        command.InsertCondition(condition, -1, 0);
    }

    CTestCommandTarget m_Target;
    CTestCommandTarget m_Watched;
    CTestResolver m_Resolver;
};

TEST_F(PropertyIdentifierTest, ReachesItsTargetOnlyWhileTheConditionHolds)
{
    CPropertyIdentifier command(&m_Resolver, CAttribute(1), CAttribute(u"target"));
    command.SetPropertyId(2);
    command.AddArgument(CAttribute(u"Name"));
    command.AddArgument(CAttribute(u"renamed"));
    AddPriorityAboveFive(command);

    // The comparison is strict, so 5 is the highest priority that still blocks the command.
    m_Watched.m_Memento->SetLong(kPropertyAssetPriority, 5);
    m_Resolver.m_Lookups = 0;
    EXPECT_FALSE(command.Apply(17));
    EXPECT_TRUE(m_Target.m_Commands.empty());
    EXPECT_EQ(m_Resolver.m_Lookups, 1);  // the watched object only, never the target

    m_Watched.m_Memento->SetLong(kPropertyAssetPriority, 6);
    // The result is false here as well, although the command arrives, so it cannot be used to tell
    // whether the target was reached.
    EXPECT_FALSE(command.Apply(17));
    ASSERT_EQ(m_Target.m_Commands.size(), 1u);
    const CTestCommandTarget::Command& received = m_Target.m_Commands[0];
    EXPECT_EQ(received.command, 2);
    ASSERT_EQ(received.arguments.size(), 2u);
    EXPECT_EQ(received.arguments[1].RefString(), CString(u"renamed"));
    // The argument of Apply is passed on unchanged beside the command number and the arguments.
    EXPECT_EQ(received.extra, 17);
    EXPECT_EQ(received.resolver, &m_Resolver);
}

TEST_F(PropertyIdentifierTest, AppliesWithoutGroupsOrWithEmptyGroupsAndIgnoresAMissingTarget)
{
    CPropertyIdentifier command(&m_Resolver, CAttribute(1), CAttribute(u"target"));
    EXPECT_TRUE(command.EvaluateConditions());
    command.Apply(0);
    // Called for its side effect: it creates the first group, which is empty and must not block
    // the command.
    command.GetConditionGroup(0);
    EXPECT_TRUE(command.EvaluateConditions());
    command.Apply(0);
    EXPECT_EQ(m_Target.m_Commands.size(), 2u);

    CPropertyIdentifier lost(&m_Resolver, CAttribute(1), CAttribute(u"nobody"));
    // A reference that leads nowhere is ignored, but a command with no reference at all raises an
    // error when applied.
    EXPECT_FALSE(lost.Apply(0));
    CPropertyIdentifier unaimed(&m_Resolver, CAttribute(1), CAttribute());
    EXPECT_EQ(ThrownCode([&] { unaimed.Apply(0); }), kErrorGeneric);
}

TEST_F(PropertyIdentifierTest, TheTargetGetsArgumentsThatShareNothingWithTheCommand)
{
    CPropertyIdentifier command(&m_Resolver, CAttribute(1), CAttribute(u"target"));
    const CSharedVector3 stored = CSharedVector3::Make(1.0f, 2.0f, 3.0f);
    command.AddArgument(CAttribute(stored));
    command.Apply(0);
    ASSERT_EQ(m_Target.m_Commands.size(), 1u);
    const CSharedVector3& received = m_Target.m_Commands[0].arguments[0].RefSharedVector3();
    // The target may change or keep what it gets without affecting the command, whose own argument
    // goes on sharing the object of the caller.
    EXPECT_FALSE(received.SharesWith(stored));
    EXPECT_EQ(*received, CVector3(1, 2, 3));
    EXPECT_TRUE(command.GetArgument(0).RefSharedVector3().SharesWith(stored));
}

TEST(PropertyIdentifier, KeyAndTargetReference)
{
    const CPropertyIdentifier keyed(nullptr, Key(CAttribute(3.5f), CAttribute(u"clicked")),
                                    CAttribute(CGUID(1, 2, 3, 4)));
    EXPECT_EQ(keyed.GetSourceName(), CString(u"clicked"));
    // The source value is a float and not an id, so its GUID reads as null.
    EXPECT_TRUE(keyed.GetSource().GetGUID().IsNull());
    EXPECT_EQ(keyed.GetKey(), Key(CAttribute(3.5f), CAttribute(u"clicked")));
    EXPECT_EQ(keyed.GetTargetReference(), CAttribute(CGUID(1, 2, 3, 4)));
    EXPECT_TRUE(keyed.GetFlag());
    EXPECT_EQ(keyed.GetPropertyId(), 0);

    CAttributeList shortKey;
    shortKey.Add(CAttribute(1));
    // A key with fewer than two entries fails on access, while a complete key whose name is not a
    // text gives the generic error.
    EXPECT_THROW(CPropertyIdentifier(nullptr, shortKey, CAttribute()), std::out_of_range);
    EXPECT_EQ(ThrownCode([] { CPropertyIdentifier(nullptr, Key(CAttribute(1), CAttribute(2)), CAttribute()); }),
              kErrorGeneric);

    // Only a GUID or a text is a target reference.
    CPropertyIdentifier byValue(nullptr, CAttribute(1), CAttribute(7));
    EXPECT_EQ(byValue.GetTargetReference().GetType(), EEMPTY);
    // Built from a value alone, the key still has two entries, the name being an empty text.
    EXPECT_EQ(byValue.GetKey(), Key(CAttribute(1), CAttribute(u"")));
    byValue.SetTargetReference(CAttribute(u"a"));
    // An unsuitable kind is ignored and does not clear the reference set before.
    byValue.SetTargetReference(CAttribute(1.0f));
    EXPECT_EQ(byValue.GetTargetReference(), CAttribute(u"a"));
}

TEST(PropertyIdentifier, ConditionGroupsAndArgumentsByIndex)
{
    CPropertyIdentifier command(nullptr, CAttribute(1), CAttribute(u"x"));
    EXPECT_EQ(command.GetConditionGroupCount(), 0);
    EXPECT_EQ(command.GetConditionCount(0), 0);
    command.GetConditionGroup(0);
    EXPECT_EQ(command.GetConditionGroupCount(), 1);
    // Only the first group is made on demand. Once it exists, an index equal to the number of
    // groups is out of range.
    EXPECT_THROW(command.GetConditionCount(1), std::out_of_range);
    EXPECT_THROW(command.GetConditionGroup(1), std::out_of_range);

    CPropertyCondition second, first;
    second.SetOperatorIndex(2);
    first.SetOperatorIndex(1);
    // After this call second is group 1. Inserting first at 1 then pushes it to 2, which gives the
    // order checked below.
    command.InsertConditionGroup(second, 5);  // past the end: appended
    command.InsertConditionGroup(first, 1);   // before group 1
    EXPECT_EQ(command.GetConditionGroup(1).GetOperatorIndex(), 1);
    EXPECT_EQ(command.GetConditionGroup(2).GetOperatorIndex(), 2);

    CPropertyCondition a, b;
    a.SetOperatorIndex(10);
    b.SetOperatorIndex(11);
    // The position comes before the group in the arguments. Appending a and then inserting b at 0
    // gives 11, 10, so removing position 0 leaves 10.
    command.InsertCondition(a, -1, 0);
    command.InsertCondition(b, 0, 0);
    EXPECT_EQ(command.GetConditionCount(0), 2);
    EXPECT_EQ(command.GetCondition(0, 0).GetOperatorIndex(), 11);
    command.RemoveCondition(0, 0);
    EXPECT_EQ(command.GetCondition(0, 0).GetOperatorIndex(), 10);
    EXPECT_THROW(command.GetCondition(1, 0), std::out_of_range);
    EXPECT_THROW(command.RemoveCondition(3, 0), std::out_of_range);

    // The value comes first and the group second; group 0 is read afterwards to show that the
    // change stays in group 2.
    command.SetGroupEnabled(false, 2);
    command.SetGroupAllMustHold(false, 2);
    EXPECT_FALSE(command.GetGroupEnabled(2));
    EXPECT_FALSE(command.GetGroupAllMustHold(2));
    EXPECT_TRUE(command.GetGroupEnabled(0));

    // Taken while group 0 still has one condition, so the removal that follows must not show in
    // the copy.
    const CPropertyIdentifier copy(command);
    command.RemoveCondition(0, 0);
    EXPECT_EQ(copy.GetConditionCount(0), 1);

    EXPECT_THROW(command.GetArgument(0), std::out_of_range);
    command.AddArgument(CAttribute(1));
    EXPECT_EQ(command.GetArgument(0), CAttribute(1));
    command.ClearArguments();
    EXPECT_EQ(command.GetArguments().GetCount(), 0);
}

TEST(PropertyIdentifier, TextFormListsTheNumberAndTheTaggedArguments)
{
    CPropertyIdentifier command(nullptr, CAttribute(1), CAttribute());
    command.SetPropertyId(12);
    EXPECT_EQ(command.ToString(), CString(u"12"));
    command.AddArgument(CAttribute(5));
    command.AddArgument(CAttribute(u"on"));
    // Each argument is written with a space on both sides, as " ELONG:5 " and " ESTRING:on ",
    // hence two spaces between them and one at the end; without arguments the number stands alone.
    EXPECT_EQ(command.ToString(), CString(u"12 ELONG:5  ESTRING:on "));
}

}  // namespace
