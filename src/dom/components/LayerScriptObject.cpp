#include "dom/components/LayerScriptObject.h"

#include "properties/ids/PropertyTable.h"
#include "script/engine/ScriptErrors.h"

namespace {

constexpr int32_t kTinyIdPivotXAlias = 215;
constexpr int32_t kTinyIdPivotYAlias = 216;

int32_t PivotOf(int32_t aliasTinyId)
{
    return static_cast<int8_t>(aliasTinyId) == static_cast<int8_t>(kTinyIdPivotXAlias) ? kPropertyPivotX
                                                                                       : kPropertyPivotY;
}

}  // namespace

void CLayerScriptObject::AddOwnValueObjects(ValueObjectPropertyList& properties)
{
    properties.push_back({kPropertyColor, u"color", kColorClass, kScriptErrorTypeAssignment});
}

void CLayerScriptObject::AddOwnProperties(CScriptPropertyBuilder<CLayerScriptObject>& b)
{
    using T = CLayerScriptObject;
    b.Add<float>(kPropertyX, CString(u"x"), &T::GetFloatFromContainer, &T::SetFloatInContainer);
    b.Add<float>(kPropertyY, CString(u"y"), &T::GetFloatFromContainer, &T::SetFloatInContainer);
    b.Add<float>(kTinyIdPivotXAlias, CString(u"pivotx"), &T::GetPivotAlias, &T::SetPivotAlias);
    b.Add<float>(kPropertyPivotX, CString(u"pivotX"), &T::GetFloatFromContainer, &T::SetFloatInContainer);
    b.Add<float>(kTinyIdPivotYAlias, CString(u"pivoty"), &T::GetPivotAlias, &T::SetPivotAlias);
    b.Add<float>(kPropertyPivotY, CString(u"pivotY"), &T::GetFloatFromContainer, &T::SetFloatInContainer);
    b.Add<float>(kPropertyLayerWidth, CString(u"width"), &T::GetFloatFromContainer, &T::SetFloatInContainer);
    b.Add<float>(kPropertyLayerHeight, CString(u"height"), &T::GetFloatFromContainer, &T::SetFloatInContainer);
    b.Add<bool>(kPropertyTransparent, CString(u"transparentBackground"), &T::GetBoolFromContainer,
                &T::SetBoolInContainer);
}

float CLayerScriptObject::GetPivotAlias(int32_t tinyId)
{
    return GetFloatFromContainer(PivotOf(tinyId));
}

void CLayerScriptObject::SetPivotAlias(float value, int32_t tinyId)
{
    SetFloatInContainer(value, PivotOf(tinyId));
}
