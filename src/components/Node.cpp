/*
 * Maps a node's transform and clickable flag onto memento properties; the node holds no copy, so
 * ShareMemento switches them all at once.
 */
#include "components/Node.h"

#include "properties/ids/PropertyTable.h"

const CSharedVector3& CNode::GetPosition() const
{
    return GetMemento().GetSharedVector3(kPropertyPosition);
}
void CNode::SetPosition(const CSharedVector3& position)
{
    // Wrapped in an attribute before it is stored; the rotation, scale and pivot setters take the
    // same path.
    GetMemento().Set(kPropertyPosition, CAttribute(position));
}
const CSharedRotation& CNode::GetRotation() const
{
    return GetMemento().GetSharedRotation(kPropertyRotation);
}
void CNode::SetRotation(const CSharedRotation& rotation)
{
    GetMemento().Set(kPropertyRotation, CAttribute(rotation));
}
const CSharedVector3& CNode::GetScale() const
{
    return GetMemento().GetSharedVector3(kPropertyScale);
}
void CNode::SetScale(const CSharedVector3& scale)
{
    GetMemento().Set(kPropertyScale, CAttribute(scale));
}
const CSharedVector3& CNode::GetPivot() const
{
    return GetMemento().GetSharedVector3(kPropertyPivot);
}
void CNode::SetPivot(const CSharedVector3& pivot)
{
    GetMemento().Set(kPropertyPivot, CAttribute(pivot));
}

const bool* CNode::GetClickable() const
{
    // Points into the current memento, so after ShareMemento it no longer refers to this node's
    // flag.
    return &GetMemento().GetBool(kPropertyClickable);
}
void CNode::SetClickable(bool clickable)
{
    GetMemento().SetBool(kPropertyClickable, clickable);
}
