/*
 * Gives scripts a rotation whose x, y and z read and write degrees, while the value itself sits
 * behind a handle that may be shared with an attribute. The object starts with a value of its own;
 * SetValueFromAttribute swaps the handle, and property writes then reach the value behind the new
 * one. With an empty handle the properties are inert, but lookAt fails through Checked.
 */
#include "dom/values/RotationScriptObject.h"

#include "dom/values/VectorMethods.h"
#include "properties/attributes/Attribute.h"

using namespace ScriptMethodArgs;

void CRotationScriptObject::BuildProperties(CScriptPropertyBuilder<CRotationScriptObject>& builder)
{
    builder.Add(1, CString(u"x"), &CRotationScriptObject::GetDegrees, &CRotationScriptObject::SetDegrees);
    builder.Add(2, CString(u"y"), &CRotationScriptObject::GetDegrees, &CRotationScriptObject::SetDegrees);
    builder.Add(3, CString(u"z"), &CRotationScriptObject::GetDegrees, &CRotationScriptObject::SetDegrees);
}

void CRotationScriptObject::BuildMethods(ScriptMethodList& methods)
{
    VectorMethods<CRotationScriptObject>::AddShared(methods);
    AddMethod(methods, u"lookAt", &LookAt, 1);
}

CRotationScriptObject* CRotationScriptObject::CreateInstance(int32_t /*mode*/, CScriptCallArgs* args)
{
    float degrees[3] = {0, 0, 0};
    // A missing argument, or one that is no text, number or boolean, leaves its angle at 0: (90,
    // null, 45) gives 90, 0 and 45 degrees.
    for (uint32_t i = 0; args && i < 3 && i < args->Count(); ++i)
        if (IsPlainValue(args->Arg(i)))
            CScriptTypeConverter::ToFloat(args->Arg(i), &degrees[i]);
    auto* object = new CRotationScriptObject();
    *object->m_Value = CRotation(degrees[0], degrees[1], degrees[2]);
    return object;
}

bool CRotationScriptObject::SetValueFromAttribute(const CAttribute& attribute)
{
    SetValueRef(const_cast<CAttribute&>(attribute).RefSharedRotation());
    return true;
}

bool CRotationScriptObject::GetValueAsAttribute(CAttribute* out) const
{
    // Without a value, out stays untouched and the caller sees false; otherwise out is given the
    // handle itself rather than the angles.
    if (m_Value.IsEmpty())
        return false;
    out->SetSharedRotation(m_Value);
    return true;
}

CRotation& CRotationScriptObject::Checked() const
{
    if (!GetValue())
        throw CScriptErrorException(kScriptErrorGeneral);
    return *GetValue();
}

// An empty handle reads 0 and ignores writes.
float CRotationScriptObject::GetDegrees(int32_t tinyId)
{
    const CRotation* value = GetValue();
    if (!value)
        return 0;
    // The ids are those given in BuildProperties; anything but 1 or 2 means z.
    return tinyId == 1 ? value->GetXDegrees() : tinyId == 2 ? value->GetYDegrees() : value->GetZDegrees();
}

void CRotationScriptObject::SetDegrees(float degrees, int32_t tinyId)
{
    CRotation* value = GetValue();
    if (!value)
        return;
    if (tinyId == 1)
        value->SetXDegrees(degrees);
    else if (tinyId == 2)
        value->SetYDegrees(degrees);
    else
        value->SetZDegrees(degrees);
}

bool CRotationScriptObject::LookAt(CScriptCallArgs& args)
{
    CRotation& value = Called<CRotationScriptObject>(args, 1, 0).Checked();
    // The argument may be this same rotation, so its components are copied before SetFromDirection
    // overwrites them. Null leaves the rotation unchanged.
    if (const CVector3* direction = CVector3ScriptObject::VectorFromArgument(args, 0))
        value.SetFromDirection(CVector3(*direction));
    return true;
}
