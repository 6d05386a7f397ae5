/*
 * Forwards node operations from the asset to its component through GetNode, whose flag decides
 * whether a missing component is loaded. Calls that change what is shown load it; calls that only
 * read do not.
 */
#include "playback/actions/NodeAction.h"

#include "components/node/Node.h"

CNode* CNodeAction::GetNode(bool load)
{
    // This test must precede GetRealAsset, which would load the component.
    if (!load && !HasRealAsset())
        return nullptr;
    CAsset* component = GetRealAsset();
    return component ? component->AsNode() : nullptr;
}

void CNodeAction::GetWorldMatrix(CMatrix44& out)
{
    if (CNode* node = GetNode(false))
        out = node->GetWorldMatrix();
}

void CNodeAction::SetBoundsItem(bool visible, bool subtreeBox, const CColor* color)
{
    if (CNode* node = GetNode(true))
        node->SetBoundsItem(visible, subtreeBox, color);
}

bool CNodeAction::SetPivotAxesVisible(bool visible)
{
    CNode* node = GetNode(true);
    if (!node)
        return false;
    node->SetPivotAxesVisible(visible);
    // Hiding the axes also returns false, so false alone does not mean that the node was missing.
    return visible;
}

void CNodeAction::WindowToLocal(int32_t x, int32_t y, float depthOffset, CVector3& out)
{
    if (CNode* node = GetNode(false))
        out.SetFrom(node->WindowToLocal(x, y, depthOffset));
}

void CNodeAction::GetBoundingBox(const CVector3** min, const CVector3** max, bool parentSpace)
{
    CNode* node = GetNode(false);
    if (!node || !min || !max)
        return;
    const CBoundingBox& box = node->GetBoundingBox(parentSpace);
    *min = &box.GetMin();
    *max = &box.GetMax();
}
