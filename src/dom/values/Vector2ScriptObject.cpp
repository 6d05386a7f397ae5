/*
 * Gives scripts a two-component vector that they can change in place, sharing its value with an
 * attribute when bound to one. Apart from Copy, a native goes through Value, which checks the
 * argument count, the argument's kind and the called object, and then, if it takes another vector,
 * through VectorFromArgument. Null as the other vector is accepted and changes nothing, while an
 * empty handle is an error on either side.
 */
#include <cmath>

#include "dom/values/ScriptMethodArgs.h"
#include "dom/values/VectorScriptObjects.h"
#include "properties/attributes/Attribute.h"

using namespace ScriptMethodArgs;
using namespace CScriptTypeConverter;

namespace {

// objectIndex: the argument that must be an object or null, if any.
CVector2& Value(CScriptCallArgs& args, uint32_t required, int32_t objectIndex = -1)
{
    return Called<CVector2ScriptObject>(args, required, objectIndex).Checked();
}

}  // namespace

void CVector2ScriptObject::BuildProperties(CScriptPropertyBuilder<CVector2ScriptObject>& builder)
{
    builder.Add(1, CString(u"x"), &CVector2ScriptObject::GetComponent, &CVector2ScriptObject::SetComponent);
    builder.Add(2, CString(u"y"), &CVector2ScriptObject::GetComponent, &CVector2ScriptObject::SetComponent);
}

void CVector2ScriptObject::BuildMethods(ScriptMethodList& methods)
{
    AddMethod(methods, u"toString", &ToStringNative, 0);
    AddMethod(methods, u"fromString", &FromStringNative, 1);
    AddMethod(methods, u"length", &Length, 0);
    AddMethod(methods, u"lengthSquared", &LengthSquared, 0);
    AddMethod(methods, u"normalize", &Normalize, 0);
    AddMethod(methods, u"scale", &Scale, 1);
    AddMethod(methods, u"add", &Add, 1);
    AddMethod(methods, u"subtract", &Subtract, 1);
    AddMethod(methods, u"dot", &Dot, 1);
    AddMethod(methods, u"maxVector", &MaxVector, 1);
    AddMethod(methods, u"minVector", &MinVector, 1);
    AddMethod(methods, u"copy", &Copy, 0);
    AddMethod(methods, u"equals", &Equals, 1);
    AddMethod(methods, u"set", &Set, 3);
    AddMethod(methods, u"setVector", &SetVector, 1);
}

CVector2ScriptObject* CVector2ScriptObject::CreateInstance(int32_t /*mode*/, CScriptCallArgs* args)
{
    float components[2] = {0, 0};
    // args may be null, and just the first two arguments count: (3, null) and (3) both give x = 3,
    // y = 0.
    for (uint32_t i = 0; args && i < 2 && i < args->Count(); ++i)
        if (IsPlainValue(args->Arg(i)))
            ToFloat(args->Arg(i), &components[i]);
    auto* object = new CVector2ScriptObject();
    *object->m_Value = CVector2(components[0], components[1]);
    return object;
}

bool CVector2ScriptObject::SetValueFromAttribute(const CAttribute& attribute)
{
    // After this the object no longer uses the value it was made with; component writes go to the
    // value behind the attribute's handle.
    SetValueRef(const_cast<CAttribute&>(attribute).RefSharedVector2());
    return true;
}

// Methods use this so that an empty handle raises a script error, where the x and y properties
// stay silent.
CVector2& CVector2ScriptObject::Checked() const
{
    if (!GetValue())
        throw CScriptErrorException(kScriptErrorGeneral);
    return *GetValue();
}

// Null comes back only when the script passed null; a Vector2 with an empty handle is refused, so
// callers need a single test. The pointer leads to the other object's live value, which may be
// that of the called vector.
const CVector2* CVector2ScriptObject::VectorFromArgument(const CScriptCallArgs& args, uint32_t index)
{
    CVector2ScriptObject* other = ObjectOfClassOrNull<CVector2ScriptObject>(args, index);
    if (other && !other->GetValue())
        throw CScriptErrorException(kScriptErrorInvalidArgument);
    return other ? other->GetValue() : nullptr;
}

// An empty handle reads 0 and ignores writes.
float CVector2ScriptObject::GetComponent(int32_t tinyId)
{
    const CVector2* value = GetValue();
    return value ? (tinyId == 1 ? value->x : value->y) : 0.0f;
}

void CVector2ScriptObject::SetComponent(float component, int32_t tinyId)
{
    if (CVector2* value = GetValue())
        (tinyId == 1 ? value->x : value->y) = component;
}

bool CVector2ScriptObject::ToStringNative(CScriptCallArgs& args)
{
    StringToJsval(Value(args, 0).ToString(), args.Result());
    return true;
}

bool CVector2ScriptObject::FromStringNative(CScriptCallArgs& args)
{
    Value(args, 1).FromString(Text(args, 0));
    return true;
}

bool CVector2ScriptObject::Length(CScriptCallArgs& args)
{
    const CVector2& v = Value(args, 0);
    NumberToJsval(std::sqrt(v.x * v.x + v.y * v.y), args.Result());
    return true;
}

bool CVector2ScriptObject::LengthSquared(CScriptCallArgs& args)
{
    const CVector2& v = Value(args, 0);
    NumberToJsval(v.x * v.x + v.y * v.y, args.Result());
    return true;
}

bool CVector2ScriptObject::Normalize(CScriptCallArgs& args)
{
    CVector2& v = Value(args, 0);
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // A vector no longer than 1e-6, or one whose length is NaN, stays as it is, which avoids
    // dividing by zero. (3, 4) has length 5 and becomes (0.6, 0.8).
    if (length > 1e-6f)
        v *= 1.0f / length;
    return true;
}

bool CVector2ScriptObject::Scale(CScriptCallArgs& args)
{
    Value(args, 1) *= Number(args, 0);
    return true;
}

bool CVector2ScriptObject::Add(CScriptCallArgs& args)
{
    CVector2& v = Value(args, 1, 0);
    if (const CVector2* other = VectorFromArgument(args, 0))
        v += *other;
    return true;
}

bool CVector2ScriptObject::Subtract(CScriptCallArgs& args)
{
    CVector2& v = Value(args, 1, 0);
    if (const CVector2* other = VectorFromArgument(args, 0))
        v -= *other;
    return true;
}

bool CVector2ScriptObject::Dot(CScriptCallArgs& args)
{
    CVector2& v = Value(args, 1, 0);
    // With a null argument no result is written, so the script is not told 0.
    if (const CVector2* other = VectorFromArgument(args, 0))
        NumberToJsval(v.x * other->x + v.y * other->y, args.Result());
    return true;
}

bool CVector2ScriptObject::MaxVector(CScriptCallArgs& args)
{
    CVector2& v = Value(args, 1, 0);
    if (const CVector2* other = VectorFromArgument(args, 0)) {
        // Works per component, so the result may equal neither input: (1, 5) with (3, 2) gives (3,
        // 5). A NaN on either side fails the comparison and keeps the called vector's component.
        v.x = other->x > v.x ? other->x : v.x;
        v.y = other->y > v.y ? other->y : v.y;
    }
    return true;
}

bool CVector2ScriptObject::MinVector(CScriptCallArgs& args)
{
    CVector2& v = Value(args, 1, 0);
    if (const CVector2* other = VectorFromArgument(args, 0)) {
        // The same pair, (1, 5) with (3, 2), gives (1, 2) here.
        v.x = other->x < v.x ? other->x : v.x;
        v.y = other->y < v.y ? other->y : v.y;
    }
    return true;
}

bool CVector2ScriptObject::Copy(CScriptCallArgs& args)
{
    CVector2ScriptObject& self = Self<CVector2ScriptObject>(args);
    // Taken by value, so the new object shares nothing with this one's handle, even when that came
    // from an attribute.
    const CVector2 source = self.Checked();
    auto* copy = static_cast<CVector2ScriptObject*>(self.CreateInstance(nullptr, kConstructByNative));
    if (!copy)
        throw CScriptErrorException(kScriptErrorGeneral);
    *copy->m_Value = source;
    copy->GetScriptValue(args.Result());
    return true;
}

bool CVector2ScriptObject::Equals(CScriptCallArgs& args)
{
    CVector2& v = Value(args, 1, 0);
    // Null writes no result, which is not the same as answering false.
    if (const CVector2* other = VectorFromArgument(args, 0))
        BoolToJsval(v == *other, args.Result());
    return true;
}

bool CVector2ScriptObject::Set(CScriptCallArgs& args)
{
    // Fetched first so that the count is checked before arguments 0 and 1 are read.
    CVector2& v = Value(args, 2);
    v = CVector2(Number(args, 0), Number(args, 1));
    return true;
}

bool CVector2ScriptObject::SetVector(CScriptCallArgs& args)
{
    CVector2& v = Value(args, 1, 0);
    if (const CVector2* other = VectorFromArgument(args, 0))
        v = *other;
    return true;
}
