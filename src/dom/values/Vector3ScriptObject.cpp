/*
 * Backs two script vectors: a writable one that holds a shared handle and a read-only one that
 * refers to a vector which may go away. VectorFromArgument is the meeting point of the vector-like
 * classes, turning a Vector, ReadOnlyVector or Rotation argument into a plain CVector3 for
 * setVector here and for a rotation's lookAt. Copying a read-only vector leads from the second
 * class to the first, as the result is a writable Vector.
 */
#include "dom/values/RotationScriptObject.h"
#include "dom/values/VectorMethods.h"
#include "properties/attributes/Attribute.h"
#include "script/engine/ScriptContext.h"

using namespace ScriptMethodArgs;

void CVector3ScriptObject::BuildProperties(CScriptPropertyBuilder<CVector3ScriptObject>& builder)
{
    builder.Add(1, CString(u"x"), &CVector3ScriptObject::GetComponent, &CVector3ScriptObject::SetComponent);
    builder.Add(2, CString(u"y"), &CVector3ScriptObject::GetComponent, &CVector3ScriptObject::SetComponent);
    builder.Add(3, CString(u"z"), &CVector3ScriptObject::GetComponent, &CVector3ScriptObject::SetComponent);
}

void CVector3ScriptObject::BuildMethods(ScriptMethodList& methods)
{
    VectorMethods<CVector3ScriptObject>::AddShared(methods);
    AddMethod(methods, u"set", &Set, 4);
    AddMethod(methods, u"setVector", &SetVector, 1);
}

CVector3ScriptObject* CVector3ScriptObject::CreateInstance(int32_t /*mode*/, CScriptCallArgs* args)
{
    float components[3] = {0, 0, 0};
    // Missing arguments and objects leave 0 in their place: (1, null, 3) gives (1, 0, 3), and a
    // null args gives the zero vector.
    for (uint32_t i = 0; args && i < 3 && i < args->Count(); ++i)
        if (IsPlainValue(args->Arg(i)))
            CScriptTypeConverter::ToFloat(args->Arg(i), &components[i]);
    auto* object = new CVector3ScriptObject();
    object->m_Value->Set(components[0], components[1], components[2]);
    return object;
}

bool CVector3ScriptObject::SetValueFromAttribute(const CAttribute& attribute)
{
    SetValueRef(const_cast<CAttribute&>(attribute).RefSharedVector3());
    return true;
}

bool CVector3ScriptObject::GetValueAsAttribute(CAttribute* out) const
{
    // out is written only when there is a value, and is then given the handle itself rather than
    // the components.
    if (m_Value.IsEmpty())
        return false;
    out->SetSharedVector3(m_Value);
    return true;
}

CVector3& CVector3ScriptObject::Checked() const
{
    if (!GetValue())
        throw CScriptErrorException(kScriptErrorGeneral);
    return *GetValue();
}

// The pointer leads into the argument object, so a caller that changes its own vector while
// reading from it must copy first, as setVector does.
const CVector3* CVector3ScriptObject::VectorFromArgument(const CScriptCallArgs& args, uint32_t index)
{
    CBaseScriptObject* native = ObjectOrNull(args, index);
    if (!native)
        return nullptr;
    const CVector3* vector = nullptr;
    switch (native->GetClassId()) {
        case CVector3ScriptObject::ClassId:
            vector = static_cast<CVector3ScriptObject*>(native)->GetValue();
            break;
        case CReadOnlyVectorScriptObject::ClassId:
            vector = static_cast<CReadOnlyVectorScriptObject*>(native)->GetVector();
            break;
        case CRotationScriptObject::ClassId:
            // A rotation is read through its CVector3 base, so callers get radians: 180 degrees on
            // x arrives as about 3.14.
            vector = static_cast<CRotationScriptObject*>(native)->GetValue();
            break;
        default:
            break;
    }
    // Still null for any other script class, and also for an accepted class whose handle is empty
    // or whose vector is gone; both cases are refused alike.
    if (!vector)
        throw CScriptErrorException(kScriptErrorInvalidArgument);
    return vector;
}

// An empty handle reads 0 and ignores writes.
float CVector3ScriptObject::GetComponent(int32_t tinyId)
{
    const CVector3* value = GetValue();
    // Ids start at 1 and indexes at 0, so z with id 3 reads index 2.
    return value ? (*value)[tinyId - 1] : 0.0f;
}

void CVector3ScriptObject::SetComponent(float component, int32_t tinyId)
{
    CVector3* value = GetValue();
    if (!value)
        return;
    (tinyId == 1 ? value->x : tinyId == 2 ? value->y : value->z) = component;
}

bool CVector3ScriptObject::Set(CScriptCallArgs& args)
{
    CVector3& value = Called<CVector3ScriptObject>(args, 3).Checked();
    value.Set(Number(args, 0), Number(args, 1), Number(args, 2));
    return true;
}

bool CVector3ScriptObject::SetVector(CScriptCallArgs& args)
{
    CVector3& value = Called<CVector3ScriptObject>(args, 1, 0).Checked();
    // Copied first because a vector may be set from itself.
    if (const CVector3* other = VectorFromArgument(args, 0))
        value.SetFrom(CVector3(*other));
    return true;
}

// ---------------------------------------------------------------------------
// ReadOnlyVector

void CReadOnlyVectorScriptObject::BuildProperties(CScriptPropertyBuilder<CReadOnlyVectorScriptObject>& builder)
{
    // Registered without a setter, which is what keeps scripts from writing the components.
    builder.Add(1, CString(u"x"), &CReadOnlyVectorScriptObject::GetComponent);
    builder.Add(2, CString(u"y"), &CReadOnlyVectorScriptObject::GetComponent);
    builder.Add(3, CString(u"z"), &CReadOnlyVectorScriptObject::GetComponent);
}

void CReadOnlyVectorScriptObject::BuildMethods(ScriptMethodList& methods)
{
    AddMethod(methods, u"toString", &ToStringNative, 0);
    AddMethod(methods, u"copy", &Copy, 0);
}

CReadOnlyVectorScriptObject* CReadOnlyVectorScriptObject::CreateInstance(int32_t /*mode*/, CScriptCallArgs* /*args*/)
{
    return new CReadOnlyVectorScriptObject();
}

// Referring to nothing (or to a vector whose owner has gone) reads 0.
float CReadOnlyVectorScriptObject::GetComponent(int32_t tinyId)
{
    // Looked up on every read, since the owner may go away between two of them.
    const CVector3* vector = GetVector();
    return vector ? (*vector)[tinyId - 1] : 0.0f;
}

bool CReadOnlyVectorScriptObject::ToStringNative(CScriptCallArgs& args)
{
    const CVector3* vector = Called<CReadOnlyVectorScriptObject>(args, 0).GetVector();
    if (!vector)
        throw CScriptErrorException(kScriptErrorGeneral);
    // The qualified call selects CVector3's own text even if the vector referred to is of a
    // derived type such as CRotation.
    CScriptTypeConverter::StringToJsval(vector->CVector3::ToString(), args.Result());
    return true;
}

// A writable Vector of its own, bound to nothing.
bool CReadOnlyVectorScriptObject::Copy(CScriptCallArgs& args)
{
    const CVector3* vector = Self<CReadOnlyVectorScriptObject>(args).GetVector();
    if (!vector)
        throw CScriptErrorException(kScriptErrorGeneral);
    // This class's own CreateInstance yields another read-only vector, so the writable class is
    // asked for an object instead, in the current script context.
    CVector3ScriptObject* copy = CVector3ScriptObject::NewObject(CScriptContext::Current(), nullptr);
    if (!copy)
        throw CScriptErrorException(kScriptErrorGeneral);
    copy->CopyValueFrom(*vector);
    copy->GetScriptValue(args.Result());
    return true;
}
