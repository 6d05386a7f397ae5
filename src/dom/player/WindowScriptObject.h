// The script class "Window": the size of the rectangle the presentation is
// shown in, asked of the player anew on every read.
#pragma once

#include "script/dom/PlayerSourceUser.h"
#include "script/engine/BaseScriptObjectImpl.h"

class CWindowScriptObject : public BaseScriptObjectImpl<CWindowScriptObject>, public IPlayerSourceUser {
public:
    static constexpr const char* ClassName = "Window";
    static constexpr int32_t ClassId = 11;
    static constexpr bool Constructible = false;

    static void BuildProperties(CScriptPropertyBuilder<CWindowScriptObject>& builder);
    static void BuildMethods(ScriptMethodList&) {}
    static CWindowScriptObject* CreateInstance(int32_t, CScriptCallArgs*) { return new CWindowScriptObject(); }
    using CBaseScriptObject::CreateInstance;

    void TakePlayerSources(IPlayerCursor*, IPlayerSize* size) override { m_Size = size; }

private:
    float GetWidth(int32_t tinyId);
    float GetHeight(int32_t tinyId);

    IPlayerSize* m_Size = nullptr;
};
