// The script class "Layer": a rectangle of the view with its own camera,
// background colour and content. Scripts place and size it in percent of
// the view, share its background colour through a "Color" object and may
// make new layers with new, each with a camera and a light of its own.
#pragma once

#include "foundation/values/ComponentTypes.h"
#include "script/asset/ComponentScriptClass.h"

class CLayerScriptObject : public CComponentScriptClass<CLayerScriptObject, CNodeScriptObject> {
public:
    static constexpr const char* ClassName = "Layer";
    static constexpr int32_t ClassId = kTypeLayer;
    static constexpr bool Constructible = true;

    static void AddOwnValueObjects(ValueObjectPropertyList& properties);
    static void AddOwnProperties(CScriptPropertyBuilder<CLayerScriptObject>& builder);

    // A script's new (name): a new layer with a new camera and a new light
    // under it, attached nowhere; "library://name" instantiates the
    // library's layer alone. Native code gets a bare object.
    static CBaseScriptObject* CreateInstance(int32_t mode, CScriptCallArgs* args);
    using CBaseScriptObject::CreateInstance;

    // "pivotx" and "pivoty": the pivot under its older lower-case names.
    float GetPivotAlias(int32_t tinyId);
    void SetPivotAlias(float value, int32_t tinyId);
};
