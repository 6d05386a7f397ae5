/*
 * Exercises the tree node that links assets to parents, children and clocks and decides when an
 * asset is active. Activity needs two flags at once: wanted, which passes down from a wanted
 * parent, and enabled, which is given separately. The tests set the flags in different orders,
 * move, remove and destroy children, and check which assets end up active. Later ones detach a
 * subtree while a listener changes it and walk a very deep chain. The fixture's assets note link
 * and clock calls in a shared log, from which the order of events is read.
 */
#include "playback/vasset/VAssetNode.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../AssetTreeFixture.h"
#include "foundation/ThrownCode.h"
#include "foundation/values/ComponentTypes.h"
#include "playback/presentation/PresentationData.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/EventController.h"
#include "properties/events/EventDispatch.h"
#include "properties/events/EventParameters.h"

namespace {

using VAssetNodeTest = AssetTreeTest;

TEST_F(VAssetNodeTest, AChildOfAWantedNodeIsWantedAndLeavesUnwantedParentlessAndInactive)
{
    CTestVAsset& parent = Make(u"parent");
    CTestVAsset& child = Make(u"child");
    Node(parent).Want(0);
    // The child is enabled while nothing wants it, so it stays inactive until the parent's wanted
    // flag reaches it through the link.
    Node(child).Enable(0);
    Node(parent).AddChild(&child);
    EXPECT_TRUE(Node(child).IsWanted());
    EXPECT_EQ(Node(child).GetParent(), &parent);
    EXPECT_TRUE(child.IsActive());  // enabled already

    EXPECT_TRUE(Node(parent).RemoveChild(&child));
    EXPECT_FALSE(Node(child).IsWanted());
    EXPECT_EQ(Node(child).GetParent(), nullptr);
    EXPECT_FALSE(child.IsActive());
    EXPECT_EQ(Node(parent).GetChildCount(), 0);
    // A second removal finds nothing and returns false, and it leaves no further unlink in the
    // log.
    EXPECT_FALSE(Node(parent).RemoveChild(&child));
    // The component links followed the child in and out.
    EXPECT_EQ(m_Log, (NoteLog{"link parent child", "unlink parent child"}));
}

// A child that is removed or ends leaves exactly its own place: first, middle
// and last, in either order of leaving.
TEST_F(VAssetNodeTest, ALeavingChildLeavesItsSiblingsInOrder)
{
    CTestVAsset& parent = Make(u"parent");
    std::vector<CVAsset*> kept;
    for (const char16_t* name : {u"a", u"b", u"c", u"d", u"e", u"f"}) {
        CTestVAsset& child = Make(name);
        Node(parent).AddChild(&child);
        kept.push_back(&child);
    }
    // Reads the children afresh each time, to be compared with kept, the list of what should be
    // left.
    auto children = [&] {
        std::vector<CVAsset*> now;
        for (int32_t i = 0; i < Node(parent).GetChildCount(); ++i)
            now.push_back(Node(parent).GetChild(i));
        return now;
    };
    auto leave = [&](CVAsset* child, bool ends) {
        if (ends) {
            const auto owned = std::find_if(m_Assets.begin(), m_Assets.end(),
                                            [child](const auto& asset) { return asset.get() == child; });
            ASSERT_NE(owned, m_Assets.end());
            // Erasing the owner destroys the asset, so its own destruction has to take it out of
            // the parent's list.
            m_Assets.erase(owned);
        } else {
            EXPECT_TRUE(Node(parent).RemoveChild(child));
        }
        // The asset may be gone already; the pointer is only compared here, not followed.
        kept.erase(std::find(kept.begin(), kept.end(), child));
        EXPECT_EQ(children(), kept);
    };
    // From a to f, the steps take out c, f, a, d and e in turn, so b alone remains. The indexes
    // refer to kept as it stands at each call.
    leave(kept[2], true);       // middle, ends
    leave(kept.back(), false);  // last, removed
    leave(kept.front(), true);  // first, ends
    leave(kept[1], false);      // middle, removed
    leave(kept.back(), true);   // last, ends
    EXPECT_EQ(children(), kept);
}

TEST_F(VAssetNodeTest, FlagsActivateOnlyTogether)
{
    CVAssetNode& node = Node(Make(u"solo"));
    // The result tells whether activity changed, not whether the flag did: this call sets enabled
    // but returns false, and the Want after it turns the asset on and returns true.
    EXPECT_FALSE(node.Enable(0));
    EXPECT_TRUE(node.Want(0));
    EXPECT_TRUE(node.GetOwner()->IsActive());
    EXPECT_TRUE(node.Disable());
    EXPECT_FALSE(node.GetOwner()->IsActive());
    EXPECT_FALSE(node.Unwant());
    EXPECT_FALSE(node.Enable(0));
    EXPECT_FALSE(node.GetOwner()->IsActive());

    // Losing the clock that drives it disables the node and its slide.
    node.SetTimeParent(node.GetOwner());
    node.SetCurrentSlideIndex(2);
    node.SetTimeParent(nullptr);
    EXPECT_FALSE(node.IsEnabled());
    EXPECT_EQ(node.GetCurrentSlideIndex(), -1);
}

TEST_F(VAssetNodeTest, ActivatingTheTreeWithChildrenActivatesTheRootAndItsDirectChildren)
{
    CTestVAsset& root = Make(u"root");
    CTestVAsset& first = Make(u"first");
    CTestVAsset& second = Make(u"second");
    CTestVAsset& grandchild = Make(u"grandchild");
    Node(root).AddChild(&first);
    Node(root).AddChild(&second);
    Node(first).AddChild(&grandchild);
    Node(root).ActivateTree(true);
    // One child is disabled beforehand so that the walk also passes through an inactive asset; its
    // wanted flag must be cleared all the same.
    Node(second).Disable();
    Node(root).DeactivateTree();
    for (CVAsset* asset : std::initializer_list<CVAsset*>{&root, &first, &second, &grandchild}) {
        EXPECT_FALSE(asset->IsActive()) << NameOf(asset);
        EXPECT_FALSE(Node(*asset).IsWanted() || Node(*asset).IsEnabled()) << NameOf(asset);
    }

    Node(root).ActivateTree(true);
    EXPECT_TRUE(root.IsActive());
    EXPECT_TRUE(first.IsActive());
    EXPECT_TRUE(second.IsActive());
    EXPECT_FALSE(grandchild.IsActive());  // wanted, waiting for its slide to enable it
    EXPECT_TRUE(Node(grandchild).IsWanted());

    Node(root).DeactivateTree();
    // With false only the root is enabled. The children become wanted and wait for something else
    // to enable them.
    Node(root).ActivateTree(false);
    EXPECT_TRUE(root.IsActive());
    EXPECT_FALSE(first.IsActive());
    EXPECT_TRUE(Node(first).IsWanted());
    EXPECT_FALSE(Node(first).IsEnabled());
}

TEST_F(VAssetNodeTest, RefusesAChildAboveItsParentAndMovesAChildFromItsOldParent)
{
    CTestVAsset& top = Make(u"top");
    CTestVAsset& middle = Make(u"middle");
    CTestVAsset& other = Make(u"other");
    Node(top).AddChild(&middle);
    // Top is already above middle, so this link would close a loop and a walk up or down would not
    // end. Adding a node to itself is the same case with one step.
    EXPECT_EQ(ThrownFailure([&] { Node(middle).AddChild(&top); }), "0x80004005: a tree child above its own parent");
    EXPECT_EQ(ThrownFailure([&] { Node(middle).AddChild(&middle); }), "0x80004005: a tree child above its own parent");
    // Top has one child, so 0 is the only valid index.
    EXPECT_EQ(ThrownFailure([&] { Node(top).GetChild(1); }), "0x80004005: a tree child index outside the list");

    // No removal is needed first: the child leaves its old parent's list as part of being added to
    // the new one.
    Node(other).AddChild(&middle);
    EXPECT_EQ(Node(top).GetChildCount(), 0);
    EXPECT_EQ(Node(middle).GetParent(), &other);
    EXPECT_EQ(Node(other).GetChildNode(0), &Node(middle));
}

TEST_F(VAssetNodeTest, DetachingChildrenAnnouncesOnDetachDownTheActiveSubtree)
{
    CTestVAsset& owner = Make(u"owner");
    CTestVAsset& active = Make(u"active");
    CTestVAsset& inactive = Make(u"inactive");
    CTestVAsset& below = Make(u"below");
    owner.SetId(CGUID(1, 0, 0, 0));
    active.SetId(CGUID(2, 0, 0, 0));
    below.SetId(CGUID(3, 0, 0, 0));
    inactive.SetId(CGUID(4, 0, 0, 0));
    Node(owner).AddChild(&active);
    Node(owner).AddChild(&inactive);
    Node(active).AddChild(&below);
    owner.SetHasTimeContext(true);
    active.SetHasTimeContext(true);
    Node(owner).ActivateTree(true);
    Node(inactive).Disable();
    // Activating the tree enabled the root and its direct children, so below was only wanted.
    // Enabling it here makes it active and therefore due an event.
    Node(below).Enable(0);
    m_Log.clear();

    CEventController& registry = *m_Presentation.GetEventRegistry();
    CEventRecorder heard;
    for (CVAsset* asset : std::initializer_list<CVAsset*>{&active, &inactive, &below})
        registry.AddListener(asset->GetId(), kEventOnDetach, &heard);
    // The first listener takes the active child away from its parent.
    heard.m_OnEvent = [&](const CEvent& event) {
        // Removing the child in the middle of the walk changes the list being walked; below must
        // still get its event afterwards.
        if (event.GetTarget() == active.GetId())
            Node(owner).RemoveChild(&active);
    };
    const CGUID alternate(9, 9, 9, 9);
    Node(owner).DetachChildrenRecursive(alternate);

    ASSERT_EQ(heard.m_Events.size(), 2u);
    EXPECT_EQ(heard.m_Events[0].GetTarget(), active.GetId());
    // The event goes to the child that is detached and names the parent it leaves as a parameter.
    EXPECT_EQ(GetEventTargetParameter(heard.m_Events[0]), owner.GetId());
    EXPECT_EQ(GetEventGuidParameter(heard.m_Events[0], CString(u"AlternateSource"), CGUID()), alternate);
    EXPECT_EQ(heard.m_Events[1].GetTarget(), below.GetId());
    // Below kept its parent, so the alternate source given to the walk is still set on it.
    EXPECT_EQ(below.GetAlternateSource(), alternate);
    EXPECT_TRUE(active.GetAlternateSource().IsNull());  // its leaving its active parent reset it
    // Each clock is suspended once its subtree is through, the owner's last.
    NoteLog suspended;
    for (const std::string& entry : m_Log)
        if (entry.find("suspend") != std::string::npos)
            suspended.push_back(entry);
    EXPECT_EQ(suspended, (NoteLog{"active: suspend", "owner: suspend"}));
    EXPECT_NE(std::find(m_Dispatch.m_Log.begin(), m_Dispatch.m_Log.end(), "left active owner"), m_Dispatch.m_Log.end());
}

// Trees come from files: these walks must not need the stack a recursion
// would.
TEST_F(VAssetNodeTest, WalksTreesOfAnyDepth)
{
    // Deep enough that one stack frame for each level could exhaust the stack.
    constexpr int kDepth = 100000;
    std::vector<std::unique_ptr<CTestVAsset>> chain;
    for (int i = 0; i < kDepth; ++i) {
        chain.push_back(std::make_unique<CTestVAsset>(kTypeGroup, nullptr, u"link"));
        if (i > 0)
            chain[i - 1]->GetTreeNode()->AddChild(chain[i].get());
        chain[i]->GetTreeNode()->Want(0);
    }
    // The id sits on the deepest asset, so finding it, like looking for one that is absent, takes
    // a walk through the whole chain.
    chain.back()->SetNodeId(CGUID(7, 7, 7, 7));
    EXPECT_TRUE(Node(*chain.front()).ContainsNodeId(CGUID(7, 7, 7, 7)));
    EXPECT_FALSE(Node(*chain.front()).ContainsNodeId(CGUID(8, 8, 8, 8)));
    Node(*chain.front()).DeactivateTree();
    EXPECT_FALSE(Node(*chain.back()).IsWanted());
    // Torn down from the top, each going one at a time.
    for (auto& link : chain)
        link.reset();
}

}  // namespace
