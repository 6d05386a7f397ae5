#include "script/engine/BaseScriptObject.h"

#include <map>
#include <utility>

#include "foundation/errors/ClassInfo.h"
#include "foundation/errors/Log.h"
#include "foundation/errors/ZVException.h"
#include "script/engine/JsAdapter.h"
#include "script/engine/ScriptClass.h"
#include "script/engine/ScriptMemoryCap.h"
#include "script/engine/ScriptObjectCount.h"
#include "script/engine/ScriptRuntime.h"
#include "script/engine/ScriptTypeConverter.h"

struct CBaseScriptObjectAccess {
    static void*& Object(CBaseScriptObject* native) { return native->m_JSObject; }
    static void* Object(const CBaseScriptObject* native) { return native->m_JSObject; }
    // The engine's tag for native memory counted against an object of ours.
    static constexpr JS::MemoryUse kHeldMemory = JS::MemoryUse::Embedding1;
    // The engine stops counting the native's memory against the object.
    static void ForgetHeldBytes(CBaseScriptObject* native, JSObject* object)
    {
        if (object && native->m_CountedBytes != 0)
            JS::RemoveAssociatedMemory(object, std::exchange(native->m_CountedBytes, 0), kHeldMemory);
        native->m_HeldBytes = 0;
        native->m_OwnBytes = 0;
    }
    // The engine counts the native itself against its new object: a script
    // that makes an object each frame (an event, a vector) has them collected
    // as their natives add up, not only when their small engine objects fill
    // the heap, and the presentation's memory cap sees them.
    static void CountOwnBytes(CBaseScriptObject* native)
    {
        if (native->m_OwnBytes != 0)
            return;
        native->m_OwnBytes = native->GetNativeSize();
        native->CountNativeBytes();
    }
};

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
    CBaseScriptObjectAccess::ForgetHeldBytes(native, object);
    ScriptAdapter::Bind(native, nullptr);
    try {
        native->OnFinalize();
        delete native;
    } catch (...) {
        ZV_LOG(0, u"a script object's native failed while it was released");
    }
}

// A script added a property of its own: the native hears of it (the engine
// has no hook for every write, only for additions).
bool OnAddProperty(JSContext* cx, JS::HandleObject object, JS::HandleId id, JS::HandleValue value)
{
    CBaseScriptObject* native = ScriptAdapter::NativeOf(object);
    if (!native || !id.isString() || ScriptAdapter::CNativeDefinitionScope::IsActive())
        return true;
    // A refused addition fails the assignment; the engine takes the property away again.
    return ScriptAdapter::RunGuarded([&] {
        native->SetNamedPropertyHook(ScriptAdapter::TextOf(cx, id.toString()), ScriptAdapter::RefOf(value));
        return true;
    });
}

// The objects a native holds live as long as its own object does.
void OnTrace(JSTracer* trc, JSObject* object)
{
    if (CBaseScriptObject* native = ScriptAdapter::NativeOf(object)) {
        CScriptTracer tracer(trc);
        native->Mark(tracer);
    }
}

const JSClassOps kNativeClassOps = {
    &OnAddProperty, nullptr, nullptr, nullptr, nullptr, nullptr, &OnFinalize, nullptr, nullptr, &OnTrace,
};
const js::ClassExtension kNativeClassExtension = {&OnObjectMoved};
const JSClass kNativeClass = {
    "NativeObject",         JSCLASS_HAS_RESERVED_SLOTS(1) | JSCLASS_FOREGROUND_FINALIZE,
    &kNativeClassOps,       JS_NULL_CLASS_SPEC,
    &kNativeClassExtension, nullptr,
};

}  // namespace

// The global object's class: it never deletes its native, which the engine
// owns. The standard classes resolve as the engine's own global does, the
// buffer constructors under the presentation's memory cap.
extern const JSClass kGlobalScriptClass;
const js::ClassExtension kGlobalClassExtension = {&OnObjectMoved};
const JSClassOps kGlobalClassOps = {
    nullptr,
    nullptr,
    nullptr,
    &JS_NewEnumerateStandardClasses,
    &ScriptMemoryCap::ResolveGlobal,
    &JS_MayResolveStandardClass,
    nullptr,
    nullptr,
    nullptr,
    &JS_GlobalObjectTraceHook,
};
const JSClass kGlobalScriptClass = {
    "global",
    JSCLASS_GLOBAL_FLAGS_WITH_SLOTS(ScriptMemoryCap::kGlobalSlots),
    &kGlobalClassOps,
    JS_NULL_CLASS_SPEC,
    &kGlobalClassExtension,
    nullptr,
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

namespace {
thread_local bool t_NativeDefining = false;
}  // namespace

CNativeDefinitionScope::CNativeDefinitionScope() : m_Saved(t_NativeDefining)
{
    t_NativeDefining = true;
}
CNativeDefinitionScope::~CNativeDefinitionScope()
{
    t_NativeDefining = m_Saved;
}
bool CNativeDefinitionScope::IsActive()
{
    return t_NativeDefining;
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
    CBaseScriptObjectAccess::CountOwnBytes(native);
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

// One cached value per tiny id, rooted for as long as the entry exists.
struct CBaseScriptObject::PropertyCache {
    struct Entry {
        Entry(JSContext* cx, const JS::Value& v) : value(cx, v) {}
        CString text;
        float number = 0;
        JS::PersistentRooted<JS::Value> value;
    };
    std::map<int8_t, std::unique_ptr<Entry>> strings;
    std::map<int8_t, std::unique_ptr<Entry>> numbers;
};

void CBaseScriptObject::PropertyCacheDeleter::operator()(PropertyCache* cache) const
{
    delete cache;
}

void CScriptTracer::Trace(CBaseScriptObject* other)
{
    if (!other || !other->m_JSObject)
        return;
    // The collector may move the object: the edge is the native's own pointer.
    js::UnsafeTraceManuallyBarrieredEdge(static_cast<JSTracer*>(m_Tracer),
                                         reinterpret_cast<JSObject**>(&other->m_JSObject), "held native");
}

struct CScriptTracedValue::Cell {
    JS::Heap<JS::Value> value;
};

void CScriptTracedValue::CellDeleter::operator()(Cell* cell) const
{
    delete cell;
}

CScriptTracedValue::CScriptTracedValue() : m_Cell(new Cell()) {}
CScriptTracedValue::~CScriptTracedValue() = default;

bool CScriptTracedValue::IsUndefined() const
{
    return m_Cell->value.get().isUndefined();
}

void CScriptTracedValue::Set(CScriptValueRef value)
{
    m_Cell->value = ScriptAdapter::ValueOf(value).get();
}

void CScriptTracedValue::Get(CScriptValueRef out) const
{
    ScriptAdapter::ValueOf(out).set(m_Cell->value.get());
}

void CScriptTracer::Trace(CScriptTracedValue& value)
{
    JS::TraceEdge(static_cast<JSTracer*>(m_Tracer), &value.m_Cell->value, "held value");
}

CClassInfo& ScriptObjectClassRecord()
{
    static CClassInfo record("CBaseScriptObject", static_cast<int32_t>(sizeof(CBaseScriptObject)));
    return record;
}

CBaseScriptObject::CBaseScriptObject()
{
    ScriptObjectClassRecord().AddInstance();
}

CBaseScriptObject::~CBaseScriptObject()
{
    ScriptObjectClassRecord().RemoveInstance();
    // Deleted by native code while its object lives on: the object must not
    // reach a deleted native.
    if (auto* object = static_cast<JSObject*>(m_JSObject)) {
        CBaseScriptObjectAccess::ForgetHeldBytes(this, object);
        JS::SetReservedSlot(object, kNativeSlot, JS::UndefinedValue());
    }
}

void CBaseScriptObject::SetHeldNativeBytes(size_t bytes)
{
    if (!m_JSObject)
        return;
    m_HeldBytes = bytes;
    CountNativeBytes();
}

void CBaseScriptObject::AddOwnNativeBytes(size_t bytes)
{
    if (!m_JSObject)
        return;
    m_OwnBytes += bytes;
    CountNativeBytes();
}

void CBaseScriptObject::CountNativeBytes()
{
    auto* object = static_cast<JSObject*>(m_JSObject);
    const size_t bytes = m_OwnBytes + m_HeldBytes;
    if (bytes == m_CountedBytes)
        return;
    // Adding may ask the engine for a collection at its next chance; it
    // never collects here.
    if (bytes > m_CountedBytes)
        JS::AddAssociatedMemory(object, bytes - m_CountedBytes, CBaseScriptObjectAccess::kHeldMemory);
    else
        JS::RemoveAssociatedMemory(object, m_CountedBytes - bytes, CBaseScriptObjectAccess::kHeldMemory);
    m_CountedBytes = bytes;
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

bool CBaseScriptObject::GetValueProperty(int32_t, CScriptValueRef)
{
    return false;
}
bool CBaseScriptObject::SetValueProperty(int32_t, CScriptValueRef)
{
    return false;
}

bool CBaseScriptObject::SetValueFromAttribute(const CAttribute& /*attribute*/)
{
    return false;
}

bool CBaseScriptObject::GetValueAsAttribute(CAttribute* /*out*/) const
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

void CBaseScriptObject::GetCachedProperty(int32_t tinyId, int32_t type, CScriptValueRef out)
{
    const auto key = static_cast<int8_t>(tinyId);
    float number = 0;
    CString text;
    if (type == kScriptPropertyNumber) {
        if (!GetNumberProperty(tinyId, &number))
            return;
        if (m_Cache) {
            auto found = m_Cache->numbers.find(key);
            if (found != m_Cache->numbers.end() && found->second->number == number) {
                ScriptAdapter::ValueOf(out).set(found->second->value);
                return;
            }
        }
        CScriptTypeConverter::NumberToJsval(number, out);
    } else if (type == kScriptPropertyString) {
        if (!GetStringProperty(tinyId, &text))
            return;
        if (m_Cache) {
            auto found = m_Cache->strings.find(key);
            if (found != m_Cache->strings.end() && found->second->text.EqualsCase(text)) {
                ScriptAdapter::ValueOf(out).set(found->second->value);
                return;
            }
        }
        CScriptTypeConverter::StringToJsval(text, out);
    } else {
        return;
    }
    if (!m_Cache)
        m_Cache.reset(new PropertyCache());
    JSContext* cx = CScriptRuntime::ForThisThread().GetJSContext();
    auto entry = std::make_unique<PropertyCache::Entry>(cx, ScriptAdapter::ValueOf(out));
    entry->number = number;
    entry->text = text;
    (type == kScriptPropertyNumber ? m_Cache->numbers : m_Cache->strings)[key] = std::move(entry);
}

void CBaseScriptObject::SetCachedProperty(int32_t tinyId, int32_t type, CScriptValueRef value)
{
    if (type != kScriptPropertyNumber && type != kScriptPropertyString)
        return;
    const auto key = static_cast<int8_t>(tinyId);
    JSContext* cx = CScriptRuntime::ForThisThread().GetJSContext();
    JS::MutableHandleValue assigned = ScriptAdapter::ValueOf(value);
    // Only primitives are kept as assigned: a cached object could hold its
    // own native's object alive for ever.
    std::unique_ptr<PropertyCache::Entry> entry;
    if (type == kScriptPropertyNumber) {
        float number = 0;
        CScriptTypeConverter::ToFloat(value, &number);
        entry = std::make_unique<PropertyCache::Entry>(
            cx, assigned.isPrimitive() ? assigned.get() : JS::CanonicalizedDoubleValue(number));
        entry->number = number;
    } else {
        CString text = CScriptTypeConverter::ToCString(value);
        entry =
            std::make_unique<PropertyCache::Entry>(cx, assigned.isPrimitive() ? assigned.get() : JS::UndefinedValue());
        if (!assigned.isPrimitive())
            CScriptTypeConverter::StringToJsval(text, CScriptValueRef(entry->value.address()));
        entry->text = text;
    }
    if (!m_Cache)
        m_Cache.reset(new PropertyCache());
    auto& map = type == kScriptPropertyNumber ? m_Cache->numbers : m_Cache->strings;
    const float number = entry->number;
    const CString text = entry->text;
    map[key] = std::move(entry);
    if (type == kScriptPropertyNumber)
        SetNumberProperty(tinyId, number);
    else
        SetStringProperty(tinyId, text);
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

void CBaseScriptObject::DropRoots()
{
    m_RootCount = 0;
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
