/*
 * Reads and writes a node's transform and clickable flag on behalf of the positioned wrappers.
 * Getters dereference what the node returns and copy the value out; setters put a copy of the
 * argument into a new shared value and give that to the node. Each call passes RequireNode first,
 * so a wrapper built on null raises kErrorGeneric.
 */
#include "components/wrappers/ComponentPropertyAccessor.h"

#include "components/node/Node.h"
#include "foundation/errors/ZVException.h"

// The pointer is kept twice: the base holds it as a component, m_Node as a node with transform
// calls.
CComponentPropertyAccessor::CComponentPropertyAccessor(CNode* node) : CPropertyAccessorBase(node), m_Node(node) {}

CNode* CComponentPropertyAccessor::RequireNode() const
{
    if (!m_Node)
        ZV_THROW(kErrorGeneric);
    return m_Node;
}

// The result is a copy, so changing it has no effect on the node until it is passed to
// SetPosition.
CVector3 CComponentPropertyAccessor::GetPosition()
{
    return *RequireNode()->GetPosition();
}
CRotation CComponentPropertyAccessor::GetRotation()
{
    return *RequireNode()->GetRotation();
}
CVector3 CComponentPropertyAccessor::GetScale()
{
    return *RequireNode()->GetScale();
}
CVector3 CComponentPropertyAccessor::GetPivot()
{
    return *RequireNode()->GetPivot();
}

// Each setter's own reference goes at the end of the call, leaving the node
// as the only holder of the new value.
void CComponentPropertyAccessor::SetPosition(const CVector3& position)
{
    RequireNode()->SetPosition(CSharedVector3::Make(position));
}
void CComponentPropertyAccessor::SetRotation(const CRotation& rotation)
{
    RequireNode()->SetRotation(CSharedRotation::Make(rotation));
}
void CComponentPropertyAccessor::SetScale(const CVector3& scale)
{
    RequireNode()->SetScale(CSharedVector3::Make(scale));
}
void CComponentPropertyAccessor::SetPivot(const CVector3& pivot)
{
    RequireNode()->SetPivot(CSharedVector3::Make(pivot));
}

bool CComponentPropertyAccessor::GetClickable()
{
    return *RequireNode()->GetClickable();
}
void CComponentPropertyAccessor::SetClickable(bool clickable)
{
    RequireNode()->SetClickable(clickable);
}
