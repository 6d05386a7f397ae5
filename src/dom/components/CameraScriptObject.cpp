/*
 * Lists what scripts can reach on a camera: two value objects and a set of scalar properties. The
 * scalars all use the generic container accessors, so the number in each row is what selects the
 * property that is read or written.
 */
#include "dom/components/CameraScriptObject.h"

#include "script/engine/ScriptErrors.h"

void CCameraScriptObject::AddOwnValueObjects(ValueObjectPropertyList& properties)
{
    // The two rows carry different error codes: type assignment for the colour, invalid argument
    // for the point.
    properties.push_back({73, u"fogColor", kColorClass, kScriptErrorTypeAssignment});
    properties.push_back({77, u"lookAtPoint", kVectorClass, kScriptErrorInvalidArgument});
}

void CCameraScriptObject::AddOwnProperties(CScriptPropertyBuilder<CCameraScriptObject>& b)
{
    using C = CCameraScriptObject;
    // The template type has to fit the accessor pair, as float does with GetFloatFromContainer and
    // SetFloatInContainer.
    b.Add<float>(68, CString(u"clipNear"), &C::GetFloatFromContainer, &C::SetFloatInContainer);
    b.Add<float>(69, CString(u"clipFar"), &C::GetFloatFromContainer, &C::SetFloatInContainer);
    b.Add<float>(67, CString(u"fov"), &C::GetFloatFromContainer, &C::SetFloatInContainer);
    b.Add<bool>(66, CString(u"orthographic"), &C::GetBoolFromContainer, &C::SetBoolInContainer);
    b.Add<float>(71, CString(u"fogNear"), &C::GetFloatFromContainer, &C::SetFloatInContainer);
    b.Add<float>(72, CString(u"fogFar"), &C::GetFloatFromContainer, &C::SetFloatInContainer);
    b.Add<int32_t>(74, CString(u"fogMode"), &C::GetLongFromContainer, &C::SetLongInContainer);
    b.Add<bool>(70, CString(u"fogEnable"), &C::GetBoolFromContainer, &C::SetBoolInContainer);
    b.Add<bool>(76, CString(u"lookAtLock"), &C::GetBoolFromContainer, &C::SetBoolInContainer);
}
