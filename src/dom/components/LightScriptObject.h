// The script class "Light": a positioned light source. Scripts share its
// three colours through "Color" objects and read and write its kind, cone,
// brightness and fades; its range is read-only.
#pragma once

#include "foundation/values/ComponentTypes.h"
#include "script/asset/ComponentScriptClass.h"

class CLightScriptObject : public CComponentScriptClass<CLightScriptObject, CNodeScriptObject> {
public:
    static constexpr const char* ClassName = "Light";
    static constexpr int32_t ClassId = kTypeLight;
    static constexpr bool Constructible = true;

    static void AddOwnValueObjects(ValueObjectPropertyList& properties);
    static void AddOwnProperties(CScriptPropertyBuilder<CLightScriptObject>& builder);
};
