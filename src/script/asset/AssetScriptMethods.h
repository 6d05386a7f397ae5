// The argument checks of the methods of component script objects, in the
// order every method takes them: the count, the kinds of the arguments,
// then the object the method was called on, which must be a component's (a
// method called on anything else does nothing). Failures are thrown as
// script errors, which become the script's exception.
#pragma once

#include "script/engine/BaseScriptObject.h"
#include "script/engine/ScriptErrors.h"

class CAssetScriptObject;

// The native as a component's script object, or null.
CAssetScriptObject* AssetObjectOf(CBaseScriptObject* native);

// No argument (else script error 1).
template <class Body>
bool ScriptInvokeNone(CScriptCallArgs& args, Body body)
{
    if (args.Count() != 0)
        throw CScriptErrorException(kScriptErrorArgumentCount);
    CAssetScriptObject* self = AssetObjectOf(CBaseScriptObject::FromScriptValue(args.This()));
    if (!self)
        return true;
    body(*self);
    return true;
}

// One object argument (else script error 1, or 2 for a value that is no
// object); null calls nothing; the body gets the argument's native (null
// for an object of no script class).
template <class Body>
bool ScriptInvokeObject(CScriptCallArgs& args, Body body)
{
    if (args.Count() != 1)
        throw CScriptErrorException(kScriptErrorArgumentCount);
    CScriptValueRef value = args.Arg(0);
    if (!value.IsNull() && !value.IsObject())
        throw CScriptErrorException(kScriptErrorTypeAssignment);
    CAssetScriptObject* self = AssetObjectOf(CBaseScriptObject::FromScriptValue(args.This()));
    if (!self || value.IsNull())
        return true;
    body(*self, CBaseScriptObject::FromScriptValue(value));
    return true;
}
