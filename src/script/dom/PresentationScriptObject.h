// The script class "presentation": the presentation's clock, the size of
// its display, the event dispatched last and a way to dispatch one of the
// scripts' own. It holds no pointer to the presentation: every access
// reaches it anew through the DOM data of the calling script's global
// object, so an object kept past the presentation fails cleanly.
#pragma once

#include "script/asset/EventScriptObjects.h"
#include "script/engine/BaseScriptObjectImpl.h"

class IPresentationScriptServices;

class CPresentationScriptObject : public BaseScriptObjectImpl<CPresentationScriptObject>, private IEventAssetFinder {
public:
    static constexpr const char* ClassName = "presentation";
    static constexpr int32_t ClassId = 9;
    static constexpr bool Constructible = false;

    static void BuildProperties(CScriptPropertyBuilder<CPresentationScriptObject>& builder);
    static void BuildMethods(ScriptMethodList& methods);
    static CPresentationScriptObject* CreateInstance(int32_t mode, CScriptCallArgs* args);
    using CBaseScriptObject::CreateInstance;

    void Mark(CScriptTracer& tracer) override;

private:
    // kErrorScriptObject when the presentation cannot be reached.
    IPresentationScriptServices& Services() const;
    CVAsset* FindEventAsset(const CGUID& id) override;

    float GetRealTime(int32_t tinyId);
    int32_t GetRealTimeMS(int32_t tinyId);
    CBaseScriptObject* GetLatestEvent(int32_t tinyId);
    int32_t GetWidth(int32_t tinyId);
    int32_t GetHeight(int32_t tinyId);

    static bool GetContextNative(CScriptCallArgs& args);
    static bool IsBufferedNative(CScriptCallArgs& args);
    static bool FireEventNative(CScriptCallArgs& args);

    // Made at the first read of "latestEvent", refilled at every read; traced.
    CSuperEventScriptObject* m_Event = nullptr;
};

void InstallPresentationScriptClass();
