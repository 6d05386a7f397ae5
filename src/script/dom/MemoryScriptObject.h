// The script class "Memory": the collected heap's figures of the runtime
// the presentation's scripts run in, a forced collection, a purge of the
// library's unused assets and the tracked size of a component. It keeps
// nothing: every figure is read when asked.
#pragma once

#include "script/engine/BaseScriptObjectImpl.h"

class CMemoryScriptObject : public BaseScriptObjectImpl<CMemoryScriptObject> {
public:
    static constexpr const char* ClassName = "Memory";
    static constexpr int32_t ClassId = 26;
    static constexpr bool Constructible = false;

    static void BuildProperties(CScriptPropertyBuilder<CMemoryScriptObject>& builder);
    static void BuildMethods(ScriptMethodList& methods);
    static CMemoryScriptObject* CreateInstance(int32_t mode, CScriptCallArgs* args);
    using CBaseScriptObject::CreateInstance;

    // The one instance, "Memory" on the global object.
    static void DefineGlobal(CGlobalScriptObject* global);

private:
    int32_t GetUsage(int32_t tinyId);
    int32_t GetTotal(int32_t tinyId);
    int32_t GetAvailable(int32_t tinyId);

    static bool CollectGarbageNative(CScriptCallArgs& args);
    static bool DeleteUnusedResourcesNative(CScriptCallArgs& args);
    static bool SizeOfNative(CScriptCallArgs& args);
};

void InstallMemoryScriptClass();
