#include "playback/vasset/FastTreeNode.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace {

using NodeList = CGraphLinks;

NodeList::iterator Find(NodeList& list, const FastTreeNode* node)
{
    return std::find(list.begin(), list.end(), node);
}

bool IsInside(const NodeList& list, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < list.size();
}

}  // namespace

FastTreeNode::~FastTreeNode()
{
    // Only the plain lists: the nodes around may be half destroyed themselves.
    for (FastTreeNode* parent : m_Parents) {
        auto found = Find(parent->m_Children, this);
        if (found != parent->m_Children.end())
            parent->m_Children.erase(found);
    }
    for (FastTreeNode* child : m_Children) {
        auto found = Find(child->m_Parents, this);
        if (found != child->m_Parents.end())
            child->m_Parents.erase(found);
    }
}

void FastTreeNode::AddParent(FastTreeNode* node)
{
    ZV_CHECK(node != nullptr, kErrorTreeLink, "a null node linked");
    ZV_CHECK(Find(m_Parents, node) == m_Parents.end(), kErrorTreeLink, "a node linked as a parent twice");
    m_Parents.push_back(node);
}

void FastTreeNode::RemoveParentAt(int32_t index)
{
    ZV_CHECK(IsInside(m_Parents, index), kErrorTreeLink, "a parent index outside the list");
    m_Parents.erase(m_Parents.begin() + index);
}

void FastTreeNode::RemoveParent(FastTreeNode* node)
{
    auto found = Find(m_Parents, node);
    ZV_CHECK(found != m_Parents.end(), kErrorTreeLink, "a parent that is not linked");
    m_Parents.erase(found);
}

void FastTreeNode::Initialize()
{
    m_Parents.clear();
    m_Children.clear();
    m_Mark = 0;
}

FastTreeNode* FastTreeNode::GetParent(int32_t index) const
{
    ZV_CHECK(IsInside(m_Parents, index), kErrorTreeLink, "a parent index outside the list");
    return m_Parents[static_cast<size_t>(index)];
}

void FastTreeNode::DetachFromParents()
{
    // A copy: each removal changes the list.
    const std::vector<FastTreeNode*> parents(m_Parents.begin(), m_Parents.end());
    for (FastTreeNode* parent : parents)
        parent->RemoveChild(this);
    m_Parents.clear();
}

bool FastTreeNode::AddChild(FastTreeNode* node, bool strict)
{
    ZV_CHECK(node != nullptr, kErrorTreeLink, "a null node linked");
    if (Find(m_Children, node) != m_Children.end()) {
        ZV_CHECK(!strict, kErrorTreeLink, "a child linked twice");
        return false;
    }
    m_Children.push_back(node);
    return true;
}

FastTreeNode* FastTreeNode::GetChild(int32_t index) const
{
    ZV_CHECK(IsInside(m_Children, index), kErrorTreeLink, "a child index outside the list");
    return m_Children[static_cast<size_t>(index)];
}

bool FastTreeNode::HasChild(const FastTreeNode* node) const
{
    return std::find(m_Children.begin(), m_Children.end(), node) != m_Children.end();
}

void FastTreeNode::RemoveChildAt(int32_t index)
{
    ZV_CHECK(IsInside(m_Children, index), kErrorTreeLink, "a child index outside the list");
    m_Children.erase(m_Children.begin() + index);
}

void FastTreeNode::RemoveChild(FastTreeNode* node)
{
    auto found = Find(m_Children, node);
    ZV_CHECK(found != m_Children.end(), kErrorTreeLink, "a child that is not linked");
    m_Children.erase(found);
}

void FastTreeNode::DetachFromChildren()
{
    const std::vector<FastTreeNode*> children(m_Children.begin(), m_Children.end());
    for (FastTreeNode* child : children)
        child->RemoveParent(this);
    m_Children.clear();
}

void FastTreeNode::SortChildren()
{
    std::stable_sort(m_Children.begin(), m_Children.end(),
                     [](const FastTreeNode* a, const FastTreeNode* b) { return a->GetPriority() > b->GetPriority(); });
}

bool CVAssetGraphNode::AddChild(FastTreeNode* node, bool strict)
{
    ZV_CHECK(!IsSelfOrAncestor(node), kErrorTreeLink, "a node linked below itself");
    return FastTreeNode::AddChild(node, strict);
}

void CVAssetGraphNode::UnlinkChild(FastTreeNode* node)
{
    RemoveChild(node);
    node->RemoveParent(this);
}

bool CVAssetGraphNode::LinkChild(FastTreeNode* node, bool strict)
{
    if (!AddChild(node, strict))
        return false;
    node->AddParent(this);
    return true;
}

namespace {

// One side of the loop search: a walk over the nodes reachable one way, each
// visited once.
class CReachWalk {
public:
    CReachWalk(const FastTreeNode* start, bool upward) : m_Upward(upward), m_Pending{start}, m_Seen{start} {}

    bool IsDone() const { return m_Pending.empty(); }
    // Visits one node; true when it is the target.
    bool Step(const FastTreeNode* target)
    {
        const FastTreeNode* current = m_Pending.back();
        m_Pending.pop_back();
        if (current == target)
            return true;
        const int32_t count = m_Upward ? current->GetParentCount() : current->GetChildCount();
        for (int32_t i = 0; i < count; ++i) {
            const FastTreeNode* next = m_Upward ? current->GetParent(i) : current->GetChild(i);
            if (m_Seen.insert(next).second)
                m_Pending.push_back(next);
        }
        return false;
    }

private:
    bool m_Upward;
    std::vector<const FastTreeNode*> m_Pending;
    std::unordered_set<const FastTreeNode*> m_Seen;
};

}  // namespace

// The node lies above this one exactly when this one lies below the node. Both
// walks advance in turn and the first to finish answers, so linking a long
// chain costs what the shorter side holds whichever end it is built from.
bool CVAssetGraphNode::IsSelfOrAncestor(const FastTreeNode* node) const
{
    if (!node)
        return false;
    if (node == this)
        return true;
    // A node with nothing below it, or a parent with nothing above it, ends
    // the question before any walk is set up: the usual case on an open.
    if (node->GetChildCount() == 0 || GetParentCount() == 0)
        return false;
    CReachWalk up(this, true), down(node, false);
    while (!up.IsDone() && !down.IsDone()) {
        if (up.Step(node) || down.Step(this))
            return true;
    }
    return false;
}
