// "Camera": a camera component's script object. Projection, clipping, fog
// and look-at settings; the fog colour and the look-at point are value
// objects that share the camera's own values.
#pragma once

#include "foundation/values/ComponentTypes.h"
#include "script/asset/ComponentScriptClass.h"

class CCameraScriptObject : public CComponentScriptClass<CCameraScriptObject, CNodeScriptObject> {
public:
    static constexpr const char* ClassName = "Camera";
    static constexpr int32_t ClassId = kTypeCamera;
    static constexpr bool Constructible = true;

    static void AddOwnValueObjects(ValueObjectPropertyList& properties);
    static void AddOwnProperties(CScriptPropertyBuilder<CCameraScriptObject>& builder);
};
