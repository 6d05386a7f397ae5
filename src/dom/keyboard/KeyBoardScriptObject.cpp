/*
 * Builds one key object per row of the key-name table and answers property reads from a map of
 * them. Nothing exists until SetKeyStateSource is first called, since that call runs BuildKeys.
 * Reads by name or by number both end in Answer, which uses FindKey, and writes by either route
 * throw.
 */
#include "dom/keyboard/KeyBoardScriptObject.h"

#include "dom/keyboard/KeyNameTable.h"
#include "foundation/errors/ZVException.h"
#include "script/engine/GlobalScriptObject.h"

namespace {

CString LowerCase(const CString& name)
{
    CString lower = name;
    lower.MakeLower();
    return lower;
}

}  // namespace

CKeyBoardScriptObject* CKeyBoardScriptObject::CreateInstance(int32_t /*mode*/, CScriptCallArgs* /*args*/)
{
    return new CKeyBoardScriptObject();
}

void CKeyBoardScriptObject::SetKeyStateSource(IKeyStateSource* source)
{
    m_Source = source;
    // m_Built, not the source pointer, decides whether this is the first call, so a null source
    // still builds the keys and a later call can supply the real one.
    if (m_Built) {
        for (auto& [name, key] : m_Keys)
            key->SetKeyStateSource(source);
        return;
    }
    m_Built = true;
    BuildKeys();
}

void CKeyBoardScriptObject::BuildKeys()
{
    CScriptContext* context = GetGlobalObject()->GetGlobalContext();
    for (const CKeyNameRow& row : GetKeyNameTable()) {
        const CString name = CString::FromAnsi(row.name);
        // Without the key class registered there is no key to make; the
        // other names are still defined.
        CKeyScriptObject* key = CKeyScriptObject::NewObject(context, this);
        if (!key)
            continue;
        key->SetKey(name, row.keyCode, m_Source);
        // The map and the property use the lower-case name, while the key keeps the table's
        // spelling: "numLock" is found as "numlock". FindKey lowers its argument in the same way,
        // and the two must stay in step.
        const CString lower = LowerCase(name);
        // Held by the map before anything else is allocated, so the
        // collector sees it through Mark from here on.
        m_Keys.emplace(lower, key);
        DefineDynamicProperty(lower, true);
    }
}

CKeyScriptObject* CKeyBoardScriptObject::FindKey(const CString& name) const
{
    auto found = m_Keys.find(LowerCase(name));
    return found == m_Keys.end() ? nullptr : found->second;
}

// For an unknown name, or a key without an engine object, the value is left exactly as the caller
// passed it.
void CKeyBoardScriptObject::Answer(const CString& name, CScriptValueRef value) const
{
    CKeyScriptObject* key = FindKey(name);
    if (key && key->HasScriptObject())
        key->GetScriptValue(value);
}

void CKeyBoardScriptObject::GetPropertyById(int32_t id, CScriptValueRef value)
{
    Answer(CString::Formatted(u"%ld", id), value);
}

void CKeyBoardScriptObject::GetPropertyByName(const CString& name, CScriptValueRef value)
{
    Answer(name, value);
}

void CKeyBoardScriptObject::SetPropertyById(int32_t /*id*/, CScriptValueRef /*value*/)
{
    ZV_THROW(kErrorScriptObject, "a key of the keyboard assigned to");
}

void CKeyBoardScriptObject::SetPropertyByName(const CString& /*name*/, CScriptValueRef /*value*/)
{
    ZV_THROW(kErrorScriptObject, "a key of the keyboard assigned to");
}

void CKeyBoardScriptObject::Mark(CScriptTracer& tracer)
{
    for (auto& [name, key] : m_Keys)
        tracer.Trace(key);
}
