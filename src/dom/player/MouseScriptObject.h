// The script class "Mouse": the pointer position within the presentation's
// rectangle, the button states and the cursors, asked of the player anew on
// every read.
#pragma once

#include "script/dom/PlayerSourceUser.h"
#include "script/engine/BaseScriptObjectImpl.h"

class CMouseScriptObject : public BaseScriptObjectImpl<CMouseScriptObject>, public IPlayerSourceUser {
public:
    static constexpr const char* ClassName = "Mouse";
    static constexpr int32_t ClassId = 8;
    static constexpr bool Constructible = false;

    static void BuildProperties(CScriptPropertyBuilder<CMouseScriptObject>& builder);
    static void BuildMethods(ScriptMethodList&) {}
    static CMouseScriptObject* CreateInstance(int32_t, CScriptCallArgs*) { return new CMouseScriptObject(); }
    using CBaseScriptObject::CreateInstance;

    void TakePlayerSources(IPlayerCursor* mouse, IPlayerSize*) override { m_Mouse = mouse; }

private:
    IPlayerCursor& Source() const;
    float GetX(int32_t tinyId);
    float GetY(int32_t tinyId);
    int32_t GetCursor(int32_t tinyId);
    void SetCursor(int32_t value, int32_t tinyId);
    int32_t GetCursorOverride(int32_t tinyId);
    void SetCursorOverride(int32_t value, int32_t tinyId);
    bool GetButton(int32_t tinyId);

    IPlayerCursor* m_Mouse = nullptr;
};
