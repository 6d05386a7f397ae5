#include "dom/components/GroupScriptObject.h"

#include "playback/vasset/VAsset.h"

void CGroupScriptObject::AddOwnProperties(CScriptPropertyBuilder<CGroupScriptObject>& b)
{
    using G = CGroupScriptObject;
    b.Add<CString>(205, CString(u"type"), &G::GetGroupType);
    b.Add<bool>(59, CString(u"distanceFade"), &G::GetBoolFromContainer, &G::SetBoolInContainer);
    b.Add<float>(60, CString(u"fadeNear"), &G::GetFloatFromContainer, &G::SetFloatInContainer);
    b.Add<float>(61, CString(u"fadeFar"), &G::GetFloatFromContainer, &G::SetFloatInContainer);
}

CString CGroupScriptObject::GetGroupType(int32_t tinyId)
{
    GetComponent();  // raises while the component is not loaded
    // A group with a timeline of its own stands for a reusable component.
    if (GetVAsset()->GetTimeContext() != nullptr)
        return CString(u"Component");
    return GetType(tinyId);
}
