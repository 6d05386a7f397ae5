// One key of the keyboard object: its name as the key-name table spells it,
// its key code, and whether it is held down, asked of the player's key
// state at every read. Scripts reach key objects only through "Key".
#pragma once

#include "script/engine/BaseScriptObjectImpl.h"

class IKeyStateSource;

class CKeyScriptObject : public BaseScriptObjectImpl<CKeyScriptObject> {
public:
    static constexpr const char* ClassName = "yyz";
    static constexpr int32_t ClassId = 19;
    static constexpr bool Constructible = false;

    static void BuildProperties(CScriptPropertyBuilder<CKeyScriptObject>& builder);
    static void BuildMethods(ScriptMethodList& methods);
    static CKeyScriptObject* CreateInstance(int32_t mode, CScriptCallArgs* args);
    using CBaseScriptObject::CreateInstance;

    void SetKey(const CString& name, int32_t keyCode, IKeyStateSource* source);
    void SetKeyStateSource(IKeyStateSource* source) { m_Source = source; }
    const CString& GetName() const { return m_Name; }

private:
    int32_t GetCode(int32_t tinyId);
    // False without a source (the class prototype).
    bool IsPressed(int32_t tinyId);
    static bool ToStringNative(CScriptCallArgs& args);

    CString m_Name;
    int32_t m_Code = 0;
    IKeyStateSource* m_Source = nullptr;
};
