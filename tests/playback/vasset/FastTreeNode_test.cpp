/*
 * Exercises the parent and child lists that graph nodes keep of one another: linking, refusing
 * loops, sorting, detaching and destruction. CLinkNode supplies the priority and id accessors, so
 * that nodes can be made on the stack and linked directly. LinkChild fills the lists on both
 * sides, while AddParent writes one side only and can leave a link half made. Failures are
 * compared by code or by code and message, and the lists are then read back to show that a refused
 * call left them as they were.
 */
#include "playback/vasset/FastTreeNode.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/ThrownCode.h"

namespace {

// A graph node with a priority of its own.
class CLinkNode : public CVAssetGraphNode {
public:
    explicit CLinkNode(int32_t priority = 0) : m_Priority(priority) {}
    int32_t GetPriority() const override { return m_Priority; }
    const CGUID& GetId() const override { return m_Id; }
    void SetId(const CGUID& id) override { m_Id = id; }

private:
    int32_t m_Priority;
    CGUID m_Id;
};

// Copies the child pointers in list order, so a single comparison checks membership, count and
// order together.
std::vector<const FastTreeNode*> ChildrenOf(const FastTreeNode& node)
{
    std::vector<const FastTreeNode*> children;
    for (int32_t i = 0; i < node.GetChildCount(); ++i)
        children.push_back(node.GetChild(i));
    return children;
}

TEST(FastTreeNode, LinkingAChildTwiceKeepsOneLinkOrFailsWhenStrict)
{
    CLinkNode parent, child;
    EXPECT_TRUE(parent.LinkChild(&child, true));
    // With the flag false a repeated link answers false and changes nothing; with true the same
    // call throws. The counts are read on both sides each time, since half a link would show on
    // one side only.
    EXPECT_FALSE(parent.LinkChild(&child, false));
    EXPECT_EQ(parent.GetChildCount(), 1);
    EXPECT_EQ(child.GetParentCount(), 1);
    EXPECT_EQ(ThrownFailure([&] { parent.LinkChild(&child, true); }), "0x800455F4: a child linked twice");
    EXPECT_EQ(parent.GetChildCount(), 1);
    EXPECT_EQ(child.GetParentCount(), 1);
}

TEST(FastTreeNode, MisusedLinksFailWithTheTreeLinkCode)
{
    CLinkNode parent, child, stranger;
    // This one link makes 0 the only valid index in either list, so the rows below probe just past
    // both ends with 1 and -1.
    parent.LinkChild(&child, true);
    struct Row {
        std::function<void()> operation;
        const char* failure;
    };
    // The rows run in order on the same three nodes, so each failing call must leave the parent
    // and child linked for the next row.
    const Row rows[] = {
        {[&] { child.AddParent(&parent); }, "0x800455F4: a node linked as a parent twice"},
        {[&] { child.AddParent(nullptr); }, "0x800455F4: a null node linked"},
        {[&] { parent.AddChild(nullptr, false); }, "0x800455F4: a null node linked"},
        {[&] { child.RemoveParentAt(1); }, "0x800455F4: a parent index outside the list"},
        {[&] { child.RemoveParentAt(-1); }, "0x800455F4: a parent index outside the list"},
        {[&] { child.GetParent(1); }, "0x800455F4: a parent index outside the list"},
        {[&] { child.RemoveParent(&stranger); }, "0x800455F4: a parent that is not linked"},
        {[&] { parent.GetChild(1); }, "0x800455F4: a child index outside the list"},
        {[&] { parent.RemoveChildAt(-1); }, "0x800455F4: a child index outside the list"},
        {[&] { parent.RemoveChild(&stranger); }, "0x800455F4: a child that is not linked"},
        {[&] { parent.UnlinkChild(&stranger); }, "0x800455F4: a child that is not linked"},
        // A parent list that names a node whose child list lacks this one.
        {[&] {
             // AddParent fills only the list of stranger itself. The detach then looks for
             // stranger among the children of parent and does not find it.
             stranger.AddParent(&parent);
             stranger.DetachFromParents();
         },
         "0x800455F4: a child that is not linked"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ThrownFailure(row.operation), row.failure);
    EXPECT_EQ(ChildrenOf(parent), (std::vector<const FastTreeNode*>{&child}));
    EXPECT_EQ(child.GetParent(0), &parent);
}

// Links read from a file must not close a loop, or walks over them would
// never end.
TEST(FastTreeNode, RefusesToLinkANodeBelowItself)
{
    // The links form a diamond: a stands over b and d, and both of these stand over c.
    CLinkNode a, b, c, d;
    a.LinkChild(&b, true);
    b.LinkChild(&c, true);
    a.LinkChild(&d, true);
    d.LinkChild(&c, true);  // two paths down to c are no loop
    // The list includes c itself, because a node linked to itself is the shortest loop. LinkChild
    // and AddChild must both refuse, so the check cannot be passed by by adding only one side.
    for (CLinkNode* above : {&a, &b, &c, &d}) {
        EXPECT_EQ(ThrownFailure([&] { c.LinkChild(above, false); }), "0x800455F4: a node linked below itself");
        EXPECT_EQ(ThrownFailure([&] { c.AddChild(above, false); }), "0x800455F4: a node linked below itself");
    }
    EXPECT_EQ(ThrownFailure([&] { d.LinkChild(&a, false); }), "0x800455F4: a node linked below itself");
    // A refused link leaves no half behind: c has gained no child and a no parent.
    EXPECT_EQ(c.GetChildCount(), 0);
    EXPECT_EQ(a.GetParentCount(), 0);
    EXPECT_TRUE(b.LinkChild(&d, true));  // a sibling is no ancestor
}

// A chain as long as a hostile file may make, linked from the top and from
// the bottom.
TEST(FastTreeNode, LinksLongChainsFromEitherEnd)
{
    constexpr int kLength = 100000;
    // Both vectors get their full size at once, because the links are plain pointers to the
    // elements, whose addresses must therefore not change.
    std::vector<CLinkNode> downward(kLength), upward(kLength);
    for (int i = 1; i < kLength; ++i) {
        // In downward, 0 is joined to 1 and then 1 to 2, so each new child goes below an ever
        // longer line of ancestors. In upward, 99998 is joined to 99999 and then 99997 to 99998,
        // so each new child brings an ever longer line of descendants. A loop check that walked
        // the whole line in either case would take quadratic time.
        ASSERT_TRUE(downward[i - 1].LinkChild(&downward[i], true));
        ASSERT_TRUE(upward[kLength - i - 1].LinkChild(&upward[kLength - i], true));
    }
    // Linking the last node back to the first would close a loop through the whole chain. A search
    // that recursed once per node could run out of stack here.
    EXPECT_EQ(ThrownCode([&] { downward.back().LinkChild(&downward.front(), false); }), kErrorTreeLink);
    EXPECT_EQ(ThrownCode([&] { upward.back().LinkChild(&upward.front(), false); }), kErrorTreeLink);
}

TEST(FastTreeNode, SortsChildrenByPriorityHighestFirstKeepingTiesInOrder)
{
    // Two children share the priority 5 and one priority is negative, so the result shows both
    // that ties keep their link order and that the comparison is signed.
    CLinkNode parent, low(1), firstHigh(5), middle(3), secondHigh(5), lowest(-2);
    for (CLinkNode* child : {&low, &firstHigh, &middle, &secondHigh, &lowest})
        parent.LinkChild(child, true);
    parent.SortChildren();
    EXPECT_EQ(ChildrenOf(parent), (std::vector<const FastTreeNode*>{&firstHigh, &secondHigh, &middle, &low, &lowest}));
}

TEST(FastTreeNode, DetachingAndUnlinkingClearBothSides)
{
    CLinkNode top, middle, bottom, other;
    top.LinkChild(&middle, true);
    other.LinkChild(&middle, true);
    middle.LinkChild(&bottom, true);

    middle.DetachFromParents();
    EXPECT_EQ(middle.GetParentCount(), 0);
    EXPECT_EQ(top.GetChildCount(), 0);
    EXPECT_EQ(other.GetChildCount(), 0);
    middle.DetachFromChildren();
    EXPECT_EQ(middle.GetChildCount(), 0);
    EXPECT_EQ(bottom.GetParentCount(), 0);

    // A detached node can be linked again, and UnlinkChild then clears both sides just as
    // detaching does.
    top.LinkChild(&middle, true);
    top.UnlinkChild(&middle);
    EXPECT_FALSE(top.HasChild(&middle));
    EXPECT_EQ(middle.GetParentCount(), 0);

    // The mark keeps only the low eight bits, so 0x1FF reads back as 0xFF.
    top.SetMark(0x1FF);
    EXPECT_EQ(top.GetMark(), 0xFF);
    top.LinkChild(&middle, true);
    top.Initialize();
    EXPECT_EQ(top.GetMark(), 0);
    EXPECT_EQ(top.GetChildCount(), 0);
}

// Nodes keep plain pointers: one that goes must leave no pointer behind.
TEST(FastTreeNode, ANodeThatGoesLeavesItsNeighboursLists)
{
    CLinkNode parent, child;
    {
        CLinkNode middle;
        // The node in between has a neighbour on either side, so its destruction at the closing
        // brace must clear a child list above and a parent list below.
        parent.LinkChild(&middle, true);
        middle.LinkChild(&child, true);
    }
    EXPECT_EQ(parent.GetChildCount(), 0);
    EXPECT_EQ(child.GetParentCount(), 0);
}

// One link is kept in place and more go to the heap: lists that cross
// between the two, shrink and grow again keep every link in order.
TEST(FastTreeNode, ListsKeepTheirOrderAsLinksComeAndGo)
{
    CLinkNode parent, a, b, c, d;
    for (CLinkNode* child : {&a, &b, &c, &d})
        parent.LinkChild(child, true);
    // Taking b from the middle and then a from the front makes the later entries close up without
    // changing their order.
    parent.UnlinkChild(&b);
    EXPECT_EQ(ChildrenOf(parent), (std::vector<const FastTreeNode*>{&a, &c, &d}));
    parent.UnlinkChild(&a);
    EXPECT_EQ(ChildrenOf(parent), (std::vector<const FastTreeNode*>{&c, &d}));
    EXPECT_EQ(a.GetParentCount() + b.GetParentCount(), 0);
    {
        CLinkNode going;
        parent.LinkChild(&going, true);
        going.LinkChild(&c, true);  // c and d get a second parent
        going.LinkChild(&d, true);
        EXPECT_EQ(d.GetParent(1), &going);
    }
    // With going destroyed, c and d each drop from two parents to one, and index 0 must still name
    // the parent that was linked first.
    EXPECT_EQ(ChildrenOf(parent), (std::vector<const FastTreeNode*>{&c, &d}));
    for (CLinkNode* child : {&c, &d}) {
        ASSERT_EQ(child->GetParentCount(), 1);
        EXPECT_EQ(child->GetParent(0), &parent);
    }

    parent.DetachFromChildren();
    EXPECT_EQ(c.GetParentCount() + d.GetParentCount(), 0);
    for (CLinkNode* child : {&d, &b, &a})
        parent.LinkChild(child, true);
    EXPECT_EQ(ChildrenOf(parent), (std::vector<const FastTreeNode*>{&d, &b, &a}));
    // Removing the last and then the first entry leaves the middle one, so the list is back to a
    // single link.
    parent.UnlinkChild(&a);
    parent.UnlinkChild(&d);
    EXPECT_EQ(ChildrenOf(parent), (std::vector<const FastTreeNode*>{&b}));
    EXPECT_EQ(b.GetParent(0), &parent);
}

TEST(VAssetGraphNode, KeepsTheLibraryFields)
{
    CLinkNode node;
    EXPECT_FALSE(node.IsLibrarySource());
    EXPECT_TRUE(node.GetLibrarySourceId().IsNull());
    node.SetLibrarySource(true);
    node.CopyLibrarySourceId(CGUID(1, 2, 3, 4));
    EXPECT_TRUE(node.IsLibrarySource());
    EXPECT_EQ(node.GetLibrarySourceId(), CGUID(1, 2, 3, 4));
}

}  // namespace
