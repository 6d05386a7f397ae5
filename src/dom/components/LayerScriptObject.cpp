/*
 * Creates layers for scripts and exposes their placement, size, pivot and background.
 * CreateInstance returns a bare object to native callers, a library layer as it is, or a new layer
 * that is given a camera, a light and then its name. The lower-case pivot names have ids of their
 * own, which PivotOf turns into the real pivot properties before the container is used.
 */
#include "dom/components/LayerScriptObject.h"

#include "foundation/errors/ZVException.h"
#include "properties/ids/PropertyTable.h"
#include "script/asset/ConstructionRoot.h"
#include "script/engine/ScriptErrors.h"

namespace {

constexpr int32_t kTinyIdName = 36;
constexpr int32_t kTinyIdPivotXAlias = 215;
constexpr int32_t kTinyIdPivotYAlias = 216;

int32_t PivotOf(int32_t aliasTinyId)
{
    // As an int8_t, 215 becomes -41 (215 - 256), so the comparison holds whether the id arrives
    // whole or already narrowed. Every other id is taken as the Y pivot.
    return static_cast<int8_t>(aliasTinyId) == static_cast<int8_t>(kTinyIdPivotXAlias) ? kPropertyPivotX
                                                                                       : kPropertyPivotY;
}

// A new unnamed component of the kind, attached under the layer.
void AddNewChild(CAssetScriptObject& layer, int32_t typeCode)
{
    CAssetScriptObject* child = CAssetScriptObject::CreateForAsset(typeCode, CString());
    ZV_CHECK(child != nullptr, kErrorScriptObject, "no script object for a new layer's camera or light");
    layer.AttachChildAsset(child);
}

}  // namespace

CBaseScriptObject* CLayerScriptObject::CreateInstance(int32_t mode, CScriptCallArgs* args)
{
    // Null arguments also end here, because the name is read from them below.
    if (mode != kConstructByScript || !args)
        return new CLayerScriptObject();
    // Only the name is read: a layer made by a script has no parent.
    const CString text = ConstructionText(*args);
    CAssetScriptObject* layer = CreateForAsset(kTypeLayer, text);
    ZV_CHECK(layer != nullptr, kErrorScriptObject, "no script object for a new layer");
    // Such a text refers to a library item, so it is not stored as a name, and no camera or light
    // is added.
    if (IsLibraryText(text))
        return layer;
    // As a named local, root lives until the function returns and so spans the attaching of both
    // children and the naming; an unnamed temporary would end at once.
    CConstructionRoot root(layer);
    // A layer draws through its own camera, lit by its own light.
    AddNewChild(*layer, kTypeCamera);
    AddNewChild(*layer, kTypeLight);
    // An empty text leaves the new layer's name untouched.
    if (!text.IsEmpty())
        layer->SetStringInContainer(text, kTinyIdName);
    return layer;
}

void CLayerScriptObject::AddOwnValueObjects(ValueObjectPropertyList& properties)
{
    properties.push_back({kPropertyColor, u"color", kColorClass, kScriptErrorTypeAssignment});
}

void CLayerScriptObject::AddOwnProperties(CScriptPropertyBuilder<CLayerScriptObject>& b)
{
    using T = CLayerScriptObject;
    b.Add<float>(kPropertyX, CString(u"x"), &T::GetFloatFromContainer, &T::SetFloatInContainer);
    b.Add<float>(kPropertyY, CString(u"y"), &T::GetFloatFromContainer, &T::SetFloatInContainer);
    // "pivotx" and "pivotX" are two entries for one value, as both end at kPropertyPivotX.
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
