// The script engine's values as the rest of the system sees them.
//
// A value is always reached through a slot that the engine keeps rooted (a
// native's arguments and result, or a CScriptValueHolder), so the collector
// may move what it refers to at any allocation without leaving us a stale
// pointer. Only the engine adapter looks inside.
#pragma once

#include <cstdint>
#include <memory>

class CString;

// A rooted value slot; cheap to copy, valid as long as its slot lives.
class CScriptValueRef {
public:
    explicit CScriptValueRef(void* slot) : m_Slot(slot) {}
    void* GetSlot() const { return m_Slot; }

    bool IsUndefined() const;
    bool IsNull() const;
    bool IsBoolean() const;
    bool IsInt32() const;
    bool IsNumber() const;  // integer or double
    bool IsString() const;
    bool IsObject() const;
    bool IsFunction() const;
    void SetUndefined();
    void SetNull();
    void Assign(CScriptValueRef other);
    // The same value (the same object for objects).
    bool IsSameAs(CScriptValueRef other) const;

private:
    void* m_Slot;
};

// A value held by native code across calls into the engine. Must be made and
// dropped on the thread whose engine made it.
class CScriptValueHolder {
public:
    CScriptValueHolder();
    ~CScriptValueHolder();
    CScriptValueHolder(const CScriptValueHolder&) = delete;
    CScriptValueHolder& operator=(const CScriptValueHolder&) = delete;

    CScriptValueRef Ref() const { return CScriptValueRef(m_Value); }

private:
    struct Slot;
    struct SlotDeleter {
        void operator()(Slot* slot) const;
    };
    std::unique_ptr<Slot, SlotDeleter> m_Slot;
    void* m_Value;  // the rooted value inside m_Slot
};

// The arguments of a call from a script into native code.
class CScriptCallArgs {
public:
    explicit CScriptCallArgs(void* callArgs) : m_CallArgs(callArgs) {}

    uint32_t Count() const;
    // The i-th argument; undefined past the end. Read only.
    CScriptValueRef Arg(uint32_t index) const;
    // Where the native puts its result (undefined unless it writes one).
    CScriptValueRef Result() const;
    // The object the native was called on.
    CScriptValueRef This() const;
    // The called function's own name (one native may serve many names).
    CString CalleeName() const;

private:
    void* m_CallArgs;
};

// A native function, method or accessor: returns false only to stop the
// script (with an error already reported); ordinary failures report a script
// error and return true.
using ScriptNative = bool (*)(CScriptCallArgs& args);
