// Script contexts: where script text is evaluated and its functions called.
//
// A keyed context (one per behaviour) is a scope object of its own: the
// functions and variables its scripts declare become that object's
// properties, out of sight of other keys; names still resolve through the
// presentation's global object. The global context evaluates on the global
// object itself and can capture errors instead of reporting them.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/text/CString.h"
#include "script/engine/ScriptErrors.h"
#include "script/engine/ScriptValue.h"

class CAttribute;
class CBaseScriptObject;
class CGlobalScriptContext;
class CGlobalScriptObject;
class CScriptRuntime;

class CScriptContext {
public:
    // The context's own scope object is made in the global object's realm.
    CScriptContext(CScriptRuntime* runtime, CGlobalScriptObject* globalObject, int32_t stackChunkSize);
    virtual ~CScriptContext();
    CScriptContext(const CScriptContext&) = delete;
    CScriptContext& operator=(const CScriptContext&) = delete;

    virtual bool IsGlobal() const { return false; }
    // Passes an error to the global object's error sink.
    virtual void ReportError(const CScriptErrorRecord& report);

    // Runs a script on the scope (null: the context's own scope), collects the
    // names of the functions it declared and gives its value as text (left as
    // it was for undefined and null). False when the script failed; the error
    // has then been reported.
    bool Evaluate(const CString& fileName, const CString& script, CBaseScriptObject* scope, CString* result);
    bool CollectFunctionNames();
    int32_t GetFunctionCount() const { return static_cast<int32_t>(m_FunctionNames.size()); }
    bool GetFunctionName(int32_t index, CString* name) const;

    // Calls a function of the scope object; false (with the error reported)
    // when the call failed or there is no such function. *cancel (when
    // given) becomes the negated answer unless the function answered
    // undefined or null.
    bool CallFunction(const CString& name, CBaseScriptObject* argument, bool* cancel = nullptr);
    bool CallFunction2(const CString& name, const CString& first, const CString& second);
    bool CallFunctionByIndex(int32_t index);
    // Calls with the values as arguments; *cancel (when given) becomes the
    // negated answer unless the function answered undefined or null.
    bool CallFunctionWithAttributes(const CString& name, const CAttribute* arguments, int32_t count, bool* cancel);
    // Calls a function value on the object (the global object when null)
    // with the argument (null when none); *cancel as above.
    bool CallFunctionValue(CScriptValueRef function, CBaseScriptObject* self, CBaseScriptObject* argument,
                           bool* cancel);

    // Raises kErrorScriptEngine when the context has no global object.
    CGlobalScriptObject* GetGlobalNative() const;
    void SetGlobalObject(CGlobalScriptObject* globalObject) { m_GlobalObject = globalObject; }
    CScriptRuntime* GetRuntime() const { return m_Runtime; }
    void SetTimeLimit(std::chrono::milliseconds limit) { m_TimeLimit = limit; }
    std::chrono::milliseconds GetTimeLimit() const { return m_TimeLimit; }

    // The context whose script runs innermost on this thread, or null.
    static CScriptContext* Current();
    // The global context of the presentation whose script runs now, or null.
    static CGlobalScriptContext* GetGlobalScriptContext();
    // Reports the text of a script error code, with the running script's
    // place, through the context's error path; the script goes on.
    static void RaiseScriptError(CScriptContext* context, int32_t code);
    // The same with a message of the caller's, used as it stands.
    static void ReportMessage(CScriptContext* context, const CString& message);
    // Reports the exception pending on this thread's engine, if any, through
    // the current context's error path, and clears it.
    static void ReportPendingException();

protected:
    // Reports what made an engine call fail: the pending exception, or the
    // time limit's stop.
    void ReportFailure();

    CScriptRuntime* m_Runtime;
    CGlobalScriptObject* m_GlobalObject;
    CBaseScriptObject* m_Scope = nullptr;  // scope of the last Evaluate, not owned
    std::vector<CString> m_FunctionNames;
    std::chrono::milliseconds m_TimeLimit{10000};

private:
    friend struct CScriptContextAccess;
    struct Roots;
    struct RootsDeleter {
        void operator()(Roots* roots) const;
    };
    std::unique_ptr<Roots, RootsDeleter> m_Roots;  // the own scope object
};

class CGlobalScriptContext : public CScriptContext {
public:
    CGlobalScriptContext(CScriptRuntime* runtime, int32_t stackChunkSize);

    bool IsGlobal() const override { return true; }
    void ReportError(const CScriptErrorRecord& report) override;

    // A full collection, or one only when the engine thinks it due.
    void DoGarbageCollection(bool maybe);
    // The collected heap of the runtime: bytes in use, and the limit set
    // when the engine started.
    uint32_t GetHeapBytes() const;
    uint32_t GetHeapLimit() const;
    // Evaluates with errors captured: *errorOccurred and the message in *result.
    bool EvaluateCapturingErrors(const CString& fileName, const CString& script, CBaseScriptObject* scope,
                                 bool* errorOccurred, CString* result);
    // Syntax check only.
    bool Compile(const CString& fileName, const CString& script, CString* message, int32_t* line);
    bool GetLastError(int32_t* line, CString* file, CString* message) const;
    void ResetError(bool capture);

private:
    bool m_CaptureErrors = false;
    bool m_ErrorOccurred = false;
    int32_t m_ErrorLine = 0;
    CString m_ErrorFile;
    CString m_ErrorMessage;
};
