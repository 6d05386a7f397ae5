// The one error path of the system's own code.
//
// Every failure is a CZVExceptionClass thrown by value and caught by
// reference, raised through ThrowZVException (always) or ThrowIfFailed (when a
// result is negative). Codes are HRESULT-like: 0x80004005 is the generic
// failure; module failures are 0x8004NNNN with NNNN the module's decimal number
// written in hexadecimal; an empty owning pointer raises 0xFFFFFFFF.
//
// A throw may add a short static text saying why ("a name outside a parameter
// group"): codes stay what callers and tables test, the reason tells two
// failures of one code apart in tests and logs. Only string literals are kept.
// Where the cause is known only at run time (a server's status, the failure
// beneath), SetDetail adds it as a short text of its own, kept in the object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/errors/LazyStackText.h"

constexpr uint32_t kErrorGeneric = 0x80004005u;
constexpr uint32_t kErrorEmptyPointer = 0xFFFFFFFFu;

// The failure code of a module's decimal error number (21601 -> 0x80045461).
constexpr uint32_t ModuleErrorCode(uint32_t decimalNumber)
{
    return 0x80040000u | (decimalNumber & 0xFFFFu);
}

// Abstract base of the system's exceptions; CIOException derives from it too,
// so a handler for CZVExceptionClass does not catch stream failures.
class CZevroException {
public:
    virtual ~CZevroException() = default;
    virtual const char16_t* GetText() const = 0;
};

class CZVExceptionClass : public CZevroException {
public:
    static constexpr int kFileChars = 260;
    static constexpr int kMessageChars = 2048;
    static constexpr int kStackBytes = static_cast<int>(CLazyStackText::kTextBytes);
    static constexpr int kDetailBytes = 160;

    CZVExceptionClass(const char16_t* file, int32_t line, uint32_t code, int32_t cause, const char* reason = nullptr);
    CZVExceptionClass(const char* file, int32_t line, uint32_t code, int32_t cause, const char* reason = nullptr);
    CZVExceptionClass(const CZVExceptionClass&) = default;
    CZVExceptionClass& operator=(const CZVExceptionClass&) = default;
    ~CZVExceptionClass() override = default;

    // The message; empty for every exception the throw functions raise.
    const char16_t* GetText() const override { return m_Message; }

    uint32_t GetCode() const { return m_Code; }
    int32_t GetCause() const { return m_Cause; }
    int32_t GetLine() const { return m_Line; }
    uint32_t GetSubCode() const { return m_SubCode; }
    const char16_t* GetFile() const { return m_File; }
    // The call stack where the failure was raised, made into text on the
    // first read.
    const char* GetStackText() const { return m_Stack.GetText(); }
    // Why the throw happened; "" when the thrower gave no reason.
    const char* GetReason() const { return m_Reason; }
    // What lies beneath the reason, for logs; "" when nothing was added.
    const char* GetDetail() const { return m_Detail; }
    // Keeps a copy of the text, cut to fit; null clears it.
    void SetDetail(const char* detail);

private:
    void Fill(int32_t line, uint32_t code, int32_t cause, const char* reason);

    // Texts live inside the object: building and copying allocates nothing.
    char16_t m_File[kFileChars];
    char16_t m_Message[kMessageChars];
    CLazyStackText m_Stack;
    uint32_t m_Code;
    int32_t m_Cause;
    int32_t m_Line;
    uint32_t m_SubCode;
    const char* m_Reason;  // static text, never freed
    char m_Detail[kDetailBytes];
};

// A reason is a string literal; anything else after the code is accepted and ignored.
template <class T>
constexpr const char* ReasonOf(const T&)
{
    return nullptr;
}
template <std::size_t N>
constexpr const char* ReasonOf(const char (&text)[N])
{
    return text;
}
template <class First, class... Rest>
constexpr const char* FirstReasonOf(const First& first, const Rest&...)
{
    return ReasonOf(first);
}
constexpr const char* FirstReasonOf()
{
    return nullptr;
}

// Always throws, with cause 1.
template <class File, class... Extra>
[[noreturn]] void ThrowZVException(const File* file, int32_t line, uint32_t code, const Extra&... extra)
{
    throw CZVExceptionClass(file, line, code, 1, FirstReasonOf(extra...));
}

// Always throws, with cause 1 and the detail given (copied; null for none).
template <class File, std::size_t N>
[[noreturn]] void ThrowZVExceptionWithDetail(const File* file, int32_t line, uint32_t code, const char (&reason)[N],
                                             const char* detail)
{
    CZVExceptionClass failure(file, line, code, 1, reason);
    failure.SetDetail(detail);
    throw failure;
}

// Throws when result is negative, keeping the result as the cause.
template <class File, class... Extra>
void ThrowIfFailed(int32_t result, const File* file, int32_t line, uint32_t code, const Extra&... extra)
{
    if (result < 0)
        throw CZVExceptionClass(file, line, code, result, FirstReasonOf(extra...));
}

// ZV_THROW(code) or ZV_THROW(code, "reason"); likewise ZV_CHECK and ZV_THROW_IF_FAILED.
#define ZV_THROW(code, ...) ThrowZVException(__FILE__, __LINE__, (code)__VA_OPT__(, ) __VA_ARGS__)
#define ZV_THROW_IF_FAILED(result, code, ...) \
    ThrowIfFailed(static_cast<int32_t>(result), __FILE__, __LINE__, (code)__VA_OPT__(, ) __VA_ARGS__)
// ZV_THROW_DETAIL(code, "reason", detail): a reason and a run-time detail.
#define ZV_THROW_DETAIL(code, reason, detail) ThrowZVExceptionWithDetail(__FILE__, __LINE__, (code), reason, detail)
// Throws when a condition is false.
#define ZV_CHECK(condition, code, ...)                                              \
    do {                                                                            \
        if (!(condition))                                                           \
            ThrowZVException(__FILE__, __LINE__, (code)__VA_OPT__(, ) __VA_ARGS__); \
    } while (0)
