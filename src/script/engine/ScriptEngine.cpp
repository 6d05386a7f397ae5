#include "script/engine/ScriptEngine.h"

#include "foundation/errors/Log.h"
#include "foundation/errors/ZVException.h"
#include "foundation/text/TextConvert.h"
#include "script/engine/JsAdapter.h"
#include "script/engine/ScriptRuntime.h"

namespace {

constexpr size_t kNativeSlot = 0;

// The function being called, while its native runs: the engine keeps the
// callee in the slot that the result overwrites.
thread_local JS::Rooted<JSObject*>* t_Callee = nullptr;

// Every function and accessor that native code defines enters here: the
// native's own function sits in the engine function's reserved slot. A
// native's failure is the script's exception, which the script may catch.
bool NativeTrampoline(JSContext* cx, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    auto native =
        reinterpret_cast<ScriptNative>(js::GetFunctionNativeReserved(&args.callee(), kNativeSlot).toPrivate());
    JS::Rooted<JSObject*> callee(cx, &args.callee());
    JS::Rooted<JSObject*>* const outerCallee = t_Callee;
    t_Callee = &callee;
    // The result slot holds the callee until written: a native that writes
    // nothing gives undefined.
    args.rval().setUndefined();
    CScriptCallArgs scriptArgs(&args);
    bool ok = ScriptAdapter::RunGuarded([&] { return native(scriptArgs); });
    t_Callee = outerCallee;
    // An engine call inside the native that failed leaves its exception:
    // the call fails with it rather than have it surface somewhere unrelated.
    return ok && !JS_IsExceptionPending(cx);
}

}  // namespace

CString CScriptCallArgs::CalleeName() const
{
    JSFunction* function = t_Callee ? JS_GetObjectFunction(t_Callee->get()) : nullptr;
    JSString* id = function ? JS_GetFunctionId(function) : nullptr;
    return id ? ScriptAdapter::TextOf(CScriptRuntime::ForThisThread().GetJSContext(), id) : CString();
}

JSObject* ScriptAdapter::NewNativeFunction(JSContext* cx, const CString& name, ScriptNative native, unsigned argCount)
{
    std::string utf8Name = Utf16ToUtf8(name.GetText(), static_cast<size_t>(name.GetLength()));
    JSFunction* function = js::NewFunctionWithReserved(cx, &NativeTrampoline, argCount, 0, utf8Name.c_str());
    if (!function)
        return nullptr;
    JSObject* object = JS_GetFunctionObject(function);
    js::SetFunctionNativeReserved(object, kNativeSlot, JS::PrivateValue(reinterpret_cast<void*>(native)));
    return object;
}

CScriptEngine::~CScriptEngine()
{
    try {
        Shutdown();
    } catch (...) {
        // Deleted on a thread that is not the engine's: its roots belong to
        // another thread's engine context and cannot be touched from here, so
        // they are left to that context's end.
        ZV_LOG(0, u"the script engine was deleted on a thread not its own; its scripts are left behind");
        m_GlobalContext.Take();
        m_GlobalObject.Take();
        m_Contexts.clear();
    }
}

bool CScriptEngine::Initialize(int32_t maxBytes, int32_t stackChunkSize)
{
    m_StackChunkSize = stackChunkSize;
    CScriptRuntime& runtime = CScriptRuntime::ForThisThread();
    JSContext* cx = runtime.GetJSContext();
    if (maxBytes > 0)
        JS_SetGCParameter(cx, JSGC_MAX_BYTES, static_cast<uint32_t>(maxBytes));
    m_GlobalContext.Reset(new CGlobalScriptContext(&runtime, stackChunkSize));
    m_GlobalContext->SetTimeLimit(m_TimeLimit);
    m_GlobalObject.Reset(new CGlobalScriptObject(m_GlobalContext.Get()));
    m_Runtime = &runtime;
    // The standard classes (Object, Array, Math, Intl...) are made when a
    // script first names or lists them, through the global's class hooks:
    // making them all here took longer than the rest of the engine's start.
    return true;
}

bool CScriptEngine::IsOnOwnThread() const
{
    return m_Runtime && CScriptRuntime::ExistingForThisThread() == m_Runtime;
}

void CScriptEngine::Shutdown()
{
    if (m_Runtime)
        m_Runtime->CheckThread();
    for (auto& [key, context] : m_Contexts)
        delete context;
    m_Contexts.clear();
    m_GlobalContext.Reset();
    m_GlobalObject.Reset();
    // The presentation's objects go now, while what their natives refer to
    // (the player, its event poster) still exists.
    if (m_Runtime)
        JS_GC(m_Runtime->GetJSContext());
    m_Runtime = nullptr;
}

CScriptContext* CScriptEngine::FindContext(int32_t key) const
{
    auto found = m_Contexts.find(key);
    return found == m_Contexts.end() ? nullptr : found->second;
}

bool CScriptEngine::ExecuteScript(const CString& fileName, const CString& script, CBaseScriptObject* scope, int32_t key)
{
    if (!m_Runtime)
        return false;
    FlushPendingDestroys();
    auto found = m_Contexts.find(key);
    if (found == m_Contexts.end()) {
        auto* context = new CScriptContext(m_Runtime, m_GlobalObject.GetChecked(), m_StackChunkSize);
        context->SetTimeLimit(m_TimeLimit);
        found = m_Contexts.emplace(key, context).first;
    }
    ZV_CHECK(found->second != nullptr, kErrorScriptEngine, "no script context for the key");
    CString result;
    return found->second->Evaluate(fileName, script, scope, &result);
}

bool CScriptEngine::ScheduleContextDestroy(int32_t key)
{
    if (!m_Runtime)
        return false;
    FlushPendingDestroys();
    if (!DestroyContext(key))
        m_PendingDestroys.push_back(key);
    return true;
}

bool CScriptEngine::DestroyContext(int32_t key)
{
    if (!m_Runtime || m_Busy)
        return false;
    auto found = m_Contexts.find(key);
    if (found == m_Contexts.end())
        return false;
    CScriptContext* context = found->second;
    m_Contexts.erase(found);
    delete context;
    return true;
}

void CScriptEngine::FlushPendingDestroys()
{
    if (!m_Runtime || m_Busy || m_PendingDestroys.empty())
        return;
    std::vector<int32_t> keys;
    keys.swap(m_PendingDestroys);
    for (int32_t key : keys)
        DestroyContext(key);
}

bool CScriptEngine::GetFunctionCount(int32_t key, int32_t* count) const
{
    if (!count)
        return false;
    *count = 0;
    CScriptContext* context = FindContext(key);
    if (!context)
        return false;
    *count = context->GetFunctionCount();
    return true;
}

bool CScriptEngine::GetFunctionName(int32_t key, int32_t index, CString* name) const
{
    *name = CString();
    CScriptContext* context = FindContext(key);
    return context && context->GetFunctionName(index, name);
}

bool CScriptEngine::DefineGlobalFunction(const CString& name, ScriptNative native, uint16_t argCount)
{
    CGlobalScriptObject* globalNative = m_GlobalObject.GetChecked();
    m_Runtime->CheckThread();
    JSContext* cx = m_Runtime->GetJSContext();
    JS::RootedObject global(cx, ScriptAdapter::ObjectOf(globalNative));
    JSAutoRealm realm(cx, global);
    JS::RootedObject function(cx, ScriptAdapter::NewNativeFunction(cx, name, native, argCount));
    if (function && JS_DefineUCProperty(cx, global, name.GetText(), static_cast<size_t>(name.GetLength()), function, 0))
        return true;
    JS_ClearPendingException(cx);
    return false;
}

bool CScriptEngine::DefineGlobalAccessor(const CString& name, ScriptNative getter)
{
    CGlobalScriptObject* globalNative = m_GlobalObject.GetChecked();
    m_Runtime->CheckThread();
    JSContext* cx = m_Runtime->GetJSContext();
    JS::RootedObject global(cx, ScriptAdapter::ObjectOf(globalNative));
    JSAutoRealm realm(cx, global);
    JS::RootedObject function(cx, ScriptAdapter::NewNativeFunction(cx, name, getter, 0));
    if (function && JS_DefineUCProperty(cx, global, name.GetText(), static_cast<size_t>(name.GetLength()), function,
                                        nullptr, JSPROP_ENUMERATE))
        return true;
    JS_ClearPendingException(cx);
    return false;
}

bool CScriptEngine::EvaluateInGlobal(const CString& fileName, const CString& script, bool* errorOccurred,
                                     CString* result, CBaseScriptObject* scope)
{
    if (!m_GlobalObject || !m_GlobalContext)
        return false;
    if (!scope)
        scope = m_GlobalObject.Get();
    return m_GlobalContext->EvaluateCapturingErrors(fileName, script, scope, errorOccurred, result);
}

bool CScriptEngine::CompileInGlobal(const CString& fileName, const CString& script, CString* message, int32_t* line)
{
    return m_GlobalContext && m_GlobalContext->Compile(fileName, script, message, line);
}

bool CScriptEngine::GetLastError(int32_t* line, CString* file, CString* message) const
{
    return m_GlobalContext && m_GlobalContext->GetLastError(line, file, message);
}

bool CScriptEngine::CallFunction(int32_t key, const CString& name, CBaseScriptObject* argument, bool* cancel)
{
    BusyFlagGuard busy(m_Busy);
    CScriptContext* context = m_Runtime ? FindContext(key) : nullptr;
    return context && context->CallFunction(name, argument, cancel);
}

bool CScriptEngine::CallFunction2(int32_t key, const CString& name, const CString& first, const CString& second)
{
    BusyFlagGuard busy(m_Busy);
    CScriptContext* context = m_Runtime ? FindContext(key) : nullptr;
    return context && context->CallFunction2(name, first, second);
}

bool CScriptEngine::CallFunctionWithAttributes(int32_t key, const CString& name, const CAttribute* arguments,
                                               int32_t count, bool* cancel)
{
    BusyFlagGuard busy(m_Busy);
    CScriptContext* context = m_Runtime ? FindContext(key) : nullptr;
    return context && context->CallFunctionWithAttributes(name, arguments, count, cancel);
}

bool CScriptEngine::CallFunctionByIndex(int32_t key, int32_t index)
{
    BusyFlagGuard busy(m_Busy);
    CScriptContext* context = m_Runtime ? FindContext(key) : nullptr;
    return context && context->CallFunctionByIndex(index);
}

void CScriptEngine::SetTimeLimit(std::chrono::milliseconds limit)
{
    m_TimeLimit = limit;
    if (m_GlobalContext)
        m_GlobalContext->SetTimeLimit(limit);
    for (auto& [key, context] : m_Contexts) {
        if (context)
            context->SetTimeLimit(limit);
    }
}
