#include "script/engine/BaseScriptObject.h"

#include "foundation/errors/Log.h"
#include "foundation/errors/ZVException.h"
#include "script/engine/JsAdapter.h"
#include "script/engine/ScriptClass.h"
#include "script/engine/ScriptRuntime.h"

namespace {

constexpr size_t kNativeSlot = 0;

// Keeps the native's pointer back to its object current when the collector moves it.
size_t OnObjectMoved(JSObject* object, JSObject* /*old*/)
{
    if (CBaseScriptObject* native = ScriptAdapter::NativeOf(object))
        ScriptAdapter::Bind(native, object);
    return 0;
}

// The object owns its native: the collector's finalisation deletes it, once.
// No exception may leave into the collector.
void OnFinalize(JS::GCContext* /*gcx*/, JSObject* object)
{
    CBaseScriptObject* native = ScriptAdapter::NativeOf(object);
    JS::SetReservedSlot(object, kNativeSlot, JS::UndefinedValue());
    if (!native)
        return;  // an empty slot or a construct mode
    ScriptAdapter::Bind(native, nullptr);
    try {
        native->OnFinalize();
        delete native;
    } catch (...) {
        ZV_LOG(0, u"a script object's native failed while it was released");
    }
}

const JSClassOps kNativeClassOps = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &OnFinalize, nullptr, nullptr, nullptr,
};
const js::ClassExtension kNativeClassExtension = {&OnObjectMoved};
const JSClass kNativeClass = {
    "NativeObject",         JSCLASS_HAS_RESERVED_SLOTS(1) | JSCLASS_FOREGROUND_FINALIZE,
    &kNativeClassOps,       JS_NULL_CLASS_SPEC,
    &kNativeClassExtension, nullptr,
};

}  // namespace

// The global object's class: it never deletes its native, which the engine owns.
extern const JSClass kGlobalScriptClass;
const js::ClassExtension kGlobalClassExtension = {&OnObjectMoved};
const JSClass kGlobalScriptClass = {
    "global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps, JS_NULL_CLASS_SPEC, &kGlobalClassExtension, nullptr,
};

struct CBaseScriptObjectAccess {
    static void*& Object(CBaseScriptObject* native) { return native->m_JSObject; }
    static void* Object(const CBaseScriptObject* native) { return native->m_JSObject; }
};

namespace ScriptAdapter {

JSObject* ObjectOf(const CBaseScriptObject* native)
{
    auto* object = static_cast<JSObject*>(CBaseScriptObjectAccess::Object(native));
    // The pointer is weak: tell an incremental collection that it is in use.
    if (object)
        JS::ExposeObjectToActiveJS(object);
    return object;
}

CBaseScriptObject* NativeOf(JSObject* object)
{
    if (!object)
        return nullptr;
    const JSClass* clasp = JS::GetClass(object);
    if (clasp->cOps != &kNativeClassOps && clasp != &kGlobalScriptClass)
        return nullptr;
    // The slot holds nothing, a construct mode (an integer) or the native.
    const JS::Value& slot = JS::GetReservedSlot(object, kNativeSlot);
    if (slot.isUndefined() || slot.isInt32())
        return nullptr;
    return static_cast<CBaseScriptObject*>(slot.toPrivate());
}

const JSClassOps& NativeClassOps()
{
    return kNativeClassOps;
}
const js::ClassExtension& NativeClassExtension()
{
    return kNativeClassExtension;
}

int32_t GetConstructMode(JSObject* object)
{
    const JS::Value& slot = JS::GetReservedSlot(object, kNativeSlot);
    return slot.isInt32() ? slot.toInt32() : (slot.isUndefined() ? 0 : -1);
}

void SetConstructMode(JSObject* object, int32_t mode)
{
    JS::SetReservedSlot(object, kNativeSlot, JS::Int32Value(mode));
}

void SetNative(JSObject* object, CBaseScriptObject* native)
{
    JS::SetReservedSlot(object, kNativeSlot, JS::PrivateValue(native));
    Bind(native, object);
}

void Bind(CBaseScriptObject* native, JSObject* object)
{
    CBaseScriptObjectAccess::Object(native) = object;
}

}  // namespace ScriptAdapter

struct CBaseScriptObject::Root {
    Root(JSContext* cx, JSObject* object) : object(cx, object) {}
    JS::PersistentRooted<JSObject*> object;
};

void CBaseScriptObject::RootDeleter::operator()(Root* root) const
{
    delete root;
}

CBaseScriptObject::CBaseScriptObject() = default;

CBaseScriptObject::~CBaseScriptObject()
{
    // Deleted by native code while its object lives on: the object must not
    // reach a deleted native.
    if (auto* object = static_cast<JSObject*>(m_JSObject))
        JS::SetReservedSlot(object, kNativeSlot, JS::UndefinedValue());
}

int32_t CBaseScriptObject::GetPropertyType(int32_t) const
{
    return kScriptPropertyNone;
}
bool CBaseScriptObject::GetObjectProperty(int32_t, CBaseScriptObject**)
{
    return false;
}
bool CBaseScriptObject::GetStringProperty(int32_t, CString*)
{
    return false;
}
bool CBaseScriptObject::GetLongProperty(int32_t, int32_t*)
{
    return false;
}
bool CBaseScriptObject::GetNumberProperty(int32_t, float*)
{
    return false;
}
bool CBaseScriptObject::GetBoolProperty(int32_t, bool*)
{
    return false;
}
bool CBaseScriptObject::SetObjectProperty(int32_t, CBaseScriptObject*)
{
    return false;
}
bool CBaseScriptObject::SetStringProperty(int32_t, const CString&)
{
    return false;
}
bool CBaseScriptObject::SetLongProperty(int32_t, int32_t)
{
    return false;
}
bool CBaseScriptObject::SetNumberProperty(int32_t, float)
{
    return false;
}
bool CBaseScriptObject::SetBoolProperty(int32_t, bool)
{
    return false;
}

CBaseScriptObject* CBaseScriptObject::CreateInstance(CBaseScriptObject* parent, int32_t mode)
{
    CScriptClassRecord* record = GetClassRecord();
    if (!record || !m_JSObject)
        return nullptr;
    return ScriptAdapter::ConstructNew(*record, static_cast<JSObject*>(m_JSObject), parent, mode);
}

CBaseScriptObject* CBaseScriptObject::FromScriptValueOfType(CScriptValueRef value, int32_t classId)
{
    CBaseScriptObject* native = FromScriptValue(value);
    // The exact class: a Vector2 is no Vector, and the global object (all
    // bits set) is nothing but itself.
    if (!native || (classId != 0 && native->GetClassId() != classId))
        return nullptr;
    return native;
}

bool CBaseScriptObject::SetValueFromAttribute(const CAttribute& /*attribute*/)
{
    return false;
}

void CBaseScriptObject::GetScriptValue(CScriptValueRef out) const
{
    JSObject* object = ScriptAdapter::ObjectOf(this);
    if (object)
        ScriptAdapter::ValueOf(out).setObject(*object);
    else
        ScriptAdapter::ValueOf(out).setNull();
}

CBaseScriptObject* CBaseScriptObject::FromScriptValue(CScriptValueRef value)
{
    JS::MutableHandleValue engineValue = ScriptAdapter::ValueOf(value);
    return engineValue.isObject() ? ScriptAdapter::NativeOf(&engineValue.toObject()) : nullptr;
}

void CBaseScriptObject::AddRoot()
{
    if (m_RootCount++ == 0 && m_JSObject)
        m_Root.reset(new Root(CScriptRuntime::ForThisThread().GetJSContext(), static_cast<JSObject*>(m_JSObject)));
}

void CBaseScriptObject::RemoveRoot()
{
    if (m_RootCount == 0)
        return;
    if (--m_RootCount == 0)
        m_Root.reset();
}

void CBaseScriptObject::MakeScriptObject()
{
    JSContext* cx = CScriptRuntime::ForThisThread().GetJSContext();
    ZV_CHECK(JS::CurrentGlobalOrNull(cx) != nullptr, kErrorScriptObject, "a script object made outside a presentation");
    JSObject* object = JS_NewObject(cx, &kNativeClass);
    ZV_CHECK(object != nullptr, kErrorScriptObject, "no script object");
    ScriptAdapter::SetNative(object, this);
}
