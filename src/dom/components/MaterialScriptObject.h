// The script class "Material": a surface's colours, specular, opacity,
// culling, fill and blend settings, and a script-side list "maps" of the
// images and videos that are its children. "addImage" and "removeImage"
// change only that script-side list, never the material's own textures.
#pragma once

#include "foundation/values/ComponentTypes.h"
#include "script/asset/ComponentScriptClass.h"

class CMaterialScriptObject : public CComponentScriptClass<CMaterialScriptObject, CAssetScriptObject> {
public:
    static constexpr const char* ClassName = "Material";
    static constexpr int32_t ClassId = kTypeMaterial;
    static constexpr bool Constructible = true;

    static void AddOwnValueObjects(ValueObjectPropertyList& properties);
    static void AddOwnProperties(CScriptPropertyBuilder<CMaterialScriptObject>& builder);
    static void AddOwnMethods(ScriptMethodList& methods);
    static void AddOwnCollections(CollectionNameMap& collections);
};
