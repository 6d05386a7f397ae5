// CNode: the scene walk and motion.
#include "components/node/Node.h"
#include "components/traversal/UpdateMessenger.h"
#include "properties/containers/ClientMode.h"

namespace {

// An empty shared value reads as the property's default.
const CVector3& ValueOr(const CSharedVector3& value, const CVector3& fallback)
{
    const CVector3* stored = value.Get();
    return stored ? *stored : fallback;
}

const CRotation& ValueOr(const CSharedRotation& value)
{
    static const CRotation none;
    const CRotation* stored = value.Get();
    return stored ? *stored : none;
}

const CVector3 kZero(0, 0, 0);
const CVector3 kOne(1, 1, 1);

}  // namespace

void CNode::RebuildLocalMatrix()
{
    m_Transform.Update(ValueOr(GetPosition(), kZero), ValueOr(GetRotation()), ValueOr(GetScale(), kOne),
                       ValueOr(GetPivot(), kZero), false);
}

bool CNode::PreTraverse(CUpdateMessenger& context)
{
    if (IsFrozen() && !IsMelting()) {
        // Held as it was: its last box still counts in its parent's (in the
        // parent's space), and a melt handler keeps the ancestors pickable.
        context.GetBoxStack().Top().Union(m_BoundsItems[kParentSpaceBounds].Box);
        bool& subtreePickable = context.GetSubtreeStack().Top();
        subtreePickable = subtreePickable || HasMeltHandler();
        return false;
    }
    const CLayerViewPtr& view = context.GetLayerView();
    // Compared by owner, so a record freed and another made at its address
    // still counts as new.
    if (view && view->Valid && (m_ViewRecord.owner_before(view) || view.owner_before(m_ViewRecord)))
        m_ViewRecord = view;
    if (!CAsset::PreTraverse(context))
        return false;

    RebuildLocalMatrix();
    CTraversalStack<CMatrix44>& worlds = context.GetWorldMatrixStack();
    m_WorldMatrix = m_Transform * worlds.Top();
    worlds.Push(m_WorldMatrix);
    CTraversalStack<float>& opacities = context.GetOpacityStack();
    opacities.Push(opacities.Top() * (GetOpacity() * 0.01f));
    const CDistanceFade& fade = context.GetDistanceFadeStack().Top();
    m_FadeEnabled = fade.Enabled;
    m_FadeNear = fade.Near;
    m_FadeFar = fade.Far;
    context.GetBoxStack().Push(m_BoundsItems[kOwnBounds].Box);
    context.GetAlwaysSubmitStack().Push(m_AlwaysSubmit);
    return true;
}

void CNode::PostTraverse(CUpdateMessenger& context)
{
    // The top box holds the own geometry and every visited descendant's box.
    CTraversalStack<CBoundingBox>& boxes = context.GetBoxStack();
    m_BoundsItems[kSubtreeBounds].Box = boxes.Top();
    boxes.Top().Transform(m_Transform);
    m_BoundsItems[kParentSpaceBounds].Box = boxes.Top();
    CTraversalStack<bool>& alwaysSubmit = context.GetAlwaysSubmitStack();
    m_SubtreeAlwaysSubmit = alwaysSubmit.Top();

    CAsset::PostTraverse(context);

    context.GetWorldMatrixStack().Drop();
    context.GetOpacityStack().Drop();
    const CBoundingBox box = boxes.Pop();
    boxes.Top().Union(box);
    const bool always = alwaysSubmit.Pop();
    alwaysSubmit.Top() = alwaysSubmit.Top() || always;
    if (CFrameStatistics* statistics = context.GetFrameStatistics())
        ++statistics->VisitedNodes;
}

void CNode::OnTime(int32_t /*contextTime*/, int32_t /*contextDelta*/, int32_t clockDelta)
{
    if ((IsFrozen() && !IsMelting()) || IsClientModeSet())
        return;
    const float seconds = static_cast<float>(clockDelta) * 0.001f;
    const CVector3& velocity = ValueOr(GetPositionVelocity(), kZero);
    if (velocity != kZero)
        if (CVector3* position = GetPosition().Get())
            *position += velocity * seconds;
    const CVector3& turn = ValueOr(GetRotationVelocity(), kZero);
    if (turn != kZero)
        if (CRotation* rotation = GetRotation().Get()) {
            rotation->SetXDegrees(rotation->GetXDegrees() + turn.x * seconds);
            rotation->SetYDegrees(rotation->GetYDegrees() + turn.y * seconds);
            rotation->SetZDegrees(rotation->GetZDegrees() + turn.z * seconds);
        }
}
