/*
 * Wraps the walk of a subtree in one entry of the distance fade stack. The entry goes on after the
 * base PreTraverse and comes off before the base PostTraverse, so the base handling of the group
 * itself runs under the surrounding fade. The flag m_FadePushed pairs the two steps; the settings
 * themselves live in the memento.
 */
#include "components/node/Group.h"

#include "components/asset/ComponentErrors.h"
#include "components/traversal/UpdateMessenger.h"
#include "foundation/values/ComponentTypes.h"
#include "properties/ids/PropertyTable.h"

CGroup::CGroup() : CNode(GetComponentTypeName(kTypeGroup), kTypeGroup)
{
    GetBoundsItemForUpdate(kOwnBounds).Color.SetBytes(0, 255, 0, 255);
    GetBoundsItemForUpdate(kSubtreeBounds).Color.SetBytes(0, 128, 0, 255);
}

void CGroup::Assign(const CAsset* other)
{
    ZV_CHECK(other, kErrorComponent, "group assigned from nothing");
    // An asset of another type, or the group itself, is ignored without an error.
    if (other != this && other->GetTypeCode() == kTypeGroup)
        CNode::Assign(other);
}

bool CGroup::PreTraverse(CUpdateMessenger& context)
{
    // Cleared before the base call, which may refuse the walk: a PostTraverse after that finds
    // nothing to drop.
    m_FadePushed = false;
    if (!CNode::PreTraverse(context))
        return false;
    if (GetDistanceFade()) {
        // Near and far are read once here, so a change made while the subtree is walked does not
        // alter the entry already pushed.
        context.GetDistanceFadeStack().Push({true, GetDistanceFadeNear(), GetDistanceFadeFar()});
        m_FadePushed = true;
    }
    return true;
}

void CGroup::PostTraverse(CUpdateMessenger& context)
{
    // A script may have switched the fade while the subtree was walked.
    if (m_FadePushed) {
        m_FadePushed = false;
        context.GetDistanceFadeStack().Drop();
    }
    CNode::PostTraverse(context);
}

// ---------------------------------------------------------------------------
// Properties

const float& CGroup::GetOpacity() const
{
    return GetMemento().GetFloat(kPropertyOpacity);
}
void CGroup::SetOpacity(float opacity)
{
    GetMemento().SetFloat(kPropertyOpacity, opacity);
}
bool CGroup::GetDistanceFade() const
{
    return GetMemento().GetBool(kPropertyDistanceFade);
}
void CGroup::SetDistanceFade(bool enabled)
{
    GetMemento().SetBool(kPropertyDistanceFade, enabled);
}
float CGroup::GetDistanceFadeNear() const
{
    return GetMemento().GetFloat(kPropertyDistanceFadeNear);
}
void CGroup::SetDistanceFadeNear(float depth)
{
    GetMemento().SetFloat(kPropertyDistanceFadeNear, depth);
}
float CGroup::GetDistanceFadeFar() const
{
    return GetMemento().GetFloat(kPropertyDistanceFadeFar);
}
void CGroup::SetDistanceFadeFar(float depth)
{
    GetMemento().SetFloat(kPropertyDistanceFadeFar, depth);
}
