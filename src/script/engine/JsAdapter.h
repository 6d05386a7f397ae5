// The engine adapter's own header: SpiderMonkey's types meet ours here. Only
// the adapter's sources in this folder include it; every other header of the
// script library shows our own types.
#pragma once

#include <js/Array.h>
#include <js/CallAndConstruct.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/GlobalObject.h>
#include <js/Initialization.h>
#include <js/Interrupt.h>
#include <js/MemoryFunctions.h>
#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <js/SourceText.h>
#include <js/String.h>
#include <jsapi.h>
#include <jsfriendapi.h>

#include <string>

#include "foundation/text/CString.h"
#include "script/engine/ScriptErrors.h"
#include "script/engine/ScriptValue.h"

class CBaseScriptObject;
class CScriptContext;
struct CScriptClassRecord;

namespace ScriptAdapter {

// The rooted engine value behind one of our value references.
inline JS::MutableHandleValue ValueOf(CScriptValueRef ref)
{
    return JS::MutableHandleValue::fromMarkedLocation(static_cast<JS::Value*>(ref.GetSlot()));
}
inline CScriptValueRef RefOf(JS::MutableHandleValue value)
{
    return CScriptValueRef(value.address());
}
inline CScriptValueRef RefOf(JS::HandleValue value)
{
    return CScriptValueRef(const_cast<JS::Value*>(value.address()));
}

// The engine object of a native; null before it has one.
JSObject* ObjectOf(const CBaseScriptObject* native);
// The native held by an object of one of our classes; null for any other object.
CBaseScriptObject* NativeOf(JSObject* object);
// Binds a native and its engine object both ways.
void Bind(CBaseScriptObject* native, JSObject* object);

// Every class of ours shares these hooks: finalising deletes the native,
// moving keeps its pointer back current.
const JSClassOps& NativeClassOps();
const js::ClassExtension& NativeClassExtension();
// The slot of a new object holds its construct mode until its constructor
// stores the native: 0 when empty, -1 when it already holds a native.
int32_t GetConstructMode(JSObject* object);
void SetConstructMode(JSObject* object, int32_t mode);
void SetNative(JSObject* object, CBaseScriptObject* native);
// A new object of a registered class with the given prototype, constructed
// in the given mode; its native, or null.
CBaseScriptObject* ConstructNew(CScriptClassRecord& record, JSObject* prototype, CBaseScriptObject* parent,
                                int32_t mode);

// An engine function entering a native of ours (failures become script
// errors and the script goes on).
JSObject* NewNativeFunction(JSContext* cx, const CString& name, ScriptNative native, unsigned argCount);

// While one lives, properties that native code adds to its objects are not
// passed to the objects' add-property hook, which is for scripts' additions.
class CNativeDefinitionScope {
public:
    CNativeDefinitionScope();
    ~CNativeDefinitionScope();
    CNativeDefinitionScope(const CNativeDefinitionScope&) = delete;
    CNativeDefinitionScope& operator=(const CNativeDefinitionScope&) = delete;
    static bool IsActive();

private:
    bool m_Saved;
};

// A failure of a native, an accessor or a constructor: a catchable Error
// whose message is the code's text becomes pending, and false comes back.
// Uncaught, it reaches the error reporter once, with the script's place.
bool ThrowScriptError(int32_t code);
// The error number that marks those errors in their reports.
constexpr unsigned kNativeFailureErrorNumber = 0x10000;

// Runs the native work of a call from script (body answers the call's
// success). What it raises becomes the script's exception: a script error
// with its code, a refused conversion with the engine's own exception,
// anything else with code 0; a method called on an object of another class
// does nothing.
template <class Body>
bool RunGuarded(Body body)
{
    try {
        return body();
    } catch (const CForeignThisException&) {
        return true;
    } catch (const CScriptPendingException&) {
        return false;
    } catch (const CScriptErrorException& error) {
        return ThrowScriptError(error.GetCode());
    } catch (...) {
        return ThrowScriptError(kScriptErrorGeneral);
    }
}

// Engine strings to our text and back.
CString TextOf(JSContext* cx, JSString* string);
JSString* NewString(JSContext* cx, const CString& text);
CString TextFromUtf8(const char* text);

// The script position on top of the stack (file, line from 1, column from 1);
// false when no script runs.
bool CurrentScriptPosition(JSContext* cx, CString* file, int32_t* line, int32_t* column);

// Takes the pending exception (when there is one) into a report; false when
// nothing was pending. The exception is cleared.
bool TakePendingError(JSContext* cx, CScriptErrorRecord* report);

}  // namespace ScriptAdapter
