/*
 * Exercises a tree node that holds numbered properties, parameter records and owned children, plus
 * the two functions that search and stamp a whole tree. Values and records go in as copies, so the
 * tests change the caller's object afterwards and read the node again. Children go in and come out
 * as unique pointers, which makes the node their owner in between. Bad indexes raise, while a
 * lookup can report a miss by false or null.
 */
#include <gtest/gtest.h>

#include <vector>

#include "zmfile/cf/CFNode.h"
#include "zmfile/cf/CFNodeTree.h"
#include "zmfile/cf/CanonicalException.h"

namespace {

using Zevro::CCanonicalException;

CCFParamRecord Param(const char16_t* name, int32_t value)
{
    CCFParamRecord record;
    record.m_Name = CCFWideString(name);
    record.m_Value = CCFValueHolder(value);
    return record;
}

// Reads the ids through GetPropertyAt, so the result shows the order in which the node itself
// lists its entries.
std::vector<int32_t> PropertyIds(const CCFNode& node)
{
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < node.GetPropertyCount(); ++i) {
        int32_t id = -1;
        node.GetPropertyAt(i, id);
        ids.push_back(id);
    }
    return ids;
}

TEST(CFNode, PropertiesComeInAscendingIdOrder)
{
    CCFNode node(kCFNodeComponent);
    // Added as 30, 2, 149 and listed as 2, 30, 149: an index is a position in id order, so index 2
    // is id 149 here.
    node.SetProperty(30, CCFValueHolder(300));
    node.SetProperty(2, CCFValueHolder(CGUID(1, 2, 3, 4)));
    node.SetProperty(149, CCFValueHolder(1490));
    EXPECT_EQ(PropertyIds(node), (std::vector<int32_t>{2, 30, 149}));

    int32_t id = 0;
    EXPECT_EQ(node.GetPropertyAt(2, id).GetLong(), 1490);
    EXPECT_EQ(id, 149);
    // 77 is a marker: a raising call must leave the caller's id as it was.
    id = 77;
    EXPECT_THROW(node.GetPropertyAt(3, id), CCanonicalException);
    EXPECT_THROW(node.GetPropertyAt(-1, id), CCanonicalException);
    EXPECT_EQ(id, 77);
}

TEST(CFNode, SetPropertyStoresACloneAndTheCallerKeepsItsHolder)
{
    CCFNode node(kCFNodePresentationSettings);
    CCFValueHolder width(640);
    node.SetProperty(7, width);
    EXPECT_FALSE(width.IsEmpty());
    width.SetLong(1);
    EXPECT_EQ(node.GetPropertyRef(7).GetLong(), 640);

    node.SetProperty(7, CCFValueHolder(800));  // one entry, the second value
    EXPECT_EQ(node.GetPropertyCount(), 1);
    EXPECT_EQ(node.GetPropertyRef(7).GetLong(), 800);

    node.ReplaceProperty(7, CCFValueHolder(1024));
    node.ReplaceProperty(8, CCFValueHolder(768));  // absent: nothing is added
    EXPECT_EQ(node.GetPropertyRef(7).GetLong(), 1024);
    EXPECT_FALSE(node.HasProperty(8));

    // A miss must not touch the output, which is why 5 is put in beforehand.
    CCFValueHolder out(5);
    EXPECT_FALSE(node.GetProperty(8, out));
    EXPECT_EQ(out.GetLong(), 5);
    EXPECT_THROW(node.GetPropertyRef(8), CCanonicalException);

    node.SetProperty(9, CCFValueHolder());  // an empty entry is still an entry
    EXPECT_TRUE(node.GetProperty(9, out));
    EXPECT_TRUE(out.IsEmpty());

    node.RemoveProperty(9);
    // Removing an id that is already gone does nothing.
    node.RemoveProperty(9);
    EXPECT_EQ(node.GetPropertyCount(), 1);
}

TEST(CFNode, ParamRecordsAreCopiedFoundAndBounded)
{
    CCFNode node(kCFNodeSlideEntry);
    CCFParamRecord speed = Param(u"speed", 3);
    node.AddParamRecord(speed);
    node.AddParamRecord(Param(u"size", 4));
    node.AddParamRecord(Param(u"speed", 5));
    // The node has its own copy, so this 99 must not show up in the lookup below, which still
    // gives 3.
    speed.m_Value.SetLong(99);

    ASSERT_EQ(node.GetParamRecordCount(), 3);
    EXPECT_EQ(node.FindParamRecord(CCFWideString(u"speed"))->m_Value.GetLong(), 3);  // the first match
    EXPECT_EQ(node.FindParamRecord(CCFWideString(u"none")), nullptr);
    EXPECT_THROW(node.GetParamRecord(3), CCanonicalException);

    // Removal takes out this one record and not its namesake: the first speed goes, size moves to
    // index 0 and the speed of value 5 stays.
    node.RemoveParamRecord(node.GetParamRecord(0));
    node.RemoveParamRecord(&speed);  // not one of the node's: nothing happens
    ASSERT_EQ(node.GetParamRecordCount(), 2);
    EXPECT_EQ(node.GetParamRecord(0)->m_Name.ToText(), u"size");
}

TEST(CFNode, ChildrenAreOwnedAndOrdered)
{
    CCFNode root(kCFNodePresentation);
    root.AddChild(std::make_unique<CCFNode>(3));
    root.InsertChild(std::make_unique<CCFNode>(1), 0);
    // An insert position equal to the child count appends, so the types now run 1, 3, 9.
    root.InsertChild(std::make_unique<CCFNode>(9), root.GetChildCount());
    ASSERT_EQ(root.GetChildCount(), 3);
    EXPECT_EQ(root.GetChild(0)->GetType(), 1);
    EXPECT_EQ(root.GetChild(2)->GetType(), 9);
    EXPECT_EQ(root.GetChild(1)->GetParent(), &root);
    EXPECT_THROW(root.GetChild(3), CCanonicalException);
    EXPECT_THROW(root.InsertChild(std::make_unique<CCFNode>(1), 5), CCanonicalException);

    std::unique_ptr<CCFNode> first = root.TakeFirstChild();
    EXPECT_EQ(first->GetType(), 1);
    EXPECT_EQ(first->GetParent(), &root);  // the parent pointer stays

    // With the first child gone the types are 3 and 9, so index 1 is the 9.
    std::unique_ptr<CCFNode> detached = root.DetachChild(root.GetChild(1));
    EXPECT_EQ(detached->GetType(), 9);
    // The parent pointer still names root, yet the child list decides: a node no longer in it
    // gives null.
    EXPECT_EQ(root.DetachChild(first.get()), nullptr);
    root.DeleteChild(root.GetChild(0));
    EXPECT_EQ(root.GetChildCount(), 0);
    EXPECT_EQ(root.TakeFirstChild(), nullptr);
}

TEST(CFNode, CopiesAreDeepAndKeepTheTargetsTypeAndChildren)
{
    CCFNode parent(kCFNodeComponentList);
    CCFNode source(kCFNodeSharedBuffer);
    source.SetParent(&parent);
    source.SetProperty(kCFPropClassCode, CCFValueHolder(16));
    source.AddParamRecord(Param(u"p", 1));
    for (int i = 0; i < 3; ++i)
        source.AddChild(std::make_unique<CCFNode>(kCFNodeComponent));

    // A copy made by construction takes over type and parent, but the three children stay with the
    // source alone.
    CCFNode copy(source);
    EXPECT_EQ(copy.GetType(), kCFNodeSharedBuffer);
    EXPECT_EQ(copy.GetParent(), &parent);
    EXPECT_EQ(copy.GetChildCount(), 0);

    CCFNode target(kCFNodeImageBuffer);
    target.SetProperty(500, CCFValueHolder(1));
    target.AddParamRecord(Param(u"old", 0));
    target.AddChild(std::make_unique<CCFNode>(kCFNodeList));
    // Assignment replaces properties and parameter records outright, so id 500 and the record
    // named old vanish; the type and the one child remain.
    target = source;
    EXPECT_EQ(target.GetType(), kCFNodeImageBuffer);
    EXPECT_EQ(target.GetChildCount(), 1);
    EXPECT_EQ(PropertyIds(target), std::vector<int32_t>{kCFPropClassCode});
    ASSERT_EQ(target.GetParamRecordCount(), 1);

    // Changing the source leaves both copies as they were.
    source.GetPropertyRef(kCFPropClassCode).SetLong(99);
    source.GetParamRecord(0)->m_Value.SetLong(99);
    source.GetParamRecord(0)->m_Name = CCFWideString(u"renamed");
    for (const CCFNode* node : {static_cast<const CCFNode*>(&copy), static_cast<const CCFNode*>(&target)}) {
        EXPECT_EQ(node->GetPropertyRef(kCFPropClassCode).GetLong(), 16);
        EXPECT_EQ(node->GetParamRecord(0)->m_Value.GetLong(), 1);
        EXPECT_EQ(node->GetParamRecord(0)->m_Name.ToText(), u"p");
    }
    target = target;  // self-assignment changes nothing
    EXPECT_EQ(target.GetParamRecordCount(), 1);
}

TEST(CFNodeTree, FindNodeOfTypeWalksInPreOrder)
{
    CCFNode root(kCFNodePresentation);
    auto earlier = std::make_unique<CCFNode>(kCFNodeComponentList);
    auto nested = std::make_unique<CCFNode>(kCFNodePresentationSettings);
    CCFNode* nestedSettings = nested.get();
    // Two levels down, yet it precedes the root's own settings child in pre-order because its
    // parent is the first child.
    earlier->AddChild(std::move(nested));
    root.AddChild(std::move(earlier));
    root.AddChild(std::make_unique<CCFNode>(kCFNodePresentationSettings));

    EXPECT_EQ(FindNodeOfType(root, kCFNodePresentation), &root);
    EXPECT_EQ(FindNodeOfType(root, kCFNodePresentationSettings), nestedSettings);
    EXPECT_EQ(FindNodeOfType(root, kCFNodeFontBuffer), nullptr);

    // The revision goes only on the first settings node of that walk; without one, as in bare
    // below, nothing is written.
    StampRevision(root, 6);
    EXPECT_EQ(nestedSettings->GetPropertyRef(kCFPropVersion).GetLong(), 6);
    EXPECT_FALSE(root.GetChild(1)->HasProperty(kCFPropVersion));

    CCFNode bare(kCFNodeComponent);
    StampRevision(bare, 6);
    EXPECT_EQ(bare.GetPropertyCount(), 0);
}

TEST(CFNodeTree, VeryDeepTreesAreWalkedAndDestroyedWithoutRecursion)
{
    // Deep enough that a destructor or walk recursing per level would run
    // out of stack.
    constexpr int kDepth = 200000;
    auto root = std::make_unique<CCFNode>(kCFNodePresentation);
    CCFNode* tip = root.get();
    for (int i = 0; i < kDepth; ++i) {
        tip->AddChild(std::make_unique<CCFNode>(kCFNodeComponent));
        tip = tip->GetChild(0);
    }
    tip->AddChild(std::make_unique<CCFNode>(kCFNodePresentationSettings));
    EXPECT_EQ(FindNodeOfType(*root, kCFNodePresentationSettings), tip->GetChild(0));
    // Freeing the root frees the whole chain, 200002 nodes in all.
    root.reset();
}

}  // namespace
