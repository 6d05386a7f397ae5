/*
 * Exposes a single key to scripts as a code, a pressed state and a toString method. SetKey
 * supplies the name, code and source after creation; until then the code is 0 and the key reads as
 * not pressed.
 */
#include "dom/keyboard/KeyScriptObject.h"

#include "dom/values/ScriptMethodArgs.h"
#include "playback/presentation/PlayerScriptInterfaces.h"

using namespace ScriptMethodArgs;

void CKeyScriptObject::BuildProperties(CScriptPropertyBuilder<CKeyScriptObject>& builder)
{
    builder.Add(1, CString(u"code"), &CKeyScriptObject::GetCode);
    builder.Add(2, CString(u"pressed"), &CKeyScriptObject::IsPressed);
}

void CKeyScriptObject::BuildMethods(ScriptMethodList& methods)
{
    AddMethod(methods, u"toString", &ToStringNative, 0);
}

CKeyScriptObject* CKeyScriptObject::CreateInstance(int32_t /*mode*/, CScriptCallArgs* /*args*/)
{
    return new CKeyScriptObject();
}

void CKeyScriptObject::SetKey(const CString& name, int32_t keyCode, IKeyStateSource* source)
{
    m_Name = name;
    m_Code = keyCode;
    m_Source = source;
}

int32_t CKeyScriptObject::GetCode(int32_t /*tinyId*/)
{
    return m_Code;
}

bool CKeyScriptObject::IsPressed(int32_t /*tinyId*/)
{
    return m_Source && m_Source->IsKeyDown(m_Code);
}

bool CKeyScriptObject::ToStringNative(CScriptCallArgs& args)
{
    CKeyScriptObject& self = Called<CKeyScriptObject>(args, 0);
    // Answers the table's spelling, so the key reached through the property "numlock" prints as
    // "numLock".
    CScriptTypeConverter::StringToJsval(self.m_Name, args.Result());
    return true;
}
