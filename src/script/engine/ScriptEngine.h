// The script engine of one presentation: its global object and global
// context, and one script context per key (the DOM manager keys behaviours by
// component id). Used from one thread: the one that initialised it.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

#include "foundation/text/CString.h"
#include "foundation/values/AutoPtr.h"
#include "script/engine/GlobalScriptObject.h"
#include "script/engine/ScriptContext.h"
#include "script/engine/ScriptValue.h"

class CAttribute;
class CBaseScriptObject;
class CScriptRuntime;

// Sets a flag for its lifetime and restores the saved value after.
class BusyFlagGuard {
public:
    explicit BusyFlagGuard(bool& flag) : m_Flag(flag), m_Saved(flag) { flag = true; }
    ~BusyFlagGuard() { m_Flag = m_Saved; }
    BusyFlagGuard(const BusyFlagGuard&) = delete;
    BusyFlagGuard& operator=(const BusyFlagGuard&) = delete;

private:
    bool& m_Flag;
    bool m_Saved;
};

class CScriptEngine {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{10000};
    // A limit of zero: no call into script is stopped for its time.
    static constexpr std::chrono::milliseconds kNoTimeLimit{0};

    CScriptEngine() = default;
    virtual ~CScriptEngine();
    CScriptEngine(const CScriptEngine&) = delete;
    CScriptEngine& operator=(const CScriptEngine&) = delete;

    // maxBytes caps the engine's heap; the stack chunk size is kept for
    // contexts. False when the standard classes could not be added.
    bool Initialize(int32_t maxBytes, int32_t stackChunkSize);
    void Shutdown();

    bool ExecuteScript(const CString& fileName, const CString& script, CBaseScriptObject* scope, int32_t key);
    bool ScheduleContextDestroy(int32_t key);
    bool GetFunctionCount(int32_t key, int32_t* count) const;
    bool GetFunctionName(int32_t key, int32_t index, CString* name) const;
    // Defines a function, or a read-only accessor, on the global object.
    bool DefineGlobalFunction(const CString& name, ScriptNative native, uint16_t argCount);
    bool DefineGlobalAccessor(const CString& name, ScriptNative getter);
    bool EvaluateInGlobal(const CString& fileName, const CString& script, bool* errorOccurred, CString* result,
                          CBaseScriptObject* scope = nullptr);
    bool CompileInGlobal(const CString& fileName, const CString& script, CString* message, int32_t* line);
    bool GetLastError(int32_t* line, CString* file, CString* message) const;
    bool CallFunction(int32_t key, const CString& name, CBaseScriptObject* argument, bool* cancel = nullptr);
    bool CallFunction2(int32_t key, const CString& name, const CString& first, const CString& second);
    bool CallFunctionByIndex(int32_t key, int32_t index);
    bool CallFunctionWithAttributes(int32_t key, const CString& name, const CAttribute* arguments, int32_t count,
                                    bool* cancel);

    // How long one call into script may run before it is stopped with a
    // script error (a setting; 10 s unless changed; kNoTimeLimit for none).
    void SetTimeLimit(std::chrono::milliseconds limit);
    std::chrono::milliseconds GetTimeLimit() const { return m_TimeLimit; }

    CGlobalScriptObject* GetGlobalObject() const { return m_GlobalObject.Get(); }
    CGlobalScriptContext* GetGlobalContext() const { return m_GlobalContext.Get(); }
    bool IsInitialized() const { return m_Runtime != nullptr; }
    // Whether the calling thread is the one the engine was initialised on
    // (reads nothing of the engine's thread, which may have ended).
    bool IsOnOwnThread() const;

private:
    bool DestroyContext(int32_t key);
    void FlushPendingDestroys();
    CScriptContext* FindContext(int32_t key) const;

    int32_t m_StackChunkSize = 1024;
    CScriptRuntime* m_Runtime = nullptr;
    AutoPtr<CGlobalScriptObject> m_GlobalObject;
    AutoPtr<CGlobalScriptContext> m_GlobalContext;
    std::map<int32_t, CScriptContext*> m_Contexts;
    bool m_Busy = false;
    std::vector<int32_t> m_PendingDestroys;
    std::chrono::milliseconds m_TimeLimit = kDefaultTimeLimit;
};
