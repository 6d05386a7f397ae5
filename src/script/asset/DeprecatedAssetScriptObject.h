// The script class "Asset": kept under its old name so that scripts which
// still construct it get the error that says it has been withdrawn. It has
// no members, and only its prototype is ever made.
#pragma once

#include "script/engine/BaseScriptObjectImpl.h"

class CDeprecatedAssetScriptObject : public BaseScriptObjectImpl<CDeprecatedAssetScriptObject> {
public:
    static constexpr const char* ClassName = "Asset";
    static constexpr int32_t ClassId = 0x10;
    static constexpr bool Constructible = true;

    static void BuildProperties(CScriptPropertyBuilder<CDeprecatedAssetScriptObject>&) {}
    static void BuildMethods(ScriptMethodList&) {}
    // The prototype only; any other construction raises script error 5.
    static CDeprecatedAssetScriptObject* CreateInstance(int32_t mode, CScriptCallArgs* args);
    using CBaseScriptObject::CreateInstance;
};
