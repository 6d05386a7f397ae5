/*
 * Runs script text and calls script functions on a context's scope object, and turns engine
 * failures into error reports. Each evaluation or call first builds a CContextCall, which checks
 * the thread, enters the presentation's realm and picks the scope; the script then runs inside a
 * CRunScope carrying the context and its time limit. Evaluate remembers its scope, so later calls
 * by name look there. Failures go through ReportFailure to the virtual ReportError, which passes
 * them to the global object or, in a global context that is capturing, stores them for the caller.
 */
#include "script/engine/ScriptContext.h"

#include "foundation/errors/ZVException.h"
#include "foundation/text/TextConvert.h"
#include "foundation/threads/Profiler.h"
#include "properties/attributes/Attribute.h"
#include "script/engine/BaseScriptObject.h"
#include "script/engine/GlobalScriptObject.h"
#include "script/engine/JsAdapter.h"
#include "script/engine/ScriptRuntime.h"
#include "script/engine/ScriptTypeConverter.h"

// Holds the context's own scope object as a garbage collection root for as long as the context
// lives. A plain pointer would neither keep the object alive nor follow it when the collector
// moves it.
struct CScriptContext::Roots {
    Roots(JSContext* cx, JSObject* scope) : scope(cx, scope) {}
    JS::PersistentRooted<JSObject*> scope;
};

// Defined here, where Roots is a complete type; the header only declares it.
void CScriptContext::RootsDeleter::operator()(Roots* roots) const
{
    delete roots;
}

// Reaches the private parts of a context from the adapter's helpers below.
struct CScriptContextAccess {
    // Picks the scope in order: the object given to the last Evaluate if it has a script object,
    // then the context's own scope object, then the global object. A global context is built
    // without an own scope, so it ends at the last choice unless Evaluate was given one.
    static JSObject* ScopeObject(const CScriptContext& context)
    {
        if (context.m_Scope) {
            if (JSObject* object = ScriptAdapter::ObjectOf(context.m_Scope))
                return object;
        }
        if (context.m_Roots)
            return context.m_Roots->scope;
        return ScriptAdapter::ObjectOf(context.GetGlobalNative());
    }
};

namespace {

// What every evaluation and call shares: the thread check, the realm of the
// presentation and the scope object.
class CContextCall {
public:
    // The members are initialised in the order they are declared, and that order matters: the
    // thread check comes before any use of the engine, and the realm is entered before the scope
    // is looked up. Rooted values must also go in reverse order of creation, so this object
    // belongs on the stack.
    explicit CContextCall(const CScriptContext& context)
        : m_Cx(Checked(context)->GetJSContext()),
          m_Global(m_Cx, ScriptAdapter::ObjectOf(context.GetGlobalNative())),
          m_Realm(m_Cx, m_Global),
          m_Scope(m_Cx, CScriptContextAccess::ScopeObject(context))
    {
    }
    JSContext* Cx() const { return m_Cx; }
    JS::HandleObject Global() const { return m_Global; }
    JS::HandleObject Scope() const { return m_Scope; }

private:
    // Static because it runs while the first member is still being initialised. It throws for a
    // missing engine before the thread check would use it.
    static CScriptRuntime* Checked(const CScriptContext& context)
    {
        CScriptRuntime* runtime = context.GetRuntime();
        ZV_CHECK(runtime != nullptr, kErrorScriptEngine, "a script context without an engine");
        runtime->CheckThread();
        return runtime;
    }

    JSContext* m_Cx;
    JS::RootedObject m_Global;
    JSAutoRealm m_Realm;
    JS::RootedObject m_Scope;
};

// Script text borrowed as the engine's source, with the file name in UTF-8.
class CScriptSource {
public:
    // The engine reads the script's characters in place, so the script string must stay alive and
    // unchanged while this object is in use.
    CScriptSource(JSContext* cx, const CString& fileName, const CString& script)
        : m_FileName(Utf16ToUtf8(fileName.GetText(), static_cast<size_t>(fileName.GetLength()))), m_Options(cx)
    {
        m_Options.setFileAndLine(m_FileName.c_str(), 1);
        m_Ready =
            m_Source.init(cx, script.GetText(), static_cast<size_t>(script.GetLength()), JS::SourceOwnership::Borrowed);
    }
    bool IsReady() const { return m_Ready; }
    JS::CompileOptions& Options() { return m_Options; }
    JS::SourceText<char16_t>& Source() { return m_Source; }

private:
    std::string m_FileName;
    JS::CompileOptions m_Options;
    JS::SourceText<char16_t> m_Source;
    bool m_Ready = false;
};

}  // namespace

// With a global object, makes a plain object as the scope; without one, leaves the scope to be the
// global object. In that case SetGlobalObject must be called before anything is evaluated or
// called, since GetGlobalNative throws until then.
CScriptContext::CScriptContext(CScriptRuntime* runtime, CGlobalScriptObject* globalObject, int32_t /*stackChunkSize*/)
    : m_Runtime(runtime), m_GlobalObject(globalObject)
{
    ZV_CHECK(runtime != nullptr, kErrorScriptEngine, "a script context without an engine");
    runtime->CheckThread();
    if (!globalObject)
        return;  // the global context: its scope is the global object, set later
    JSContext* cx = runtime->GetJSContext();
    // A new object belongs to the realm entered when it is made, so the presentation's realm has
    // to be current here.
    JSAutoRealm realm(cx, ScriptAdapter::ObjectOf(globalObject));
    JSObject* scope = JS_NewPlainObject(cx);
    if (!scope) {
        // The failure leaves as a C++ exception, so the engine's own is cleared and cannot surface
        // in a later, unrelated call.
        JS_ClearPendingException(cx);
        ZV_THROW(kErrorScriptEngine, "no scope object for a script context");
    }
    // Rooted before any further engine call, since the collector could run in one and the local
    // pointer would not protect the object.
    m_Roots.reset(new Roots(cx, scope));
}

CScriptContext::~CScriptContext()
{
    m_Scope = nullptr;
}

CGlobalScriptObject* CScriptContext::GetGlobalNative() const
{
    ZV_CHECK(m_GlobalObject != nullptr, kErrorScriptEngine, "a script context without a global object");
    return m_GlobalObject;
}

void CScriptContext::ReportError(const CScriptErrorRecord& report)
{
    GetGlobalNative()->OnScriptError(report.errorNumber, 0, report.message, report.file, 0, report.line);
}

// The time limit is asked about only when no exception was pending, so one failure gives at most
// one report. When neither has anything to tell, nothing is reported.
void CScriptContext::ReportFailure()
{
    CScriptErrorRecord report;
    if (ScriptAdapter::TakePendingError(m_Runtime->GetJSContext(), &report) || m_Runtime->TakeTimeLimitStop(&report))
        ReportError(report);
}

bool CScriptContext::Evaluate(const CString& fileName, const CString& script, CBaseScriptObject* scope, CString* result)
{
    // Set before the CContextCall, which reads it to choose the scope. It stays set after the
    // return, so later calls by name use the same object; a null scope goes back to the context's
    // own.
    m_Scope = scope;
    CContextCall call(*this);
    JSContext* cx = call.Cx();
    CScriptSource source(cx, fileName, script);
    JS::RootedValue value(cx);
    bool ok = source.IsReady();
    if (ok) {
        CScriptRuntime::CRunScope run(*m_Runtime, this, m_TimeLimit);
        // On the global object the script runs as ordinary global code. Any other scope has to be
        // put on the environment chain, or the script's declarations would land on the global
        // object.
        if (call.Scope() == call.Global()) {
            ok = JS::Evaluate(cx, source.Options(), source.Source(), &value);
        } else {
            // The scope object on the environment chain receives the
            // script's functions and variables.
            JS::RootedObjectVector chain(cx);
            ok = chain.append(call.Scope()) && JS::Evaluate(cx, chain, source.Options(), source.Source(), &value);
        }
    }
    if (!ok) {
        ReportFailure();
        return false;
    }
    CollectFunctionNames();
    if (result && !value.isNullOrUndefined()) {
        // Converting an object can run its script's toString and so can fail. That is reported,
        // but the script itself has run, so the answer is still true and the result keeps its old
        // text.
        JSString* text = JS::ToString(cx, value);
        if (text)
            *result = ScriptAdapter::TextOf(cx, text);
        else
            ReportFailure();
    }
    return true;
}

// Appends the names of the scope's enumerable own properties that hold functions. After "function
// a(){} var b = 1; var c = a;" on a fresh scope these are a and c; a function bound with let or
// const is no property of the scope and is not found. Nothing is removed here, so an index already
// handed out keeps its name.
bool CScriptContext::CollectFunctionNames()
{
    CContextCall call(*this);
    JSContext* cx = call.Cx();
    JS::Rooted<JS::IdVector> ids(cx, JS::IdVector(cx));
    if (!JS_Enumerate(cx, call.Scope(), &ids)) {
        JS_ClearPendingException(cx);
        ZV_THROW(kErrorScriptEngine, "the scope's names could not be listed");
    }
    JS::RootedValue value(cx);
    JS::RootedId id(cx);
    for (size_t i = 0; i < ids.length(); ++i) {
        id = ids[i];
        if (!id.isString())
            continue;  // element indexes and symbols name no declared function
        // Reading a property may run a getter that throws; the error is reported and the remaining
        // names are still collected.
        if (!JS_GetPropertyById(cx, call.Scope(), id, &value)) {
            ReportFailure();
            continue;
        }
        if (value.isObject() && JS_ObjectIsFunction(&value.toObject()))
            m_FunctionNames.push_back(ScriptAdapter::TextOf(cx, id.toString()));
    }
    return true;
}

bool CScriptContext::GetFunctionName(int32_t index, CString* name) const
{
    if (index < 0 || index >= GetFunctionCount())
        return false;
    *name = m_FunctionNames[static_cast<size_t>(index)];
    return true;
}

namespace {

// Calls a function of the scope object by name; the engine's own TypeError
// covers a name that is not a function.
bool CallByName(CScriptContext& context, CScriptRuntime& runtime, const CContextCall& call, const CString& name,
                const JS::HandleValueArray& args, JS::MutableHandleValue result)
{
    JSContext* cx = call.Cx();
    JS::RootedValue function(cx);
    if (!JS_GetUCProperty(cx, call.Scope(), name.GetText(), static_cast<size_t>(name.GetLength()), &function))
        return false;
    CScriptRuntime::CRunScope run(runtime, &context, context.GetTimeLimit());
    // The scope object is also the function's "this".
    return JS_CallFunctionValue(cx, call.Scope(), function, args, result);
}

// For callers that have no use for the function's answer.
template <size_t N>
bool CallByName(CScriptContext& context, CScriptRuntime& runtime, const CContextCall& call, const CString& name,
                JS::RootedValueArray<N>& args)
{
    JS::RootedValue result(call.Cx());
    return CallByName(context, runtime, call, name, JS::HandleValueArray(args), &result);
}

// A handler asks its caller to stop by answering false.
void TakeCancel(JS::HandleValue result, bool* cancel)
{
    // Ordinary script truth decides: an answer of false, 0 or an empty string sets *cancel to
    // true, while 1 or true sets it to false. With no answer *cancel is untouched, so the caller
    // has to initialise it.
    if (cancel && !result.isNullOrUndefined())
        *cancel = !JS::ToBoolean(result);
}

}  // namespace

bool CScriptContext::CallFunction(const CString& name, CBaseScriptObject* argument, bool* cancel)
{
    CContextCall call(*this);
    JS::RootedValueArray<1> args(call.Cx());
    // The function gets one argument in either case, null standing for no object, so a handler can
    // test its parameter.
    if (argument)
        argument->GetScriptValue(ScriptAdapter::RefOf(args[0]));
    else
        args[0].setNull();
    JS::RootedValue result(call.Cx());
    if (CallByName(*this, *m_Runtime, call, name, JS::HandleValueArray(args), &result)) {
        TakeCancel(result, cancel);
        return true;
    }
    ReportFailure();
    return false;
}

bool CScriptContext::CallFunction2(const CString& name, const CString& first, const CString& second)
{
    CContextCall call(*this);
    JSContext* cx = call.Cx();
    JS::RootedValueArray<2> args(cx);
    JSString* firstText = ScriptAdapter::NewString(cx, first);
    // Stored in the rooted array at once, because making the second string may run the collector.
    if (firstText)
        args[0].setString(firstText);
    // Skipped when the first string failed: that error is still pending and is the one to report.
    JSString* secondText = firstText ? ScriptAdapter::NewString(cx, second) : nullptr;
    if (secondText)
        args[1].setString(secondText);
    if (secondText && CallByName(*this, *m_Runtime, call, name, args))
        return true;
    ReportFailure();
    return false;
}

bool CScriptContext::CallFunctionWithAttributes(const CString& name, const CAttribute* arguments, int32_t count,
                                                bool* cancel)
{
    CContextCall call(*this);
    JSContext* cx = call.Cx();
    JS::RootedValueVector args(cx);
    // A negative count is taken as 0: with -1 the array is empty, the loop below does not run, and
    // the function is called without arguments. The vector is rooted, so values already converted
    // survive a collection set off by a later conversion.
    if (!args.resize(static_cast<size_t>(count > 0 ? count : 0))) {
        ReportFailure();
        return false;
    }
    for (int32_t i = 0; i < count; ++i)
        CScriptTypeConverter::AttributeToJsval(arguments[i], ScriptAdapter::RefOf(args[static_cast<size_t>(i)]));
    JS::RootedValue result(cx);
    if (!CallByName(*this, *m_Runtime, call, name, JS::HandleValueArray(args), &result)) {
        ReportFailure();
        return false;
    }
    TakeCancel(result, cancel);
    return true;
}

bool CScriptContext::CallFunctionValue(CScriptValueRef function, CBaseScriptObject* self, CBaseScriptObject* argument,
                                       bool* cancel)
{
    CContextCall call(*this);
    JSContext* cx = call.Cx();
    JS::RootedValueArray<1> args(cx);
    if (argument)
        argument->GetScriptValue(ScriptAdapter::RefOf(args[0]));
    else
        args[0].setNull();
    // A native object may have no script object to stand for it; the global object then serves as
    // "this", as it does for a null self.
    JS::RootedObject thisObject(cx, self ? ScriptAdapter::ObjectOf(self) : call.Global().get());
    if (!thisObject)
        thisObject = call.Global();
    JS::RootedValue callee(cx, ScriptAdapter::ValueOf(function));
    JS::RootedValue result(cx);
    bool ok = false;
    {
        // The function is called by value, not through CallByName, so the run scope with the time
        // limit is opened here.
        CScriptRuntime::CRunScope run(*m_Runtime, this, m_TimeLimit);
        ok = JS_CallFunctionValue(cx, thisObject, callee, JS::HandleValueArray(args), &result);
    }
    if (!ok) {
        ReportFailure();
        return false;
    }
    TakeCancel(result, cancel);
    return true;
}

// The index yields only a name, which is looked up again on the scope. If the script has since
// assigned another function to that name, the new one is called.
bool CScriptContext::CallFunctionByIndex(int32_t index)
{
    CString name;
    if (!GetFunctionName(index, &name))
        return false;
    return CallFunction(name, nullptr);
}

// On a thread without an engine the answer is null.
CScriptContext* CScriptContext::Current()
{
    CScriptRuntime* runtime = CScriptRuntime::ExistingForThisThread();
    return runtime ? runtime->GetActiveContext() : nullptr;
}

CGlobalScriptContext* CScriptContext::GetGlobalScriptContext()
{
    CScriptContext* context = Current();
    // A null context also takes this way out and gives null. The cast relies on IsGlobal being
    // true only for a CGlobalScriptContext.
    if (!context || context->IsGlobal())
        return static_cast<CGlobalScriptContext*>(context);
    CGlobalScriptObject* global = CGlobalScriptObject::Current();
    ZV_CHECK(global != nullptr, kErrorScriptObject, "no global object reachable from script");
    // A keyed context is running, so the global context is reached through the presentation's
    // global object.
    return static_cast<CGlobalScriptContext*>(global->GetGlobalContext());
}

// A null context means the one now running; with none running either, this throws.
void CScriptContext::RaiseScriptError(CScriptContext* context, int32_t code)
{
    if (!context)
        context = Current();
    ZV_CHECK(context != nullptr, kErrorScriptEngine, "a script error outside script");
    ReportMessage(context, context->GetGlobalNative()->GetErrorText(code));
}

void CScriptContext::ReportMessage(CScriptContext* context, const CString& message)
{
    if (!context)
        context = Current();
    ZV_CHECK(context != nullptr, kErrorScriptEngine, "a script error outside script");
    CScriptErrorRecord report;
    // The text is the message itself, never a format.
    report.message = message;
    // The place is read from the engine while the script is still running, so this belongs in a
    // call made from script.
    ScriptAdapter::CurrentScriptPosition(context->m_Runtime->GetJSContext(), &report.file, &report.line,
                                         &report.column);
    context->ReportError(report);
}

void CScriptContext::ReportPendingException()
{
    CScriptRuntime* runtime = CScriptRuntime::ExistingForThisThread();
    if (!runtime)
        return;
    CScriptErrorRecord report;
    if (!ScriptAdapter::TakePendingError(runtime->GetJSContext(), &report))
        return;
    // The running context comes first, so that a global context capturing errors receives this one
    // too. Outside any run the error goes straight to the global object.
    if (CScriptContext* context = Current())
        context->ReportError(report);
    else if (CGlobalScriptObject* global = CGlobalScriptObject::Current())
        global->OnScriptError(report.errorNumber, 0, report.message, report.file, 0, report.line);
}

// The global context.

CGlobalScriptContext::CGlobalScriptContext(CScriptRuntime* runtime, int32_t stackChunkSize)
    : CScriptContext(runtime, nullptr, stackChunkSize)
{
}

// While capturing, the error is only stored and the global object hears nothing of it. Each new
// error overwrites the last, so the latest one is kept.
void CGlobalScriptContext::ReportError(const CScriptErrorRecord& report)
{
    if (!m_CaptureErrors) {
        CScriptContext::ReportError(report);
        return;
    }
    m_ErrorOccurred = true;
    m_ErrorLine = report.line;
    m_ErrorFile = report.file;
    m_ErrorMessage = report.message;
}

void CGlobalScriptContext::DoGarbageCollection(bool maybe)
{
    thread_local CProfileCounter counter(CString(u"CGlobalScriptContext::DoGarbageCollection::GC"));
    CProfileScope scope(counter);
    m_Runtime->CheckThread();
    JSContext* cx = m_Runtime->GetJSContext();
    if (maybe)
        JS_MaybeGC(cx);
    else
        JS_GC(cx);
}

uint32_t CGlobalScriptContext::GetHeapBytes() const
{
    m_Runtime->CheckThread();
    return JS_GetGCParameter(m_Runtime->GetJSContext(), JSGC_BYTES);
}

uint32_t CGlobalScriptContext::GetHeapLimit() const
{
    m_Runtime->CheckThread();
    return JS_GetGCParameter(m_Runtime->GetJSContext(), JSGC_MAX_BYTES);
}

// Captures errors for the length of one evaluation. The return value and *errorOccurred can
// differ: a script that runs to its end but reports an error on the way gives true for both, and
// *result then holds the message instead of the script's value. A C++ exception ends here and
// gives false.
bool CGlobalScriptContext::EvaluateCapturingErrors(const CString& fileName, const CString& script,
                                                   CBaseScriptObject* scope, bool* errorOccurred, CString* result)
{
    if (errorOccurred)
        *errorOccurred = false;
    ResetError(true);
    bool ok = false;
    try {
        ok = Evaluate(fileName, script, scope, result);
        if (m_ErrorOccurred) {
            if (errorOccurred)
                *errorOccurred = true;
            if (result)
                *result = m_ErrorMessage;
        }
    } catch (...) {
        ok = false;
    }
    // Reached on each path, exceptions included, so capturing does not stay on. It also wipes the
    // stored error, which is why the message is copied out before it.
    ResetError(false);
    return ok;
}

// Compiles the text in the global realm without running it, so no functions are declared or
// collected. The line and message are written only on failure.
bool CGlobalScriptContext::Compile(const CString& fileName, const CString& script, CString* message, int32_t* line)
{
    ResetError(true);
    bool ok = false;
    try {
        CContextCall call(*this);
        CScriptSource source(call.Cx(), fileName, script);
        ok = source.IsReady() && JS::Compile(call.Cx(), source.Options(), source.Source()) != nullptr;
        if (!ok) {
            // With capturing on, this stores the syntax error in the members read just below.
            ReportFailure();
            if (line)
                *line = m_ErrorLine;
            if (message)
                *message = m_ErrorMessage;
        }
    } catch (...) {
        ok = false;
    }
    ResetError(false);
    return ok;
}

// Gives the stored error without clearing it. Null pointers are skipped, and with no error stored
// the outputs are left alone.
bool CGlobalScriptContext::GetLastError(int32_t* line, CString* file, CString* message) const
{
    if (!m_ErrorOccurred)
        return false;
    if (line)
        *line = m_ErrorLine;
    if (file)
        *file = m_ErrorFile;
    if (message)
        *message = m_ErrorMessage;
    return true;
}

// Clears the stored error whether capturing is switched on or off, so one evaluation's error
// cannot be taken for the next one's.
void CGlobalScriptContext::ResetError(bool capture)
{
    m_CaptureErrors = capture;
    m_ErrorOccurred = false;
    m_ErrorLine = 0;
    m_ErrorFile = CString();
    m_ErrorMessage = CString();
}
