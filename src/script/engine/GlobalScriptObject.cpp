#include "script/engine/GlobalScriptObject.h"

#include <js/ArrayBuffer.h>
#include <js/GCHashTable.h>
#include <js/Proxy.h>
#include <js/experimental/TypedData.h>

#include "foundation/errors/ZVException.h"
#include "script/engine/JsAdapter.h"
#include "script/engine/ScriptContext.h"
#include "script/engine/ScriptMemoryCap.h"
#include "script/engine/ScriptRuntime.h"

extern const JSClass kGlobalScriptClass;

namespace {

// Properties the scope clearing visits at most.
constexpr size_t kClearScopeBudget = 100000;

// Buffers and typed arrays hold numbers only, each element a key of its own;
// an array longer than what is left of the budget is not begun; a proxy
// would run its handler's script to list or read its keys.
bool WorthClearing(JSContext* cx, JS::HandleObject object, size_t budget)
{
    if (budget == 0 || js::IsProxy(object) || JS::IsArrayBufferObject(object) || JS_IsArrayBufferViewObject(object))
        return false;
    bool isArray = false;
    uint32_t length = 0;
    if (!JS::IsArrayObject(cx, object, &isArray) || (isArray && !JS::GetArrayLength(cx, object, &length))) {
        JS_ClearPendingException(cx);
        return false;
    }
    return !isArray || length <= budget;
}

}  // namespace

CGlobalScriptObject::CGlobalScriptObject(CGlobalScriptContext* context) : m_ScriptContext(context)
{
    JSContext* cx = CScriptRuntime::ForThisThread().GetJSContext();
    JS::RealmOptions options;
    // A new compartment and zone per presentation: nothing is shared between them.
    options.creationOptions().setNewCompartmentAndZone();
    JS::RootedObject global(cx, JS_NewGlobalObject(cx, &kGlobalScriptClass, nullptr, JS::FireOnNewGlobalHook, options));
    if (!global) {
        JS_ClearPendingException(cx);
        ZV_THROW(kErrorScriptEngine, "no global object");
    }
    JS::SetReservedSlot(global, 0, JS::PrivateValue(this));
    ScriptAdapter::Bind(this, global);
    AddRoot();
    if (context)
        context->SetGlobalObject(this);
}

CGlobalScriptObject::~CGlobalScriptObject()
{
    m_Prototypes.clear();
    RemoveRoot();
}

CString CGlobalScriptObject::GetErrorText(int32_t code) const
{
    if (m_ErrorTexts && static_cast<uint32_t>(code) < m_ErrorTextCount)
        return CString(m_ErrorTexts[code]);
    return CString(kUnknownScriptErrorText);
}

bool CGlobalScriptObject::RegisterPrototype(int32_t classId, CBaseScriptObject* prototype)
{
    m_Prototypes.emplace(classId, prototype);
    return true;
}

bool CGlobalScriptObject::LookupPrototype(int32_t classId, CBaseScriptObject** out) const
{
    auto found = m_Prototypes.find(classId);
    if (found == m_Prototypes.end())
        return false;
    *out = found->second;
    return true;
}

bool CGlobalScriptObject::SetMemoryCap(uint64_t bytes)
{
    CScriptRuntime& runtime = CScriptRuntime::ForThisThread();
    runtime.CheckThread();
    JSContext* cx = runtime.GetJSContext();
    JS::RootedObject global(cx, ScriptAdapter::ObjectOf(this));
    return global && ScriptMemoryCap::SetCap(cx, global, bytes);
}

uint64_t CGlobalScriptObject::GetMemoryBytes() const
{
    CScriptRuntime& runtime = CScriptRuntime::ForThisThread();
    runtime.CheckThread();
    JSContext* cx = runtime.GetJSContext();
    JS::RootedObject global(cx, ScriptAdapter::ObjectOf(this));
    return global ? static_cast<uint64_t>(ScriptMemoryCap::MeasureBytes(cx, global)) : 0;
}

bool CGlobalScriptObject::ReserveMemory(uint64_t bytes) const
{
    CScriptRuntime& runtime = CScriptRuntime::ForThisThread();
    runtime.CheckThread();
    JSContext* cx = runtime.GetJSContext();
    JS::RootedObject global(cx, ScriptAdapter::ObjectOf(this));
    return !global || ScriptMemoryCap::Reserve(cx, global, static_cast<double>(bytes));
}

CScriptContext* CGlobalScriptObject::GetGlobalContext() const
{
    ZV_CHECK(m_ScriptContext != nullptr, kErrorScriptEngine, "a global object without its context");
    return m_ScriptContext;
}

void CGlobalScriptObject::OnScriptError(int32_t errorNumber, int32_t reserved1, const CString& message,
                                        const CString& file, int32_t reserved2, int32_t line)
{
    if (m_ErrorSink)
        m_ErrorSink->OnScriptError(errorNumber, reserved1, message, file, reserved2, line);
}

CGlobalScriptObject* CGlobalScriptObject::Current()
{
    CScriptRuntime* runtime = CScriptRuntime::ExistingForThisThread();
    if (!runtime)
        return nullptr;
    JSObject* global = JS::CurrentGlobalOrNull(runtime->GetJSContext());
    if (!global || JS::GetClass(global) != &kGlobalScriptClass)
        return nullptr;
    return static_cast<CGlobalScriptObject*>(ScriptAdapter::NativeOf(global));
}

void CGlobalScriptObject::ClearGlobalScope()
{
    CScriptRuntime& runtime = CScriptRuntime::ForThisThread();
    runtime.CheckThread();
    JSContext* cx = runtime.GetJSContext();
    JS::RootedObject global(cx, ScriptAdapter::ObjectOf(this));
    if (!global)
        return;
    JSAutoRealm realm(cx, global);
    // A work list, not recursion: deep object graphs must not overflow the
    // stack. Objects already visited are skipped, so cycles through
    // properties that cannot be deleted end too. The walk has a budget: what
    // it leaves goes with the collection that follows anyway, and a close
    // must not wait for a presentation's millions of elements.
    size_t budget = kClearScopeBudget;
    JS::RootedObjectVector pending(cx);
    using ObjectSet = JS::GCHashSet<JSObject*, js::MovableCellHasher<JSObject*>, js::SystemAllocPolicy>;
    JS::Rooted<ObjectSet> visited(cx);
    if (!pending.append(global))
        return;
    JS::RootedObject object(cx);
    JS::RootedIdVector ids(cx);
    JS::Rooted<mozilla::Maybe<JS::PropertyDescriptor>> descriptor(cx);
    JS::RootedId id(cx);
    while (!pending.empty()) {
        object = pending.back();
        pending.popBack();
        ObjectSet::AddPtr seen = visited.lookupForAdd(object);
        if (seen)
            continue;
        if (!visited.add(seen, object))
            break;
        if (!WorthClearing(cx, object, budget))
            continue;
        ids.clear();
        if (!js::GetPropertyKeys(cx, object, JSITER_OWNONLY | JSITER_HIDDEN | JSITER_SYMBOLS, &ids)) {
            JS_ClearPendingException(cx);
            continue;  // that object is left as it is
        }
        for (size_t i = 0; i < ids.length() && budget > 0; ++i, --budget) {
            id = ids[i];
            // Only data values are read: no accessor runs while scripting ends.
            if (JS_GetOwnPropertyDescriptorById(cx, object, id, &descriptor) && descriptor.isSome() &&
                descriptor->isDataDescriptor() && descriptor->enumerable() && descriptor->value().isObject()) {
                JSObject* child = &descriptor->value().toObject();
                if (!JS_ObjectIsFunction(child) && JS::GetCompartment(child) == JS::GetCompartment(global) &&
                    !pending.append(child))
                    JS_ClearPendingException(cx);
            }
            JS::ObjectOpResult deleted;
            if (!JS_DeletePropertyById(cx, object, id, deleted))
                JS_ClearPendingException(cx);
        }
    }
    JS_ClearPendingException(cx);
}
