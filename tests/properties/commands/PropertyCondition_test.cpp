/*
 * Checks the condition tree, in which a leaf compares a watched property with its operands and a
 * group combines its children. The fixture builds leaves on the priority of one target, and the
 * resolver counts lookups, so a test can tell which leaves were really read. A node that is
 * disabled or has no operator holds without a lookup.
 */
#include "properties/commands/PropertyCondition.h"

#include <gtest/gtest.h>

#include "properties/VAssetTestDoubles.h"
#include "properties/ids/PropertyLookup.h"
#include "properties/ids/PropertyTable.h"

namespace {

// Watches the Priority (ELONG) of one target through a counting resolver.
class ConditionTest : public ::testing::Test {
protected:
    ConditionTest() : m_Target(CMemento::Create(kTypeGroup)) { m_Resolver.m_ByPath[CString(u"watched")] = &m_Target; }

    // A leaf that holds when the watched priority is above the operand.
    CPropertyCondition PriorityAbove(int32_t operand)
    {
        CPropertyCondition leaf;
        // The watched property is replaced through the returned reference, as there is no resolver
        // in a default-built condition.
        leaf.GetWatchedProperty() =
            CActionParameter(&m_Resolver, CAttribute(u"watched"), CString(u"Priority"), CString());
        leaf.GetOperands().Add(CAttribute(operand));
        // Index 0 is the strict greater-than for longs.
        leaf.SetOperatorIndex(0);
        return leaf;
    }
    // The children are copied into the group, so the leaves passed in may be temporaries.
    CPropertyCondition Group(bool all, std::initializer_list<CPropertyCondition> children)
    {
        CPropertyCondition group;
        group.SetAllMustHold(all);
        group.GetChildren().assign(children);
        return group;
    }

    CTestCommandTarget m_Target;
    CTestResolver m_Resolver;
};

TEST_F(ConditionTest, LeafComparesTheWatchedValue)
{
    // With 7 stored, 7 > 5 holds and 7 > 7 does not.
    m_Target.m_Memento->SetLong(kPropertyAssetPriority, 7);
    EXPECT_TRUE(PriorityAbove(5).Evaluate());
    EXPECT_FALSE(PriorityAbove(7).Evaluate());
    // A missing watched object gives an empty value, which no operator accepts.
    CPropertyCondition lost = PriorityAbove(0);
    lost.GetWatchedProperty().SetTargetReference(CAttribute(u"nobody"));
    EXPECT_FALSE(lost.Evaluate());
}

TEST_F(ConditionTest, NodesWithoutOperatorOrDisabledHoldWithoutReadingAnything)
{
    CPropertyCondition built;
    EXPECT_TRUE(built.IsEnabled());
    EXPECT_TRUE(built.GetAllMustHold());
    EXPECT_EQ(built.GetOperatorIndex(), -1);
    EXPECT_TRUE(built.Evaluate());

    // The leaf would fail if it were read, so the true result comes from the disabled state alone.
    // The same goes for the group below, whose children stay enabled.
    CPropertyCondition failing = PriorityAbove(100);
    failing.SetEnabled(false);
    EXPECT_TRUE(failing.Evaluate());
    CPropertyCondition group = Group(true, {PriorityAbove(100), PriorityAbove(100)});
    group.SetEnabled(false);
    EXPECT_TRUE(group.Evaluate());
    EXPECT_EQ(m_Resolver.m_Lookups, 0);
}

TEST_F(ConditionTest, GroupsNeedAllOrAnyAndStopAtTheDecidingChild)
{
    m_Target.m_Memento->SetLong(kPropertyAssetPriority, 7);
    // A leaf that is read costs one lookup, so lookups tells where the group stopped. For all with
    // 9 and 5, 7 > 9 fails at once and the second child is never read: one lookup.
    struct Row {
        bool all;
        int32_t first, second;  // operands: 5 holds, 9 fails
        bool holds;
        int lookups;
    };
    const Row rows[] = {
        {true, 5, 5, true, 2},  {true, 9, 5, false, 1}, {true, 5, 9, false, 2},
        {false, 9, 5, true, 2}, {false, 5, 9, true, 1}, {false, 9, 9, false, 2},
    };
    for (const Row& row : rows) {
        // The resolver is shared by the rows, so the count starts again for each.
        m_Resolver.m_Lookups = 0;
        const CPropertyCondition group = Group(row.all, {PriorityAbove(row.first), PriorityAbove(row.second)});
        EXPECT_EQ(group.Evaluate(), row.holds) << row.all << " " << row.first << " " << row.second;
        EXPECT_EQ(m_Resolver.m_Lookups, row.lookups);
    }
}

TEST_F(ConditionTest, CopiesAreDeep)
{
    CPropertyCondition original = Group(true, {Group(false, {PriorityAbove(1)})});
    CPropertyCondition copy = original;
    // Changes are made two levels down, one to an operand and one to the number of children, since
    // a copy that shared inner nodes would pass a test of the top level.
    copy.GetChildren()[0].GetChildren()[0].GetOperands()[0].SetLong(99);
    copy.GetChildren()[0].GetChildren().emplace_back();
    EXPECT_EQ(original.GetChildren()[0].GetChildren().size(), 1u);
    EXPECT_EQ(original.GetChildren()[0].GetChildren()[0].GetOperands()[0].GetLong(), 1);
}

}  // namespace
