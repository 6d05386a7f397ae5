/*
 * Describes a light to scripts as three colour value objects and a set of scalar properties. The
 * scalars are served by the generic container accessors under ids from the property table, so each
 * row settles a property's script name, its type and whether it can be written.
 */
#include "dom/components/LightScriptObject.h"

#include "properties/ids/PropertyTable.h"
#include "script/engine/ScriptErrors.h"

void CLightScriptObject::AddOwnValueObjects(ValueObjectPropertyList& properties)
{
    // Each colour row names the value's script class and the error code that goes with it.
    properties.push_back({kPropertySpecular, u"specular", kColorClass, kScriptErrorTypeAssignment});
    properties.push_back({kPropertyDiffuse, u"diffuse", kColorClass, kScriptErrorTypeAssignment});
    properties.push_back({kPropertyAmbient, u"ambient", kColorClass, kScriptErrorTypeAssignment});
}

void CLightScriptObject::AddOwnProperties(CScriptPropertyBuilder<CLightScriptObject>& b)
{
    using T = CLightScriptObject;
    b.Add<int32_t>(kPropertySource, CString(u"source"), &T::GetLongFromContainer, &T::SetLongInContainer);
    // Leaving out the setter is what makes the range read-only.
    b.Add<float>(kPropertyRange, CString(u"range"), &T::GetFloatFromContainer);
    b.Add<float>(kPropertyOuterConeAngle, CString(u"outerConeAngle"), &T::GetFloatFromContainer,
                 &T::SetFloatInContainer);
    b.Add<float>(kPropertyBrightness, CString(u"brightness"), &T::GetFloatFromContainer, &T::SetFloatInContainer);
    b.Add<float>(kPropertyLinearFade, CString(u"linearFade"), &T::GetFloatFromContainer, &T::SetFloatInContainer);
    b.Add<float>(kPropertyExpFade, CString(u"expFade"), &T::GetFloatFromContainer, &T::SetFloatInContainer);
}
