// Natives that do not report their failures as script errors: any exception
// leaving the body ends the call through the script function "throw" of the
// object the native was called on, whose outcome becomes the native's. With
// no such function the engine's own error for the call stops the script.
#pragma once

#include "foundation/text/CString.h"
#include "script/engine/BaseScriptObject.h"
#include "script/engine/ScriptValue.h"

template <class Body>
bool CallOrThrow(CScriptCallArgs& args, Body body)
{
    try {
        body();
        return true;
    } catch (...) {
        CBaseScriptObject* self = CBaseScriptObject::FromScriptValue(args.This());
        return self && self->CallOwnFunction(CString(u"throw"));
    }
}
