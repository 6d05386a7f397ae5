/*
 * Tests the context that gathers nodes while assets are turned into a tree, and the rules for
 * which assets and slide mementos count. A context first owns each node under its asset's or
 * buffer's id; LinkParents, AddToAssetList and AppendBufferNodes then pass ownership to the list
 * node and the root set beforehand. Whatever is not passed on dies with the context. CTestAsset
 * supplies settable parents, clock and slide entries, CCountedNode counts destructions, and CTree
 * provides the two target nodes. The inclusion tests run tables of cases through a new context per
 * row.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/values/ComponentTypes.h"
#include "zmfile/cf/CFNode.h"
#include "zmfile/cf/CFSnapshotContext.h"
#include "zmfile/cf/SnapshotAsset.h"

namespace {

// Clocks and mementos are only compared and handed on: distinct addresses do.
int g_Tokens[6];
const CVAssetTimeContext* Clock(int i)
{
    return reinterpret_cast<const CVAssetTimeContext*>(&g_Tokens[i]);
}
CMemento* Memento(int i)
{
    return reinterpret_cast<CMemento*>(&g_Tokens[i]);
}

// An asset whose answers are plain public fields set by each test. The parent pointers are not
// owned, so the assets they name must live as long as the calls that follow them.
class CTestAsset : public ISnapshotAsset {
public:
    explicit CTestAsset(uint32_t id, int32_t typeCode = kTypeGroup) : m_Id(id, 0, 0, 0), m_Type(typeCode) {}

    const CGUID& GetSnapshotId() const override { return m_Id; }
    ISnapshotAsset* GetSnapshotGraphParent() const override { return graphParent; }
    ISnapshotAsset* GetSnapshotTreeParent() const override { return treeParent; }
    ISnapshotAsset* GetSnapshotTimeParent() const override { return timeParent; }
    const CVAssetTimeContext* GetSnapshotTimeContext() const override { return clock; }
    int32_t GetSnapshotTypeCode() const override { return m_Type; }
    bool GetSnapshotSlide(int32_t index, CSnapshotSlideEntry& out) const override
    {
        auto found = slides.find(index);
        if (found == slides.end())
            return false;
        out = found->second;
        return true;
    }
    int32_t GetSnapshotSlideCount() const override { return slideCount; }

    // Entry i with the first flag (present), the second (kept while absent)
    // and memento token i.
    void AddSlide(int32_t index, bool present, bool keepWhenAbsent = true)
    {
        slides[index] = CSnapshotSlideEntry{Memento(index), index, present, keepWhenAbsent};
        // The count is the highest index plus one, so an asset with an entry at 2 alone reports 3
        // slides, of which 0 and 1 answer false.
        slideCount = std::max(slideCount, index + 1);
    }

    CTestAsset* graphParent = nullptr;
    CTestAsset* treeParent = nullptr;
    CTestAsset* timeParent = nullptr;
    const CVAssetTimeContext* clock = nullptr;
    std::map<int32_t, CSnapshotSlideEntry> slides;
    int32_t slideCount = 0;

private:
    CGUID m_Id;
    int32_t m_Type;
};

// Counts how many of its kind are freed.
class CCountedNode : public CCFNode {
public:
    explicit CCountedNode(int32_t type) : CCFNode(type) {}
    // Overrides the base destructor, so the count also rises when the node is deleted through a
    // CCFNode pointer.
    ~CCountedNode() override { ++s_Freed; }
    // Shared by the tests of this program, so a test that reads it sets it to 0 first.
    static inline int s_Freed = 0;
};

std::unique_ptr<CCFNode> NodeWithTag(int32_t tag)
{
    auto node = std::make_unique<CCFNode>(kCFNodeComponent);
    node->SetProperty(kCFPropId, CCFValueHolder(tag));
    return node;
}

int32_t TagOf(const CCFNode* node)
{
    CCFValueHolder value;
    // A node without the id property reads as -1, as the component list does among the root's
    // children.
    int32_t tag = -1;
    if (node->GetProperty(kCFPropId, value))
        value.GetLong(tag);
    return tag;
}

std::vector<int32_t> ChildTags(const CCFNode& node)
{
    std::vector<int32_t> tags;
    for (int32_t i = 0; i < node.GetChildCount(); ++i)
        tags.push_back(TagOf(node.GetChild(i)));
    return tags;
}

// A root of type 6 holding a component list of type 3, both given to a context.
struct CTree {
    CTree()
    {
        auto list = std::make_unique<CCFNode>(kCFNodeComponentList);
        listNode = list.get();
        root.AddChild(std::move(list));
    }
    void Wire(CCFSnapshotContext& context)
    {
        // Both targets must be set before nodes can be appended: buffers go under the root,
        // components under the list.
        context.SetRootNode(&root);
        context.SetAssetListNode(listNode);
    }
    CCFNode root{kCFNodePresentation};
    CCFNode* listNode;
};

TEST(CFSnapshotContext, ComponentNodesJoinTheListInIdOrderWithTheParentsThatWereConverted)
{
    CTestAsset a(1), b(2), c(3), outside(9);
    b.graphParent = &a;        // converted, though visited after b
    c.graphParent = &outside;  // never converted
    CCFSnapshotContext context(nullptr, nullptr, 0, 0);
    CTree tree;
    tree.Wire(context);
    // Added as 3, 2, 1, so the ascending list below cannot be the order of insertion.
    for (CTestAsset* asset : {&c, &b, &a})
        EXPECT_TRUE(context.AddNodeForObject(asset, NodeWithTag(static_cast<int32_t>(asset->GetSnapshotId().Data1))));

    // LinkParents does two jobs: it appends the nodes in id order and writes a parent id where the
    // graph parent has a node of its own. So b names a, while a has no parent and the parent of c
    // was never added.
    context.LinkParents();

    EXPECT_EQ(ChildTags(*tree.listNode), (std::vector<int32_t>{1, 2, 3}));
    CCFValueHolder parent;
    ASSERT_TRUE(context.GetNodeForGuid(b.GetSnapshotId())->GetProperty(kCFPropParentId, parent));
    CGUID parentId;
    parent.GetGuid(parentId);
    EXPECT_EQ(parentId, a.GetSnapshotId());
    EXPECT_FALSE(context.GetNodeForGuid(a.GetSnapshotId())->HasProperty(kCFPropParentId));
    EXPECT_FALSE(context.GetNodeForGuid(c.GetSnapshotId())->HasProperty(kCFPropParentId));
}

TEST(CFSnapshotContext, ASecondNodeForAnIdKeepsTheFirstAndIsFreed)
{
    CTestAsset a(1);
    CCFSnapshotContext context(nullptr, nullptr, 0, 0);
    CCountedNode::s_Freed = 0;
    EXPECT_TRUE(context.AddNodeForObject(&a, NodeWithTag(1)));
    // The rejected node is taken all the same and freed, so a false return does not give it back.
    EXPECT_FALSE(context.AddNodeForObject(&a, std::make_unique<CCountedNode>(kCFNodeComponent)));
    EXPECT_EQ(TagOf(context.GetNodeForGuid(a.GetSnapshotId())), 1);

    const CGUID buffer(5, 0, 0, 0);
    EXPECT_TRUE(context.AddBufferNode(NodeWithTag(5), buffer));
    EXPECT_FALSE(context.AddBufferNode(std::make_unique<CCountedNode>(kCFNodeModelBuffer), buffer));
    EXPECT_TRUE(context.HasBufferNodeForGuid(buffer));
    EXPECT_EQ(CCountedNode::s_Freed, 2);
    EXPECT_TRUE(context.HasNodeForGuid(a.GetSnapshotId()));
    // Component and buffer nodes are looked up separately: an id known as a buffer is unknown
    // here.
    EXPECT_FALSE(context.HasNodeForGuid(buffer));
}

// One owner per node: asking again never appends a node twice (which would
// free it twice), and what was never appended goes with the context.
TEST(CFSnapshotContext, EachNodeIsAppendedOnceAndTheRestFreedWithTheContext)
{
    CTestAsset a(1), b(2), c(3);
    CTree tree;
    CCountedNode::s_Freed = 0;
    {
        CCFSnapshotContext context(nullptr, nullptr, 0, 0);
        tree.Wire(context);
        context.AddNodeForObject(&b, NodeWithTag(2));
        context.AddNodeForObject(&a, NodeWithTag(1));
        context.AddBufferNode(NodeWithTag(20), CGUID(20, 0, 0, 0));
        context.AddBufferNode(NodeWithTag(10), CGUID(10, 0, 0, 0));

        CCFNode* nodeB = context.GetNodeForGuid(b.GetSnapshotId());
        // Placing b by hand before LinkParents fixes it as the first child; LinkParents then adds
        // only a, giving 2, 1 and not 1, 2.
        EXPECT_TRUE(context.AddToAssetList(nodeB));
        EXPECT_FALSE(context.AddToAssetList(nodeB));
        CCFNode stranger(kCFNodeComponent);
        // This one lives on the stack and the context never owned it, so accepting it would make
        // the list free it.
        EXPECT_FALSE(context.AddToAssetList(&stranger));
        context.LinkParents();
        context.LinkParents();
        context.AppendBufferNodes();
        context.AppendBufferNodes();
        EXPECT_EQ(ChildTags(*tree.listNode), (std::vector<int32_t>{2, 1}));
        // The list first, then the buffers in id order.
        EXPECT_EQ(ChildTags(tree.root), (std::vector<int32_t>{-1, 10, 20}));

        // Recorded without a place to go.
        CCFSnapshotContext unplaced(nullptr, nullptr, 0, 0);
        unplaced.AddNodeForObject(&c, std::make_unique<CCountedNode>(kCFNodeComponent));
        unplaced.AddBufferNode(std::make_unique<CCountedNode>(kCFNodeModelBuffer), CGUID(7, 0, 0, 0));
        // With neither target set these calls leave the nodes in the context, and its end at the
        // closing brace frees both.
        unplaced.LinkParents();
        unplaced.AppendBufferNodes();
        EXPECT_FALSE(unplaced.AddToAssetList(unplaced.GetNodeForGuid(c.GetSnapshotId())));
    }
    EXPECT_EQ(CCountedNode::s_Freed, 2);
    // Appended nodes belong to the tree and outlive the context.
    EXPECT_EQ(tree.listNode->GetChildCount(), 2);
}

TEST(CFSnapshotContext, RootAssetAndRootIndexMatching)
{
    CTestAsset root(100, kTypeScene), onRoot(1), elsewhere(2), other(50);
    onRoot.timeParent = &root;
    elsewhere.timeParent = &other;
    // The last two arguments are the id of the root asset to match and the index to give back on a
    // match.
    CCFSnapshotContext context(nullptr, nullptr, 0, 0, root.GetSnapshotId(), 3);
    EXPECT_TRUE(context.GetRootAssetGuid().IsNull());
    // The root asset is known only from this call; the id given to the constructor does not set
    // it.
    context.SetRootNode(nullptr, &root);
    EXPECT_EQ(context.GetRootAssetGuid(), root.GetSnapshotId());
    EXPECT_EQ(context.MatchRootIndex(onRoot), 3);
    EXPECT_EQ(context.MatchRootIndex(elsewhere), -1);
    EXPECT_EQ(context.MatchRootIndex(root), -1);  // no time parent
    CCFSnapshotContext noIndex(nullptr, nullptr, 0, 0, root.GetSnapshotId(), -1);
    EXPECT_EQ(noIndex.MatchRootIndex(onRoot), -1);
}

TEST(CFSnapshotContext, IncludeRulesBySlideEntries)
{
    const CGUID rootId(100, 0, 0, 0);
    CTestAsset root(100, kTypeScene), other(50);
    // The slide entry at the matched root index decides first: it must exist, and with the option
    // set it must also be present. With no match, a clear option lets everything in, and a set one
    // asks for a present entry beyond slide 0.
    struct Case {
        const char* name;
        bool timeParentIsRoot;
        int32_t rootIndex;
        uint8_t option;
        // Slide entries: index -> present.
        std::map<int32_t, bool> slides;
        bool included;
    } cases[] = {
        {"no root index, option clear: everything", false, -1, 0, {}, true},
        {"no root index, option clear, on the root", true, -1, 0, {}, true},
        {"root index 2: needs an entry there", true, 2, 0, {{0, true}, {1, true}}, false},
        {"root index 2: an absent entry will do without the option", true, 2, 0, {{2, false}}, true},
        {"root index 2, option: the entry must be present", true, 2, 1, {{2, false}}, false},
        {"root index 2, option: present there", true, 2, 1, {{2, true}}, true},
        {"root index 2 on another clock: the option decides", false, 2, 0, {}, true},
        {"option: present on slide 0 only", false, -1, 1, {{0, true}}, false},
        {"option: present on slide 0 only, on another clock", false, 0, 1, {{0, true}}, false},
        {"option: present on slide 0 of the root, root index 0", true, 0, 1, {{0, true}}, true},
        {"option: present on a later slide", false, -1, 1, {{0, false}, {3, true}}, true},
        {"option: later slides absent", false, -1, 1, {{1, false}, {2, false}}, false},
    };
    for (const Case& c : cases) {
        CTestAsset asset(1);
        asset.timeParent = c.timeParentIsRoot ? &root : &other;
        for (const auto& [index, present] : c.slides)
            asset.AddSlide(index, present);
        // The index only applies when the time parent has id 100. With index 0 and the option set,
        // a lone present slide 0 counts under the root but not under the other asset.
        CCFSnapshotContext context(nullptr, nullptr, c.option, 0, rootId, c.rootIndex);
        EXPECT_EQ(context.ShouldInclude(asset), c.included) << c.name;
    }
}

TEST(CFSnapshotContext, ResolvingReferencesLeavesOutTheRootsChildrenOnAnotherClock)
{
    CTestAsset root(100, kTypeScene), clockOwner(7), child(1);
    root.clock = Clock(0);
    child.treeParent = &root;
    // The time parent's clock is compared with the root asset's: token 0 against 0 passes, 1
    // against 0 fails, and so does having no time parent.
    struct Case {
        const char* name;
        uint8_t resolve;
        CTestAsset* timeParent;
        const CVAssetTimeContext* timeParentClock;
        bool included;
    } cases[] = {
        {"driven by the root's clock", 1, &root, Clock(0), true},
        {"driven by another clock", 1, &clockOwner, Clock(1), false},
        {"driven by no clock", 1, nullptr, nullptr, false},
        {"references left alone", 0, &clockOwner, Clock(1), true},
    };
    for (const Case& c : cases) {
        clockOwner.clock = c.timeParentClock;
        child.timeParent = c.timeParent;
        // The option is clear and no root index is given, so the slide rules pass everything and a
        // false can come only from the clock check.
        CCFSnapshotContext context(nullptr, nullptr, 0, c.resolve);
        context.SetRootNode(nullptr, &root);
        EXPECT_EQ(context.ShouldInclude(child), c.included) << c.name;
    }
    // Under a parent that is not the root asset the clocks do not matter.
    CTestAsset group(3);
    group.clock = Clock(2);
    child.treeParent = &group;
    child.timeParent = &clockOwner;
    CCFSnapshotContext context(nullptr, nullptr, 0, 1);
    context.SetRootNode(nullptr, &root);
    EXPECT_TRUE(context.ShouldInclude(child));
}

TEST(CFSnapshotContext, SlideMementosOfAnAssetAndOfAScene)
{
    // The base is the memento of the first entry found, present or not. The slide comes from the
    // first entry that qualifies, where an asset other than a scene passes over index 0; an absent
    // entry qualifies only if it is not kept, and then gives null.
    struct Case {
        const char* name;
        int32_t typeCode;
        // index -> {present, kept while absent}
        std::map<int32_t, std::pair<bool, bool>> slides;
        bool found;
        CMemento* base;
        CMemento* slide;
    } cases[] = {
        {"asset: its own first slide, then another",
         kTypeGroup,
         {{0, {true, true}}, {1, {true, true}}},
         true,
         Memento(0),
         Memento(1)},
        {"scene: every slide counts", kTypeScene, {{0, {true, true}}, {1, {true, true}}}, true, Memento(0), Memento(0)},
        {"an empty place is skipped", kTypeGroup, {{2, {true, true}}}, true, Memento(2), Memento(2)},
        {"absent and kept: nothing qualifies",
         kTypeGroup,
         {{0, {false, true}}, {1, {false, true}}},
         false,
         Memento(0),
         nullptr},
        {"absent, not kept: qualifies without a slide",
         kTypeGroup,
         {{0, {true, true}}, {1, {false, false}}},
         true,
         Memento(0),
         nullptr},
        {"no entries", kTypeGroup, {}, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        CTestAsset asset(1, c.typeCode);
        for (const auto& [index, flags] : c.slides)
            asset.AddSlide(index, flags.first, flags.second);
        // Both start at token 5, which no row expects, so a null result proves that the function
        // writes its outputs even when it returns false.
        CMemento* base = Memento(5);
        CMemento* slide = Memento(5);
        EXPECT_EQ(SelectSlideMementos(asset, base, slide), c.found) << c.name;
        EXPECT_EQ(base, c.base) << c.name;
        EXPECT_EQ(slide, c.slide) << c.name;
    }
}

}  // namespace
