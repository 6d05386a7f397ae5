// Script errors: what native script code throws, the table of their texts,
// one error's record, and the sink that takes every error to the host.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"

// Failures of script objects and the DOM, and of the engine, its contexts and
// the global object.
constexpr uint32_t kErrorScriptObject = 0x80043C8Cu;
constexpr uint32_t kErrorScriptEngine = 0x80043C8Du;

// Thrown by value by native script code with an index into the error texts;
// the code that called the native from the engine turns it into a script error.
class CScriptErrorException {
public:
    explicit CScriptErrorException(int32_t code) : m_Code(code) {}
    int32_t GetCode() const { return m_Code; }

private:
    int32_t m_Code;
};

// Thrown by a method called on an object that is not of its class: the call
// does nothing, reports nothing and gives undefined.
class CForeignThisException {};

// Thrown when the engine refused to convert a script's value: its exception
// is pending, and the call from script fails with it.
class CScriptPendingException {};

enum EScriptErrorCode : int32_t {
    kScriptErrorGeneral = 0,
    kScriptErrorArgumentCount = 1,
    kScriptErrorTypeAssignment = 2,
    kScriptErrorInvalidArgument = 3,
    kScriptErrorInitialization = 4,
    kScriptErrorAssetDeprecated = 5,
    kScriptErrorEmptyImage = 6,
    kScriptErrorEmptyBehavior = 7,
    kScriptErrorProtocol = 8,
};

// The texts of the codes above, in code order.
extern const char16_t* const kScriptErrorTexts[];
extern const uint32_t kScriptErrorTextCount;
// The text of a code outside any table.
extern const char16_t kUnknownScriptErrorText[];
// The message of a script stopped for running longer than the limit.
extern const char16_t kScriptTimeLimitText[];

// One script error as the engine describes it. Line and column count from 1;
// 0 when the engine did not know the place.
struct CScriptErrorRecord {
    int32_t errorNumber = 0;
    CString message;
    CString file;
    int32_t line = 0;
    int32_t column = 0;
};

// Where script errors end: the DOM manager, which shows them through the host.
class IScriptErrorSink {
public:
    virtual ~IScriptErrorSink() = default;
    virtual void OnScriptError(int32_t errorNumber, int32_t reserved1, const CString& message, const CString& file,
                               int32_t reserved2, int32_t line) = 0;
};
