// The property helpers of script natives: objects, strings, arrays and
// properties defined at run time on a native's engine object.
#include "foundation/errors/ZVException.h"
#include "script/engine/BaseScriptObject.h"
#include "script/engine/GlobalScriptObject.h"
#include "script/engine/JsAdapter.h"
#include "script/engine/ScriptClass.h"
#include "script/engine/ScriptContext.h"
#include "script/engine/ScriptRuntime.h"

namespace {

constexpr size_t kNameSlot = 0;  // a dynamic accessor's tiny id or name

// The thread's engine inside the realm of a native's object.
class CObjectCall {
public:
    // The object is rooted first, so the pointer stays current if the collector moves it while
    // this scope lives.
    explicit CObjectCall(const CBaseScriptObject* native)
        : m_Cx(CScriptRuntime::ForThisThread().GetJSContext()), m_Object(m_Cx, ScriptAdapter::ObjectOf(native))
    {
        ZV_CHECK(m_Object != nullptr, kErrorScriptObject, "a script native without its object");
        // Entered in the body and not in the initialiser list because the null check has to come
        // first: a realm can be entered only through an existing object. Members are destroyed in
        // reverse order, so the realm is left before the object is unrooted.
        m_Realm.emplace(m_Cx, m_Object);
    }
    JSContext* Cx() const { return m_Cx; }
    JS::HandleObject Object() const { return m_Object; }

private:
    JSContext* m_Cx;
    JS::RootedObject m_Object;
    mozilla::Maybe<JSAutoRealm> m_Realm;
    ScriptAdapter::CNativeDefinitionScope m_NativeDefinition;
};

// Turns a failed engine call into a C++ exception. The pending engine exception is cleared first;
// left on the context, it would surface in some later, unrelated call.
void Check(JSContext* cx, bool ok, const char* reason)
{
    if (ok)
        return;
    JS_ClearPendingException(cx);
    ThrowZVException(__FILE__, __LINE__, kErrorScriptObject, reason);
}

// With a null name, other is dereferenced and must not be null. With a name given it is not read
// at all.
CString NameOf(const CBaseScriptObject* other, const char16_t* name)
{
    return name ? CString(name) : CString(other->GetClassName());
}

// The result is a bare pointer the collector does not know of: root it before a call that may
// allocate.
JSObject* ObjectOfChecked(const CBaseScriptObject* native)
{
    JSObject* object = native ? ScriptAdapter::ObjectOf(native) : nullptr;
    ZV_CHECK(object != nullptr, kErrorScriptObject, "a script native without its object");
    return object;
}

bool DynamicAccess(JSContext* cx, unsigned argc, JS::Value* vp, bool set)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // Read before the return value is set, because the callee and the return value share the slot
    // vp[0]; after setUndefined below, args.callee() can no longer be used.
    const JS::Value& key = js::GetFunctionNativeReserved(&args.callee(), kNameSlot);
    CBaseScriptObject* native = args.thisv().isObject() ? ScriptAdapter::NativeOf(&args.thisv().toObject()) : nullptr;
    // A getter starts from null, so a native that leaves the value alone, as the empty
    // GetPropertyById of the base class does, makes the script read null. A setter called without
    // an argument gets undefined.
    JS::RootedValue value(cx, set ? args.get(0) : JS::NullValue());
    args.rval().setUndefined();
    // For a this value without a native, a read gives undefined and a write does nothing; neither
    // raises an error.
    if (!native)
        return true;
    return ScriptAdapter::RunGuarded([&] {
        CScriptValueRef ref(value.address());
        // NewDynamicAccessor stored either an integer or a string, and that choice selects the
        // call: a stored 7 leads to GetPropertyById(7), a stored text to GetPropertyByName. The id
        // arrives whole, not cut to 8 bits.
        if (key.isInt32()) {
            set ? native->SetPropertyById(key.toInt32(), ref) : native->GetPropertyById(key.toInt32(), ref);
        } else {
            CString name = ScriptAdapter::TextOf(cx, key.toString());
            set ? native->SetPropertyByName(name, ref) : native->GetPropertyByName(name, ref);
        }
        // Copied only after the native has returned, so a getter that throws does not hand out a
        // half-made value. A setter's result stays undefined.
        if (!set)
            args.rval().set(value);
        return true;
    });
}

bool DynamicGetter(JSContext* cx, unsigned argc, JS::Value* vp)
{
    return DynamicAccess(cx, argc, vp, false);
}
bool DynamicSetter(JSContext* cx, unsigned argc, JS::Value* vp)
{
    return DynamicAccess(cx, argc, vp, true);
}

// argCount becomes the function's script-visible length. Null means the engine failed;
// DefineDynamic then clears the exception and raises its own.
JSObject* NewDynamicAccessor(JSContext* cx, JSNative native, unsigned argCount, const CString& name, int32_t tinyId,
                             bool byId)
{
    std::string utf8 = name.ToUtf8();
    JSFunction* function = js::NewFunctionWithReserved(cx, native, argCount, 0, utf8.c_str());
    if (!function)
        return nullptr;
    JSObject* object = JS_GetFunctionObject(function);
    if (byId) {
        js::SetFunctionNativeReserved(object, kNameSlot, JS::Int32Value(tinyId));
    } else {
        JSString* text = ScriptAdapter::NewString(cx, name);
        if (!text)
            return nullptr;
        js::SetFunctionNativeReserved(object, kNameSlot, JS::StringValue(text));
    }
    return object;
}

// Makes the accessor pair that leads back into DynamicAccess. The property is enumerable and not
// permanent, so DeleteProperty can remove it and a later definition can replace it.
void DefineDynamic(const CBaseScriptObject* native, const CString& name, bool readOnly, int32_t tinyId, bool byId)
{
    CObjectCall call(native);
    JSContext* cx = call.Cx();
    JS::RootedObject getter(cx, NewDynamicAccessor(cx, &DynamicGetter, 0, name, tinyId, byId));
    JS::RootedObject setter(cx, readOnly ? nullptr : NewDynamicAccessor(cx, &DynamicSetter, 1, name, tinyId, byId));
    // The order of the tests matters: the property is not defined unless its functions exist, and
    // a missing setter is accepted only when readOnly asked for it. Otherwise a failed allocation
    // would quietly produce a read-only property.
    Check(cx,
          getter && (readOnly || setter) &&
              JS_DefineUCProperty(cx, call.Object(), name.GetText(), static_cast<size_t>(name.GetLength()), getter,
                                  setter, JSPROP_ENUMERATE),
          "a dynamic property the engine refused");
}

// The array held under a name; null when the property is not an array.
JSObject* ArrayProperty(const CObjectCall& call, const CString& name)
{
    JSContext* cx = call.Cx();
    JS::RootedValue value(cx);
    // An ordinary read: it also finds inherited properties and may run a getter. A failure in it
    // is swallowed and counts as "not an array".
    if (!JS_GetUCProperty(cx, call.Object(), name.GetText(), static_cast<size_t>(name.GetLength()), &value)) {
        JS_ClearPendingException(cx);
        return nullptr;
    }
    bool isArray = false;
    if (!value.isObject() || !JS::IsArrayObject(cx, value, &isArray) || !isArray) {
        JS_ClearPendingException(cx);
        return nullptr;
    }
    // A bare pointer again; both callers put it straight into a root.
    return &value.toObject();
}

}  // namespace

CGlobalScriptObject* CBaseScriptObject::GetGlobalObject() const
{
    JSObject* object = ObjectOfChecked(this);
    // The global is taken from the object itself and not from the realm the thread is in, so this
    // works without entering a realm. The cast relies on a global's native being a
    // CGlobalScriptObject.
    auto* global = static_cast<CGlobalScriptObject*>(ScriptAdapter::NativeOf(JS::GetNonCCWObjectGlobal(object)));
    ZV_CHECK(global != nullptr, kErrorScriptObject, "a script object outside a presentation");
    return global;
}

const char* CBaseScriptObject::GetClassName() const
{
    const CScriptClassRecord* record = GetClassRecord();
    return record ? record->name : "Object";
}

void CBaseScriptObject::GetPropertyById(int32_t, CScriptValueRef) {}
void CBaseScriptObject::GetPropertyByName(const CString&, CScriptValueRef) {}
void CBaseScriptObject::SetPropertyById(int32_t, CScriptValueRef) {}
void CBaseScriptObject::SetPropertyByName(const CString&, CScriptValueRef) {}
void CBaseScriptObject::SetNamedPropertyHook(const CString&, CScriptValueRef) {}

void CBaseScriptObject::DefineObjectProperty(CBaseScriptObject* other, const char16_t* name)
{
    CObjectCall call(this);
    // Checked before NameOf, which dereferences other when no name is given.
    JS::RootedObject value(call.Cx(), ObjectOfChecked(other));
    const CString shown = NameOf(other, name);
    // Read-only but not permanent: a script cannot assign over the property, yet
    // DeleteObjectProperty can still take it away.
    Check(call.Cx(),
          JS_DefineUCProperty(call.Cx(), call.Object(), shown.GetText(), static_cast<size_t>(shown.GetLength()), value,
                              JSPROP_ENUMERATE | JSPROP_READONLY),
          "an object property the engine refused");
}

void CBaseScriptObject::DeleteObjectProperty(CBaseScriptObject* other, const char16_t* name)
{
    DeleteProperty(NameOf(other, name));
}

void CBaseScriptObject::SetNamedProperty(const CString& name, CBaseScriptObject* other)
{
    CObjectCall call(this);
    JS::RootedValue value(call.Cx(), JS::ObjectValue(*ObjectOfChecked(other)));
    // A plain assignment, unlike the Define helpers: an existing setter for the name runs, and an
    // existing property keeps its attributes.
    Check(call.Cx(),
          JS_SetUCProperty(call.Cx(), call.Object(), name.GetText(), static_cast<size_t>(name.GetLength()), value),
          "a property the engine refused");
}

void CBaseScriptObject::DefineStringProperty(const CString& name, const CString& value)
{
    CObjectCall call(this);
    JS::RootedString text(call.Cx(), ScriptAdapter::NewString(call.Cx(), value));
    // A null text, from a failed allocation, skips the definition and makes Check raise. Without
    // the read-only flag, scripts may assign to the property later.
    Check(call.Cx(),
          text && JS_DefineUCProperty(call.Cx(), call.Object(), name.GetText(), static_cast<size_t>(name.GetLength()),
                                      text, JSPROP_ENUMERATE),
          "a string property the engine refused");
}

void CBaseScriptObject::CopyPropertyFrom(const CBaseScriptObject& source, const CString& name)
{
    CObjectCall call(this);
    JSContext* cx = call.Cx();
    JS::RootedObject from(cx, ObjectOfChecked(&source));
    JS::RootedValue value(cx);
    const size_t length = static_cast<size_t>(name.GetLength());
    // If the source lacks the property, the read gives undefined and the assignment still happens,
    // so this object ends up with the property set to undefined.
    Check(cx,
          JS_GetUCProperty(cx, from, name.GetText(), length, &value) &&
              JS_SetUCProperty(cx, call.Object(), name.GetText(), length, value),
          "a property the engine would not copy");
}

void CBaseScriptObject::DeleteProperty(const CString& name)
{
    CObjectCall call(this);
    JS::ObjectOpResult result;
    // Deleting a name the object does not have counts as success, and an inherited property of
    // that name stays visible.
    Check(call.Cx(),
          JS_DeleteUCProperty(call.Cx(), call.Object(), name.GetText(), static_cast<size_t>(name.GetLength()), result),
          "a property the engine could not delete");
}

bool CBaseScriptObject::HasProperty(const CString& name) const
{
    CObjectCall call(this);
    bool found = false;
    // A failed lookup is reported as "not there" with its exception cleared; a native without an
    // engine object still raises, in CObjectCall.
    if (!JS_HasUCProperty(call.Cx(), call.Object(), name.GetText(), static_cast<size_t>(name.GetLength()), &found)) {
        JS_ClearPendingException(call.Cx());
        return false;
    }
    return found;
}

CBaseScriptObject* CBaseScriptObject::GetOwnObjectProperty(const CString& name) const
{
    CObjectCall call(this);
    JSContext* cx = call.Cx();
    JS::Rooted<mozilla::Maybe<JS::PropertyDescriptor>> descriptor(cx);
    if (!JS_GetOwnUCPropertyDescriptor(cx, call.Object(), name.GetText(), static_cast<size_t>(name.GetLength()),
                                       &descriptor)) {
        JS_ClearPendingException(cx);
        return nullptr;
    }
    // Reading the descriptor runs no script code. An accessor property, such as one made by
    // DefineDynamicProperty, has no stored value and gives null.
    if (descriptor.isNothing() || !descriptor->isDataDescriptor() || !descriptor->value().isObject())
        return nullptr;
    return ScriptAdapter::NativeOf(&descriptor->value().toObject());
}

void CBaseScriptObject::DefineDynamicProperty(const CString& name, bool readOnly)
{
    // The 0 is a filler: with byId false the name is stored and the tiny id is ignored.
    DefineDynamic(this, name, readOnly, 0, false);
}

void CBaseScriptObject::DefineDynamicPropertyWithTinyId(const CString& name, bool readOnly, int32_t tinyId)
{
    DefineDynamic(this, name, readOnly, tinyId, true);
}

void CBaseScriptObject::DefineFunction(const CString& name, ScriptNative native, uint16_t arity)
{
    CObjectCall call(this);
    JS::RootedObject function(call.Cx(), ScriptAdapter::NewNativeFunction(call.Cx(), name, native, arity));
    // Flags of 0 keep the function out of for-in loops but let scripts overwrite or delete it.
    Check(call.Cx(),
          function && JS_DefineUCProperty(call.Cx(), call.Object(), name.GetText(),
                                          static_cast<size_t>(name.GetLength()), function, 0),
          "a function the engine refused");
}

void CBaseScriptObject::DefineArrayProperty(const CString& name)
{
    CObjectCall call(this);
    JS::RootedObject array(call.Cx(), JS::NewArrayObject(call.Cx(), 0));
    // Read-only protects the property, not the array in it, so AppendToArrayProperty and
    // RemoveFromArrayProperty can still change the contents.
    Check(call.Cx(),
          array && JS_DefineUCProperty(call.Cx(), call.Object(), name.GetText(), static_cast<size_t>(name.GetLength()),
                                       array, JSPROP_ENUMERATE | JSPROP_READONLY),
          "an array property the engine refused");
}

bool CBaseScriptObject::AppendToArrayProperty(const CString& name, CBaseScriptObject* item)
{
    CObjectCall call(this);
    JSContext* cx = call.Cx();
    // The item is checked before the array is looked up, so an item without an engine object
    // raises even where a missing array would have given false.
    JS::RootedObject value(cx, ObjectOfChecked(item));
    JS::RootedObject array(cx, ArrayProperty(call, name));
    uint32_t length = 0;
    if (!array || !JS::GetArrayLength(cx, array, &length)) {
        JS_ClearPendingException(cx);
        return false;
    }
    // The old length is the new index: with 3 elements the item goes to index 3 and the length
    // becomes 4. The element is not permanent, because RemoveFromArrayProperty must be able to
    // redefine it and cut it off.
    Check(cx, JS_DefineElement(cx, array, length, value, JSPROP_ENUMERATE | JSPROP_READONLY),
          "an array element the engine refused");
    return true;
}

bool CBaseScriptObject::RemoveFromArrayProperty(const CString& name, CBaseScriptObject* item)
{
    CObjectCall call(this);
    JSContext* cx = call.Cx();
    JSObject* itemObject = ObjectOfChecked(item);
    JS::RootedObject array(cx, ArrayProperty(call, name));
    uint32_t length = 0;
    if (!array || !JS::GetArrayLength(cx, array, &length)) {
        JS_ClearPendingException(cx);
        return false;
    }
    JS::RootedValue element(cx);
    // A value equal to length means "not found", as no valid index can reach it; it also ends the
    // search loop at the first match.
    uint32_t found = length;
    for (uint32_t i = 0; i < length && found == length; ++i) {
        Check(cx, JS_GetElement(cx, array, i, &element), "an array element the engine could not read");
        // Compares object identity, so elements that scripts put there, such as numbers or
        // strings, are passed over.
        if (element.isObject() && &element.toObject() == itemObject)
            found = i;
    }
    if (found == length)
        return true;  // not held: the array stays as it is
    // Removing B from [A, B, C] finds index 1, copies C from 2 to 1 and then cuts the length from
    // 3 to 2. The elements are redefined because they are read-only, and an assignment would not
    // change them.
    for (uint32_t i = found + 1; i < length; ++i) {
        Check(cx,
              JS_GetElement(cx, array, i, &element) &&
                  JS_DefineElement(cx, array, i - 1, element, JSPROP_ENUMERATE | JSPROP_READONLY),
              "an array element the engine refused");
    }
    Check(cx, JS::SetArrayLength(cx, array, length - 1), "the array could not be shortened");
    return true;
}

bool CBaseScriptObject::CallFunctionValue(const CScriptTracedValue& function, std::span<const int32_t> arguments)
{
    CScriptRuntime& runtime = CScriptRuntime::ForThisThread();
    runtime.CheckThread();
    CScriptContext* context = CScriptContext::Current();
    // Outside a running script there is no current context, so the one of the object's own
    // presentation supplies the time limit and receives the error.
    if (!context)
        context = GetGlobalObject()->GetGlobalContext();
    bool ok = false;
    {
        CObjectCall call(this);
        JSContext* cx = call.Cx();
        JS::RootedValue callee(cx);
        function.Get(ScriptAdapter::RefOf(&callee));
        JS::RootedValueVector args(cx);
        // Reserving up front is what permits infallibleAppend below. If it fails, ok stays false
        // and the function is not called.
        ok = args.reserve(arguments.size());
        for (size_t i = 0; ok && i < arguments.size(); ++i)
            args.infallibleAppend(JS::Int32Value(arguments[i]));
        JS::RootedValue result(cx);
        if (ok) {
            // Wraps just the call, so preparing the arguments does not count against the time
            // limit.
            CScriptRuntime::CRunScope run(runtime, context, context->GetTimeLimit());
            ok = JS_CallFunctionValue(cx, call.Object(), callee, JS::HandleValueArray(args), &result);
        }
    }
    if (!ok) {
        CScriptErrorRecord report;
        // The time-limit stop is asked for only if no exception was pending. If neither yields a
        // record, nothing is reported, but the caller still gets false.
        if (ScriptAdapter::TakePendingError(runtime.GetJSContext(), &report) || runtime.TakeTimeLimitStop(&report))
            context->ReportError(report);
    }
    return ok;
}

namespace {

template <class Items, class Store>
void FillReadOnlyArray(const Items& items, CScriptValueRef out, Store store)
{
    JSContext* cx = CScriptRuntime::ForThisThread().GetJSContext();
    // Made in whatever realm the thread is in, as no CObjectCall is used here; the caller must
    // already be inside the right one.
    JS::RootedObject array(cx, JS::NewArrayObject(cx, 0));
    Check(cx, array != nullptr, "no array");
    JS::RootedValue element(cx);
    // Permanent, unlike the elements of AppendToArrayProperty: these can be neither redefined nor
    // deleted afterwards. The array itself is not frozen.
    const unsigned flags = JSPROP_ENUMERATE | JSPROP_READONLY | JSPROP_PERMANENT;
    for (size_t i = 0; i < items.size(); ++i) {
        store(cx, items[i], &element);
        Check(cx, JS_DefineElement(cx, array, static_cast<uint32_t>(i), element, flags),
              "an array element the engine refused");
    }
    // Written last, so out keeps its old value if an element fails and raises. An empty list gives
    // an empty array.
    ScriptAdapter::ValueOf(out).setObject(*array);
}

}  // namespace

void CBaseScriptObject::MakeReadOnlyArray(std::span<CBaseScriptObject* const> items, CScriptValueRef out)
{
    FillReadOnlyArray(items, out, [](JSContext*, CBaseScriptObject* item, JS::MutableHandleValue element) {
        // A null item, or one without an engine object, raises and abandons the whole array
        // instead of leaving a gap.
        element.setObject(*ObjectOfChecked(item));
    });
}

void CBaseScriptObject::MakeReadOnlyArray(std::span<const CString> items, CScriptValueRef out)
{
    FillReadOnlyArray(items, out, [](JSContext* cx, const CString& item, JS::MutableHandleValue element) {
        JSString* text = ScriptAdapter::NewString(cx, item);
        Check(cx, text != nullptr, "no string");
        // Goes into the rooted element at once, before the next engine call could collect the new
        // string.
        element.setString(text);
    });
}
