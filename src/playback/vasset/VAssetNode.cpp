#include "playback/vasset/VAssetNode.h"

#include <algorithm>
#include <iterator>

#include "foundation/errors/ZVException.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetTimeContext.h"
#include "properties/events/EventDispatch.h"

CVAssetNode::~CVAssetNode()
{
    // Only this node itself is used: the owner may already have let go of it.
    if (m_Parent)
        m_Parent->GetTreeNode()->EraseChild(m_Owner);
    for (CVAsset* child : m_Children)
        child->GetTreeNode()->m_Parent = nullptr;
}

bool CVAssetNode::Enable(int32_t offset)
{
    m_Enabled = true;
    return m_Wanted ? m_Owner->Activate(offset) : false;
}

bool CVAssetNode::Disable()
{
    m_Enabled = false;
    return m_Wanted ? m_Owner->Deactivate() : false;
}

bool CVAssetNode::Want(int32_t offset)
{
    const bool result = m_Enabled ? m_Owner->Activate(offset) : false;
    m_Wanted = true;
    return result;
}

bool CVAssetNode::Unwant()
{
    m_Wanted = false;
    return m_Enabled ? m_Owner->Deactivate() : false;
}

void CVAssetNode::SetParent(CVAsset* parent)
{
    m_Parent = parent;
    if (!parent)
        Unwant();
}

void CVAssetNode::SetTimeParent(CVAsset* timeParent)
{
    if (m_TimeParent && !timeParent)
        Disable();
    m_TimeParent = timeParent;
    if (!timeParent)
        m_CurrentSlide = -1;
}

CVAsset* CVAssetNode::GetChild(int32_t index) const
{
    ZV_CHECK(index >= 0 && index < GetChildCount(), kErrorGeneric, "a tree child index outside the list");
    return m_Children[static_cast<size_t>(index)];
}

CVAssetNode* CVAssetNode::GetChildNode(int32_t index) const
{
    return GetChild(index)->GetTreeNode();
}

void CVAssetNode::AddChild(CVAsset* child)
{
    ZV_CHECK(child != nullptr, kErrorGeneric, "a null tree child");
    ZV_CHECK(!IsSelfOrAncestor(child), kErrorGeneric, "a tree child above its own parent");
    CVAssetNode* childNode = child->GetTreeNode();
    if (childNode->m_Parent)
        childNode->m_Parent->GetTreeNode()->RemoveChild(child);
    childNode->SetParent(m_Owner);
    m_Children.push_back(child);
    if (m_Wanted)
        childNode->Want(0);
}

bool CVAssetNode::EraseChild(const CVAsset* child)
{
    // From the end: assets go last made first, so a closing presentation
    // finds each at once instead of walking its siblings.
    const auto found = std::find(m_Children.rbegin(), m_Children.rend(), child);
    if (found == m_Children.rend())
        return false;
    m_Children.erase(std::next(found).base());
    return true;
}

bool CVAssetNode::RemoveChild(CVAsset* child)
{
    if (!EraseChild(child))
        return false;
    CVAssetNode* childNode = child->GetTreeNode();
    childNode->Unwant();
    childNode->SetParent(nullptr);
    return true;
}

// The asset lies above the owner exactly when the owner lies below the asset.
// The climb from the owner and the walk below the asset advance in turn and
// the first to finish answers, so building a long chain from either end
// costs what the shorter side holds.
bool CVAssetNode::IsSelfOrAncestor(const CVAsset* asset) const
{
    if (asset == m_Owner)
        return true;
    // A leaf is nobody's ancestor, and a root has none: no walk set up.
    if (asset->GetTreeNode()->m_Children.empty() || !m_Parent)
        return false;
    const CVAsset* up = m_Owner;
    std::vector<const CVAsset*> below{asset};
    while (up && !below.empty()) {
        if (up == asset)
            return true;
        up = up->GetTreeNode()->m_Parent;
        const CVAsset* current = below.back();
        below.pop_back();
        if (current == m_Owner)
            return true;
        for (const CVAsset* child : current->GetTreeNode()->m_Children)
            below.push_back(child);
    }
    return false;
}

bool CVAssetNode::ContainsNodeId(const CGUID& id) const
{
    std::vector<const CVAssetNode*> pending{this};
    while (!pending.empty()) {
        const CVAssetNode* node = pending.back();
        pending.pop_back();
        if (node->m_Owner->GetNodeId() == id)
            return true;
        for (const CVAsset* child : node->m_Children)
            pending.push_back(child->GetTreeNode());
    }
    return false;
}

void CVAssetNode::ActivateTree(bool withChildren)
{
    m_Enabled = true;
    m_Wanted = true;
    m_Owner->Activate(0);
    if (!withChildren)
        return;
    const ChildList children = m_Children;
    for (CVAsset* child : children)
        child->GetTreeNode()->Enable(0);
}

void CVAssetNode::DeactivateTree()
{
    std::vector<CVAssetNode*> pending{this};
    while (!pending.empty()) {
        CVAssetNode* node = pending.back();
        pending.pop_back();
        node->Disable();
        node->Unwant();
        // Reversed onto the stack, so children come off in their order.
        for (auto child = node->m_Children.rbegin(); child != node->m_Children.rend(); ++child)
            pending.push_back((*child)->GetTreeNode());
    }
}

void CVAssetNode::ActivateChildren(int32_t offset)
{
    const ChildList children = m_Children;
    for (CVAsset* child : children)
        child->GetTreeNode()->Want(offset);
    EnterCurrentSlide(offset);
}

void CVAssetNode::DetachChildrenRecursive(const CGUID& alternateSource)
{
    // One frame per node whose children are being detached; a child's frame
    // lies above its parent's while the child's subtree is worked through.
    struct Frame {
        CVAssetNode* node;
        ChildList children;
        size_t next = 0;
    };
    auto open = [](CVAssetNode* node) {
        node->m_Owner->ResetSavedMemento();
        return Frame{node, node->m_Children};
    };
    // After a child's subtree: report it when it was left without a parent.
    auto finishChild = [](Frame& frame) {
        CVAsset* child = frame.children[frame.next++];
        if (!child->GetTreeNode()->m_Parent) {
            if (CEventDispatch* dispatch = frame.node->m_Owner->GetEventDispatch())
                dispatch->NotifyAssetDetached(child, frame.node->m_Owner);
        }
    };
    std::vector<Frame> frames;
    frames.push_back(open(this));
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.next == frame.children.size()) {
            if (CVAssetTimeContext* clock = frame.node->m_Owner->GetTimeContext())
                clock->Suspend(true);
            frames.pop_back();
            if (!frames.empty())
                finishChild(frames.back());
            continue;
        }
        CVAsset* child = frame.children[frame.next];
        if (child->IsActive()) {
            child->FireDetach(alternateSource);
            frames.push_back(open(child->GetTreeNode()));  // frame is not used after this
            continue;
        }
        finishChild(frame);
    }
}
