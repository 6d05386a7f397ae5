/*
 * Keeps the parent pointers and child lists of the tree in step: a link is stored on both sides,
 * and the functions here that change one side change the other with it.
 */
#include "playback/VAssetNode.h"

#include <algorithm>

#include "foundation/errors/ZVException.h"
#include "playback/VAsset.h"

CVAssetNode::~CVAssetNode()
{
    // Only this node itself is used: the owner may already have let go of it.
    if (m_Parent) {
        std::vector<CVAsset*>& siblings = m_Parent->GetTreeNode()->m_Children;
        const auto found = std::find(siblings.begin(), siblings.end(), m_Owner);
        if (found != siblings.end())
            siblings.erase(found);
    }
    for (CVAsset* child : m_Children)
        child->GetTreeNode()->m_Parent = nullptr;
}

CVAsset* CVAssetNode::GetChild(int32_t index) const
{
    if (index < 0 || index >= GetChildCount())
        ZV_THROW(kErrorGeneric);
    return m_Children[static_cast<size_t>(index)];
}

void CVAssetNode::AddChild(CVAsset* child)
{
    // Both checks come before any change, so a refused child keeps its old place.
    if (!child)
        ZV_THROW(kErrorGeneric);
    // A child above its own parent would make the tree a loop.
    for (CVAsset* up = m_Owner; up; up = up->GetTreeNode()->m_Parent)
        if (up == child)
            ZV_THROW(kErrorGeneric);
    CVAssetNode* childNode = child->GetTreeNode();
    // A child already under this owner is taken out too, so adding it again moves it to the end:
    // adding B to A, B, C gives A, C, B.
    if (childNode->m_Parent)
        childNode->m_Parent->GetTreeNode()->RemoveChild(child);
    m_Children.push_back(child);
    childNode->m_Parent = m_Owner;
}

bool CVAssetNode::RemoveChild(CVAsset* child)
{
    const auto found = std::find(m_Children.begin(), m_Children.end(), child);
    if (found == m_Children.end())
        return false;
    m_Children.erase(found);
    child->GetTreeNode()->m_Parent = nullptr;
    return true;
}
