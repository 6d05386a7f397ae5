// The declaration rules every script class's methods follow: a method is
// listed with the argument count the engine reports, and its native checks
// the exact count it needs, converts numbers and texts, and resolves object
// arguments. Failures are script errors the trampoline reports.
#pragma once

#include <cstdint>

#include "script/engine/BaseScriptObject.h"
#include "script/engine/ScriptClass.h"
#include "script/engine/ScriptErrors.h"
#include "script/engine/ScriptTypeConverter.h"

namespace ScriptMethodArgs {

using ::AddMethod;

// Wrong counts are script error 1.
inline void RequireCount(const CScriptCallArgs& args, uint32_t required)
{
    if (args.Count() != required)
        throw CScriptErrorException(kScriptErrorArgumentCount);
}

// A value that does not convert gives 0 (a non-numeric text gives NaN).
inline float Number(const CScriptCallArgs& args, uint32_t index)
{
    float value = 0;
    CScriptTypeConverter::ToFloat(args.Arg(index), &value);
    return value;
}

inline CString Text(const CScriptCallArgs& args, uint32_t index)
{
    CString text;
    CScriptTypeConverter::AssignCString(args.Arg(index), &text);
    return text;
}

// An object argument: null passes (the method then does nothing: answers
// null), a value that is no object is script error 2, an object of no
// script class is script error 3.
inline CBaseScriptObject* ObjectOrNull(const CScriptCallArgs& args, uint32_t index)
{
    CScriptValueRef value = args.Arg(index);
    if (value.IsNull())
        return nullptr;
    if (!value.IsObject())
        throw CScriptErrorException(kScriptErrorTypeAssignment);
    CBaseScriptObject* native = CBaseScriptObject::FromScriptValue(value);
    if (!native)
        throw CScriptErrorException(kScriptErrorInvalidArgument);
    return native;
}

// The native a method was called on, of exactly class T. Called on any
// other object the method does nothing and reports nothing.
template <class T>
T& Self(const CScriptCallArgs& args)
{
    auto* self = static_cast<T*>(CBaseScriptObject::FromScriptValueOfType(args.This(), T::ClassId));
    if (!self)
        throw CForeignThisException();
    return *self;
}

// An object argument's kind: an object or null, else script error 2.
inline void RequireObjectOrNull(const CScriptCallArgs& args, uint32_t index)
{
    CScriptValueRef value = args.Arg(index);
    if (!value.IsNull() && !value.IsObject())
        throw CScriptErrorException(kScriptErrorTypeAssignment);
}

// Every method checks in this order: the argument count, the kind of its
// object argument (when it takes one, at objectIndex), then the object it
// was called on; what the object argument is comes after.
template <class T>
T& Called(const CScriptCallArgs& args, uint32_t required, int32_t objectIndex = -1)
{
    RequireCount(args, required);
    if (objectIndex >= 0)
        RequireObjectOrNull(args, static_cast<uint32_t>(objectIndex));
    return Self<T>(args);
}

// The argument as an object of exactly class T, or null for a null argument.
template <class T>
T* ObjectOfClassOrNull(const CScriptCallArgs& args, uint32_t index)
{
    CBaseScriptObject* native = ObjectOrNull(args, index);
    if (native && native->GetClassId() != T::ClassId)
        throw CScriptErrorException(kScriptErrorInvalidArgument);
    return static_cast<T*>(native);
}

// Constructor arguments: only texts, numbers and booleans replace a default.
inline bool IsPlainValue(CScriptValueRef value)
{
    return value.IsString() || value.IsNumber() || value.IsBoolean();
}

}  // namespace ScriptMethodArgs
