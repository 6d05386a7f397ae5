/*
 * Tests the conversion of a stored script buffer node to a behaviour and back. A sample node is
 * loaded, saved, loaded and saved again, and both saved nodes are held to the same checks. The
 * other test loads a parameter that has a name but no value and expects a throw.
 */
#include "loading/conversions/BehaviorBufferConversion.h"

#include <gtest/gtest.h>

#include "components/ComponentDoubles.h"
#include "foundation/ThrownCode.h"
#include "properties/cf/CFParamConvert.h"

namespace {

CNullHost g_Host;

// Goes through a CBVSParam so that the record carries a value as the conversion writes it; a
// record given only a name is refused on load, as the last test shows.
CCFParamRecord Record(const char16_t* name, int32_t value)
{
    CBVSParam parameter;
    parameter.SetName(CString(name));
    parameter.SetType(ELONG);
    parameter.SetValue(CAttribute(value));
    return CFParamRecordFromBVSParam(parameter);
}

// Holds three parameter records on two levels: rate belongs to the behaviour, speed and turns to
// the action Go. Halt is given a name only, which covers an action without parameters.
CCFScriptBufferNode StoredBehavior()
{
    CCFScriptBufferNode node;
    node.m_ScriptText = CCFWideString(u"function go(speed, turns) {}");
    node.m_BehaviorName = CCFWideString(u"Spinner");
    node.m_ScriptType = CCFWideString(u"JavaScript");
    node.SetVersion(3);
    node.AllocParams(1);
    *node.GetParam(0) = Record(u"rate", 5);
    node.AllocActions(2);
    CCFActionRecord& go = *node.GetAction(0);
    go.m_FormalName = CCFWideString(u"Go");
    go.m_Function = CCFWideString(u"go");
    go.m_Help = CCFWideString(u"starts");
    go.m_Category = CCFWideString(u"motion");
    go.m_Params = {Record(u"speed", 2), Record(u"turns", 7)};
    node.GetAction(1)->m_FormalName = CCFWideString(u"Halt");
    node.AllocEvents(1);
    node.GetEvent(0)->m_Name = CCFWideString(u"onSpun");
    node.GetEvent(0)->m_Help = CCFWideString(u"after a turn");
    return node;
}

TEST(BehaviorBufferConversionTest, ActionParametersStayWithTheirActionThroughSaveAndLoad)
{
    const CCFScriptBufferNode stored = StoredBehavior();
    std::unique_ptr<CBehavior> behavior = CFToBehavior(stored, &g_Host);
    EXPECT_EQ(behavior->GetScriptText(), CString(u"function go(speed, turns) {}"));
    EXPECT_EQ(behavior->GetVersion(), 3);
    // A load that mixed the two levels would count 3 here instead of 1.
    ASSERT_EQ(behavior->GetParameterCount(), 1) << "the action's parameters are not the behaviour's";
    CBehaviorDescriptor* go = behavior->FindFunction(CString(u"Go"));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->GetCount(), 2);
    EXPECT_EQ(go->GetFunction(), CString(u"go"));
    EXPECT_EQ(behavior->FindFunction(CString(u"Halt"))->GetCount(), 0);

    const std::unique_ptr<CCFScriptBufferNode> saved = CFScriptBufferNodeFromBehaviorBuffer(*behavior);
    std::unique_ptr<CBehavior> again = CFToBehavior(*saved, &g_Host);
    const std::unique_ptr<CCFScriptBufferNode> resaved = CFScriptBufferNodeFromBehaviorBuffer(*again);
    // Checking the second save as well catches a loss that appears only when a saved node is
    // loaded again.
    for (const CCFScriptBufferNode* node : {saved.get(), resaved.get()}) {
        EXPECT_EQ(node->m_BehaviorName, stored.m_BehaviorName);
        EXPECT_EQ(node->m_ScriptType, stored.m_ScriptType);
        EXPECT_EQ(node->GetVersion(), 3);
        ASSERT_EQ(node->GetParamCount(), 1);
        EXPECT_EQ(node->GetParam(0)->m_Name, CCFWideString(u"rate"));
        ASSERT_EQ(node->GetActionCount(), 2);
        ASSERT_EQ(node->GetAction(0)->m_Params.size(), 2u);
        // Index 1 must be turns, so the order within the action is checked along with the count.
        EXPECT_EQ(node->GetAction(0)->m_Params[1].m_Name, CCFWideString(u"turns"));
        EXPECT_EQ(node->GetAction(0)->m_Help, CCFWideString(u"starts"));
        EXPECT_TRUE(node->GetAction(1)->m_Params.empty());
        ASSERT_EQ(node->GetEventCount(), 1);
        EXPECT_EQ(node->GetEvent(0)->m_Help, CCFWideString(u"after a turn"));
    }
}

TEST(BehaviorBufferConversionTest, ParameterRecordWithoutAValueIsRefused)
{
    CCFScriptBufferNode node;
    node.AllocParams(1);
    node.GetParam(0)->m_Name = CCFWideString(u"empty");
    // Accepts an exception of any type; the error code is not checked.
    EXPECT_ANY_THROW(CFToBehavior(node, &g_Host));
}

}  // namespace
