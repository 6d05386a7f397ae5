/*
 * Builds script classes inside an engine realm and answers the calls that scripts make on them.
 * Register makes a prototype with its native, binds the class name on the global object and
 * defines accessors and methods; NewObject and DefineInstance later make objects over that
 * prototype. The accessors share one getter and one setter, told apart by a tiny id kept in the
 * function object, which pass each access to the native's typed property methods. An object made
 * from native code gets its construct mode first, then the factory runs, and only then is the
 * native stored.
 */
#include "script/engine/ScriptClass.h"

#include "foundation/errors/ZVException.h"
#include "script/engine/BaseScriptObject.h"
#include "script/engine/GlobalScriptObject.h"
#include "script/engine/JsAdapter.h"
#include "script/engine/ScriptContext.h"
#include "script/engine/ScriptRuntime.h"
#include "script/engine/ScriptTypeConverter.h"

namespace {

constexpr size_t kFunctionSlot = 0;  // an accessor's tiny id, a constructor's class record
// Guards the engineClass pointers. The record's own mutex is not touched here, so a caller may
// already hold it.
std::mutex g_EngineClassesMutex;

// Records are shared by the process while engines belong to threads, so without the lock two
// threads could each make a JSClass for one record. The single reserved slot holds the construct
// mode or the native. Foreground finalising matters because the finaliser deletes the native,
// which must happen on the engine's thread and not on a helper thread.
const JSClass* EngineClassOf(CScriptClassRecord& record)
{
    std::lock_guard<std::mutex> lock(g_EngineClassesMutex);
    if (!record.engineClass) {
        // Made once and kept for the process: the engine refers to it from
        // every object of the class.
        record.engineClass = new JSClass{record.name,
                                         JSCLASS_HAS_RESERVED_SLOTS(1) | JSCLASS_FOREGROUND_FINALIZE,
                                         &ScriptAdapter::NativeClassOps(),
                                         nullptr,
                                         &ScriptAdapter::NativeClassExtension(),
                                         nullptr};
    }
    return static_cast<const JSClass*>(record.engineClass);
}

// Null covers a primitive this, an object that is not of our classes and one of ours that holds no
// native; the accessors then do nothing.
CBaseScriptObject* NativeOfThis(const JS::CallArgs& args)
{
    return args.thisv().isObject() ? ScriptAdapter::NativeOf(&args.thisv().toObject()) : nullptr;
}

// Reads the id from the callee, so it must run before the call's result is set: both share one
// slot.
int32_t TinyIdOf(const JS::CallArgs& args)
{
    return js::GetFunctionNativeReserved(&args.callee(), kFunctionSlot).toInt32();
}

// Serves every readable property of every class. The result starts as null and is replaced only
// when the native supplies a value, so a refused read or an unlisted type gives null, not
// undefined or an exception.
bool PropertyGetter(JSContext* /*cx*/, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const int32_t tinyId = TinyIdOf(args);
    args.rval().setNull();  // what a getter without a value gives
    CBaseScriptObject* native = NativeOfThis(args);
    if (!native)
        return true;  // not yet constructed, or finalised
    return ScriptAdapter::RunGuarded([&] {
        CScriptValueRef result = ScriptAdapter::RefOf(args.rval());
        const int32_t type = native->GetPropertyType(tinyId);
        switch (type) {
            case kScriptPropertyString:
            case kScriptPropertyNumber:
                // The native writes the result itself; string and number share this path and are
                // told apart by the type passed along.
                native->GetCachedProperty(tinyId, type, result);
                break;
            case kScriptPropertyLong: {
                int32_t number = 0;
                if (native->GetLongProperty(tinyId, &number))
                    CScriptTypeConverter::IntToJsval(number, result);
                break;
            }
            case kScriptPropertyBool: {
                bool flag = false;
                if (native->GetBoolProperty(tinyId, &flag))
                    CScriptTypeConverter::BoolToJsval(flag, result);
                break;
            }
            case kScriptPropertyObject: {
                CBaseScriptObject* object = nullptr;
                // A native may answer with a plain engine value. Only when it declines is it asked
                // for another native, whose script object then becomes the result.
                if (native->GetValueProperty(tinyId, result))
                    break;
                if (native->GetObjectProperty(tinyId, &object) && object)
                    object->GetScriptValue(result);
                break;
            }
            default:
                break;
        }
        return true;
    });
}

bool PropertySetter(JSContext* /*cx*/, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // Taken before the result is set below, which overwrites the callee that carries the id.
    const int32_t tinyId = TinyIdOf(args);
    args.rval().setUndefined();
    CBaseScriptObject* native = NativeOfThis(args);
    if (!native)
        return true;
    return ScriptAdapter::RunGuarded([&] {
        CScriptValueRef value = ScriptAdapter::RefOf(args.get(0));
        const int32_t type = native->GetPropertyType(tinyId);
        switch (type) {
            case kScriptPropertyString:
            case kScriptPropertyNumber:
                native->SetCachedProperty(tinyId, type, value);
                break;
            case kScriptPropertyLong:
                // The value is converted before the native is called, so a conversion that throws
                // leaves the property unset and RunGuarded turns the throw into the script's
                // outcome.
                native->SetLongProperty(tinyId, CScriptTypeConverter::ToInt32(value));
                break;
            case kScriptPropertyBool:
                native->SetBoolProperty(tinyId, CScriptTypeConverter::ToBool(value));
                break;
            case kScriptPropertyObject:
                // An object is first offered as a raw value; if the native declines, the native
                // behind that object is tried instead.
                if (value.IsObject() && native->SetValueProperty(tinyId, value))
                    break;
                // Null, undefined and objects without a native leave the property as it is.
                if (CBaseScriptObject* object = CBaseScriptObject::FromScriptValue(value)) {
                    // Now held by a native edge: an incremental collection must see it.
                    JS::ExposeObjectToActiveJS(&args.get(0).toObject());
                    native->SetObjectProperty(tinyId, object);
                }
                break;
            default:
                break;
        }
        return true;
    });
}

// The engine constructor of a class that scripts may create with new.
bool ClassConstructor(JSContext* cx, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // The record sits in the constructor function itself, which lets one engine function serve
    // every constructible class. Like the tiny id, it is read before the result replaces the
    // callee.
    auto* record =
        static_cast<CScriptClassRecord*>(js::GetFunctionNativeReserved(&args.callee(), kFunctionSlot).toPrivate());
    if (!args.isConstructing()) {
        JS_ReportErrorUTF8(cx, "%s is a constructor: call it with new", record->name);
        return false;
    }
    // Takes the prototype from the function that new was applied to, so a script class extending
    // this one gets its own prototype. The object is rooted because the factory may allocate and
    // start a collection.
    JS::RootedObject object(cx, JS_NewObjectForConstructor(cx, EngineClassOf(*record), args));
    if (!object)
        return false;
    return ScriptAdapter::RunGuarded([&] {
        CScriptCallArgs scriptArgs(&args);
        CBaseScriptObject* native = record->createInstance(kConstructByScript, &scriptArgs);
        if (!native)
            throw CScriptErrorException(kScriptErrorInitialization);
        // A native that already has its engine object (a component's own
        // script object) is the value of new; the object made here stays empty.
        if (native->HasScriptObject()) {
            native->GetScriptValue(ScriptAdapter::RefOf(args.rval()));
            return true;
        }
        // From here the engine object owns the native and its finaliser deletes it, also when
        // OnScriptConstructed throws and the script never receives the object.
        ScriptAdapter::SetNative(object, native);
        native->AddOwnNativeBytes(record->nativeBytes);
        // Runs after the binding, so the native can already reach its own script object here.
        native->OnScriptConstructed(scriptArgs);
        args.rval().setObject(*object);
        return true;
    });
}

// Null, with the engine's exception left pending, when the function cannot be made; Register
// clears it.
JSObject* NewAccessorFunction(JSContext* cx, JSNative native, unsigned argCount, int32_t tinyId, const char* name)
{
    JSFunction* function = js::NewFunctionWithReserved(cx, native, argCount, 0, name);
    if (!function)
        return nullptr;
    JSObject* object = JS_GetFunctionObject(function);
    js::SetFunctionNativeReserved(object, kFunctionSlot, JS::Int32Value(tinyId));
    return object;
}

}  // namespace

namespace {

// Every failure of ours has the one format: its text as it stands.
const JSErrorFormatString kNativeFailureFormat = {"ZVNativeFailure", "{0}", 1, JSEXN_ERR};

// One format serves any error number. The text travels as the argument of {0} and not as the
// format, so braces within it are left alone.
const JSErrorFormatString* NativeFailureFormat(void* /*userRef*/, const unsigned /*errorNumber*/)
{
    return &kNativeFailureFormat;
}

// Prefers the table of the presentation whose script is running; outside script there is no
// current global and the built-in table answers.
CString ScriptErrorText(int32_t code)
{
    if (const CGlobalScriptObject* global = CGlobalScriptObject::Current())
        return global->GetErrorText(code);
    // The cast lets one test reject both ends: code -1 becomes 4294967295 and falls through to the
    // unknown text.
    if (static_cast<uint32_t>(code) < kScriptErrorTextCount)
        return CString(kScriptErrorTexts[code]);
    return CString(kUnknownScriptErrorText);
}

}  // namespace

// The script decides what becomes of the failure (try and catch); no script
// function is asked whether it counts.
bool ScriptAdapter::ThrowScriptError(int32_t code)
{
    JSContext* cx = CScriptRuntime::ForThisThread().GetJSContext();
    const std::string text = ScriptErrorText(code).ToUtf8();
    // The exception has to be pending before false goes back to the engine: false with nothing
    // pending ends the script without its catch blocks running.
    JS_ReportErrorNumberUTF8(cx, &NativeFailureFormat, nullptr, kNativeFailureErrorNumber, text.c_str());
    return false;
}

// The caller must already be in the realm the object belongs to, as NewObject is. Null means
// either that the engine refused the object or that the factory made no native; in the second case
// the object is simply dropped for the collector.
CBaseScriptObject* ScriptAdapter::ConstructNew(CScriptClassRecord& record, JSObject* prototype,
                                               CBaseScriptObject* /*parent*/, int32_t mode)
{
    JSContext* cx = CScriptRuntime::ForThisThread().GetJSContext();
    JS::RootedObject proto(cx, prototype);
    JS::RootedObject object(cx, JS_NewObjectWithGivenProto(cx, EngineClassOf(record), proto));
    if (!object) {
        // Native callers learn of the refusal by the null, so the engine's exception must not
        // linger and surface in some later, unrelated call.
        JS_ClearPendingException(cx);
        return nullptr;
    }
    // The object stays rooted here while its native is made.
    SetConstructMode(object, mode);
    CBaseScriptObject* native = record.createInstance(mode, nullptr);
    if (native) {
        SetNative(object, native);
        // Counted once the object owns its native. Prototypes and named instances take other paths
        // and are not counted.
        native->AddOwnNativeBytes(record.nativeBytes);
    }
    return native;
}

// The steps depend on each other: enter the realm, make the prototype, give it its native, bind
// the class name, define the members, then record the prototype. The global passed in must be the
// context's own, since the class is built in the realm of the one and recorded in the other.
CBaseScriptObject* ScriptClassRegistry::Register(CScriptClassRecord& record, CScriptContext* context,
                                                 CGlobalScriptObject* global, CBaseScriptObject* parentPrototype,
                                                 const ScriptPropertyMap& names, const ScriptMethodList& methods)
{
    ZV_CHECK(context != nullptr, kErrorScriptObject, "a class registered without a script context");
    CScriptRuntime& runtime = CScriptRuntime::ForThisThread();
    runtime.CheckThread();
    JSContext* cx = runtime.GetJSContext();
    JS::RootedObject globalObject(cx, ScriptAdapter::ObjectOf(global));
    ZV_CHECK(globalObject != nullptr, kErrorScriptEngine, "a class registered without a global object");
    JSAutoRealm realm(cx, globalObject);
    // Without this the definitions below would count as additions by scripts and reach the
    // add-property hook.
    ScriptAdapter::CNativeDefinitionScope nativeDefinition;
    const JSClass* clasp = EngineClassOf(record);

    // A class without a parent prototype inherits from the realm's Object.prototype, so its
    // objects keep the standard object methods.
    JS::RootedObject protoProto(
        cx, parentPrototype ? ScriptAdapter::ObjectOf(parentPrototype) : JS::GetRealmObjectPrototype(cx));
    JS::RootedObject proto(cx, protoProto ? JS_NewObjectWithGivenProto(cx, clasp, protoProto) : nullptr);
    if (!proto) {
        JS_ClearPendingException(cx);
        return nullptr;  // the engine refused the class
    }
    // Stored before the factory runs, so the new object already tells that it is a prototype while
    // its native is being made.
    ScriptAdapter::SetConstructMode(proto, kConstructPrototype);
    CBaseScriptObject* prototypeNative = record.createInstance(kConstructPrototype, nullptr);
    ZV_CHECK(prototypeNative != nullptr, kErrorScriptObject, "no prototype native");
    ScriptAdapter::SetNative(proto, prototypeNative);

    // The class name: a constructor for classes that scripts may create,
    // else the prototype itself.
    JS::RootedObject boundToName(cx, proto);
    if (record.constructible) {
        JSFunction* constructor = js::NewFunctionWithReserved(cx, &ClassConstructor, 0, JSFUN_CONSTRUCTOR, record.name);
        ZV_CHECK(constructor != nullptr, kErrorScriptObject, "no class constructor");
        boundToName = JS_GetFunctionObject(constructor);
        // The function keeps a bare pointer to the record, so the record must outlive every realm
        // the class is registered in.
        js::SetFunctionNativeReserved(boundToName, kFunctionSlot, JS::PrivateValue(&record));
        // Sets prototype on the constructor and constructor on the prototype, which new and
        // instanceof rely on.
        ZV_CHECK(JS_LinkConstructorAndPrototype(cx, boundToName, proto), kErrorScriptObject,
                 "the class constructor could not be linked");
    }
    // Attributes 0 leave the name out of enumeration of the global object, and scripts may
    // overwrite or delete it.
    ZV_CHECK(JS_DefineProperty(cx, globalObject, record.name, boundToName, 0), kErrorScriptObject,
             "the class name could not be defined");

    // Rooted outside the loop because making the setter or defining the property can collect, and
    // the getter just made is not yet reachable from anything else.
    JS::RootedObject getter(cx);
    JS::RootedObject setter(cx);
    // Keys are signed 8-bit: a property added with id 200 comes here as -56, ahead of id 5, and
    // its native is asked for -56.
    for (const auto& [tinyId, descriptor] : names) {
        const CString& name = descriptor->m_Name;
        std::string utf8 = name.ToUtf8();
        getter = NewAccessorFunction(cx, &PropertyGetter, 0, tinyId, utf8.c_str());
        // A read-only property gets no setter, so a script's assignment is ignored in sloppy code
        // and throws a TypeError in strict code.
        setter = descriptor->m_Flags == kScriptPropertyReadOnly
                     ? nullptr
                     : NewAccessorFunction(cx, &PropertySetter, 1, tinyId, utf8.c_str());
        // Permanent keeps scripts from deleting an accessor or redefining it on the prototype.
        const unsigned attributes = JSPROP_ENUMERATE | JSPROP_PERMANENT;
        if (!getter || !JS_DefineUCProperty(cx, proto, name.GetText(), static_cast<size_t>(name.GetLength()), getter,
                                            setter, attributes)) {
            JS_ClearPendingException(cx);
            ZV_THROW(kErrorScriptObject, "the engine refused a property");
        }
    }
    JS::RootedObject method(cx);
    for (const auto& spec : methods) {
        method =
            ScriptAdapter::NewNativeFunction(cx, spec->m_Name, spec->m_Native, static_cast<unsigned>(spec->m_ArgCount));
        // Attributes 0, unlike the accessors: methods stay out of enumeration, and scripts may
        // replace them.
        if (!method || !JS_DefineUCProperty(cx, proto, spec->m_Name.GetText(),
                                            static_cast<size_t>(spec->m_Name.GetLength()), method, 0)) {
            JS_ClearPendingException(cx);
            ZV_THROW(kErrorScriptObject, "the engine refused a method");
        }
    }
    // Done last, so NewObject does not find a class whose set-up threw half way. When the id was
    // registered before, the earlier prototype stays the one looked up, although the new one is
    // returned.
    context->GetGlobalNative()->RegisterPrototype(record.classId, prototypeNative);
    return prototypeNative;
}

CBaseScriptObject* ScriptClassRegistry::NewObject(CScriptClassRecord& record, CScriptContext* context,
                                                  CBaseScriptObject* parent)
{
    ZV_CHECK(context != nullptr, kErrorScriptObject, "an object made without a script context");
    CGlobalScriptObject* global = context->GetGlobalNative();
    CBaseScriptObject* prototype = nullptr;
    // An unregistered class is an ordinary null here, while a missing context is an error and
    // throws.
    if (!global->LookupPrototype(record.classId, &prototype) || !prototype)
        return nullptr;
    JSContext* cx = CScriptRuntime::ForThisThread().GetJSContext();
    // Objects belong to the realm current at their making, and callers may come from outside any
    // realm, so the global's is entered first.
    JSAutoRealm realm(cx, ScriptAdapter::ObjectOf(global));
    return ScriptAdapter::ConstructNew(record, ScriptAdapter::ObjectOf(prototype), parent, kConstructByNative);
}

CBaseScriptObject* ScriptClassRegistry::DefineInstance(CScriptClassRecord& record, CScriptContext* context,
                                                       CBaseScriptObject* parent, const char16_t* name,
                                                       CBaseScriptObject* prototype)
{
    try {
        ZV_CHECK(context != nullptr && parent != nullptr, kErrorScriptObject, "a named instance without its parent");
        // A failed lookup leaves the prototype null. The object is then made with no prototype at
        // all, hence without the class's accessors and methods.
        if (!prototype)
            context->GetGlobalNative()->LookupPrototype(record.classId, &prototype);
        JSContext* cx = CScriptRuntime::ForThisThread().GetJSContext();
        JS::RootedObject parentObject(cx, ScriptAdapter::ObjectOf(parent));
        ZV_CHECK(parentObject != nullptr, kErrorScriptObject, "a named instance on a parent without its object");
        // The realm is that of the parent, so the instance and the object that holds it live in
        // the same one.
        JSAutoRealm realm(cx, parentObject);
        ScriptAdapter::CNativeDefinitionScope nativeDefinition;
        JS::RootedObject proto(cx, prototype ? ScriptAdapter::ObjectOf(prototype) : nullptr);
        JS::RootedObject object(cx, JS_NewObjectWithGivenProto(cx, EngineClassOf(record), proto));
        if (!object) {
            JS_ClearPendingException(cx);
            return nullptr;
        }
        const CString shownName = name ? CString(name) : CString(record.name);
        ScriptAdapter::SetConstructMode(object, kConstructGlobalInstance);
        CBaseScriptObject* native = record.createInstance(kConstructGlobalInstance, nullptr);
        ZV_CHECK(native != nullptr, kErrorScriptObject, "no native for a named instance");
        // Bound before the property is defined: once the name is on the parent, scripts can reach
        // the object. If the definition fails, the object already owns the native and takes it
        // along when collected.
        ScriptAdapter::SetNative(object, native);
        if (!JS_DefineUCProperty(cx, parentObject, shownName.GetText(), static_cast<size_t>(shownName.GetLength()),
                                 object, JSPROP_ENUMERATE | JSPROP_PERMANENT)) {
            // The failure goes out through RaiseScriptError below, so the engine's own exception
            // is dropped first.
            JS_ClearPendingException(cx);
            ZV_THROW(kErrorScriptObject, "the named instance could not be defined");
        }
        return native;
    } catch (const CScriptErrorException& error) {
        // A script error keeps its own code, and whatever else was thrown is raised as the general
        // one. The context may be null here, since its check lies inside the try.
        CScriptContext::RaiseScriptError(context, error.GetCode());
    } catch (...) {
        CScriptContext::RaiseScriptError(context, kScriptErrorGeneral);
    }
    return nullptr;
}
