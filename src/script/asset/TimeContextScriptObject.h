// The script class "context": the timeline that drives a component, read
// and steered by scripts in seconds while the clock keeps whole
// milliseconds. Every component script object holds one and points it at
// its virtual asset while bound.
//
// It acts on the asset's own time context, else on its time parent's.
// Without either (or while unbound) reads answer the clock's defaults and
// writes and methods do nothing.
#pragma once

#include "script/engine/BaseScriptObjectImpl.h"

class CVAsset;
class CVAssetTimeContext;

class CTimeContextScriptObject : public BaseScriptObjectImpl<CTimeContextScriptObject> {
public:
    static constexpr const char* ClassName = "context";
    static constexpr int32_t ClassId = 10;
    static constexpr bool Constructible = false;

    static void BuildProperties(CScriptPropertyBuilder<CTimeContextScriptObject>& builder);
    static void BuildMethods(ScriptMethodList& methods);
    static CTimeContextScriptObject* CreateInstance(int32_t mode, CScriptCallArgs* args);
    using CBaseScriptObject::CreateInstance;

    // Set by the owning component object as it binds and unbinds.
    void SetVAsset(CVAsset* asset) { m_VAsset = asset; }
    CVAsset* GetVAsset() const { return m_VAsset; }
    // The time context acted on, or null.
    CVAssetTimeContext* FindTimeContext() const;

private:
    float GetMaxTime(int32_t tinyId);
    void SetMaxTime(float seconds, int32_t tinyId);
    float GetMinTime(int32_t tinyId);
    void SetMinTime(float seconds, int32_t tinyId);
    float GetContextTime(int32_t tinyId);
    void SetContextTime(float seconds, int32_t tinyId);
    bool GetPaused(int32_t tinyId);
    float GetRate(int32_t tinyId);
    void SetRate(float rate, int32_t tinyId);
    CString GetCurrentSlide(int32_t tinyId);
    int32_t GetContextType(int32_t tinyId);
    void SetContextType(int32_t type, int32_t tinyId);

    static bool Play(CScriptCallArgs& args);
    static bool Pause(CScriptCallArgs& args);
    static bool ActivateSlide(CScriptCallArgs& args);
    static bool NextSlide(CScriptCallArgs& args);
    static bool PreviousSlide(CScriptCallArgs& args);
    static bool PrecedingSlide(CScriptCallArgs& args);

    CVAsset* m_VAsset = nullptr;
};
