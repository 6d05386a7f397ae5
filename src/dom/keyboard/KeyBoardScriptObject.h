// The keyboard object "Key" (also "key"): one read-only property per name of
// the key-name table, in lower case, each holding that key's "yyz" object.
// The keys are made when the player's key state is handed over; the
// keyboard keeps them alive (it traces them) for as long as it lives.
// Assigning to a key property is refused.
#pragma once

#include <map>

#include "dom/keyboard/KeyScriptObject.h"
#include "script/dom/KeyStateClient.h"
#include "script/engine/BaseScriptObjectImpl.h"

class CKeyBoardScriptObject : public BaseScriptObjectImpl<CKeyBoardScriptObject>, public IKeyStateClient {
public:
    static constexpr const char* ClassName = "Key";
    static constexpr int32_t ClassId = 18;
    static constexpr bool Constructible = false;

    static void BuildProperties(CScriptPropertyBuilder<CKeyBoardScriptObject>&) {}
    static void BuildMethods(ScriptMethodList&) {}
    static CKeyBoardScriptObject* CreateInstance(int32_t mode, CScriptCallArgs* args);
    using CBaseScriptObject::CreateInstance;

    // The first call builds the keys; a later one hands the keys the new source.
    void SetKeyStateSource(IKeyStateSource* source) override;
    // The key of a name, in any case; null when there is none.
    CKeyScriptObject* FindKey(const CString& name) const;

    void GetPropertyById(int32_t id, CScriptValueRef value) override;
    void GetPropertyByName(const CString& name, CScriptValueRef value) override;
    void SetPropertyById(int32_t id, CScriptValueRef value) override;
    void SetPropertyByName(const CString& name, CScriptValueRef value) override;
    void Mark(CScriptTracer& tracer) override;

private:
    void BuildKeys();
    void Answer(const CString& name, CScriptValueRef value) const;

    IKeyStateSource* m_Source = nullptr;
    bool m_Built = false;
    // By lower-case name; the natives belong to their own engine objects.
    std::map<CString, CKeyScriptObject*> m_Keys;
};
