/*
 * Carries text, script positions, errors and values between SpiderMonkey and the script library's
 * own types. The text helpers copy engine strings into CString and back, and the error helpers
 * build on them to turn a pending exception into a plain record. CScriptValueRef's methods act
 * directly on the engine value behind the reference, while CScriptValueHolder owns a rooted slot
 * for such a reference to point at. CScriptCallArgs reads the engine's argument record in place,
 * so its references hold only while that call runs.
 */
#include "script/engine/JsAdapter.h"

#include <string>

#include "foundation/text/TextConvert.h"
#include "script/engine/ScriptRuntime.h"

namespace ScriptAdapter {

CString TextOf(JSContext* cx, JSString* string)
{
    if (!string)
        return CString();
    // A string built by concatenation may be stored in pieces. Flattening it can allocate and so
    // fail; the caller then gets an empty text.
    JSLinearString* linear = JS_EnsureLinearString(cx, string);
    if (!linear)
        return CString();
    size_t length = JS::GetLinearStringLength(linear);
    // The character pointers below lead into engine memory that a collection could move or free,
    // so nothing may allocate in the engine until the copy is made.
    JS::AutoCheckCannotGC noGC;
    if (JS::LinearStringHasLatin1Chars(linear)) {
        const JS::Latin1Char* chars = JS::GetLatin1LinearStringChars(noGC, linear);
        // Latin-1 code units are the first 256 code points: widen without sign.
        std::u16string wide(length, u'\0');
        for (size_t i = 0; i < length; ++i)
            wide[i] = chars[i];
        return CString(wide);
    }
    return CString(JS::GetTwoByteLinearStringChars(noGC, linear), static_cast<int32_t>(length));
}

// Copies by length, so zero units inside the text survive. Null when the engine has no memory for
// the string.
JSString* NewString(JSContext* cx, const CString& text)
{
    return JS_NewUCStringCopyN(cx, text.GetText(), static_cast<size_t>(text.GetLength()));
}

CString TextFromUtf8(const char* text)
{
    if (!text)
        return CString();
    return CString(Utf8ToUtf16(text, std::char_traits<char>::length(text)));
}

// The three outputs are written only on success. The engine's column is taken as counting from 0,
// so its column 0 is given as 1.
bool CurrentScriptPosition(JSContext* cx, CString* file, int32_t* line, int32_t* column)
{
    JS::AutoFilename name;
    unsigned lineNumber = 0;
    unsigned columnNumber = 0;
    if (!JS::DescribeScriptedCaller(cx, &name, &lineNumber, &columnNumber))
        return false;
    *file = TextFromUtf8(name.get());
    *line = static_cast<int32_t>(lineNumber);
    *column = static_cast<int32_t>(columnNumber) + 1;
    return true;
}

bool TakePendingError(JSContext* cx, CScriptErrorRecord* report)
{
    if (!JS_IsExceptionPending(cx))
        return false;
    JS::ExceptionStack stack(cx);
    // Stealing also clears the exception, so the report is built with none pending, even though
    // building it may run the thrown value's own toString.
    if (!JS::StealPendingExceptionStack(cx, &stack))
        return false;
    *report = CScriptErrorRecord();
    JS::ErrorReportBuilder builder(cx);
    if (!builder.init(cx, stack, JS::ErrorReportBuilder::WithSideEffects)) {
        // Making the report failed (out of memory): still an error, without details.
        JS_ClearPendingException(cx);
        report->message = CString(kUnknownScriptErrorText);
        return true;
    }
    const JSErrorReport* found = builder.report();
    // A failure of our natives shows its own text; any other exception as
    // scripts would show it ("Error: ...", "SyntaxError: ...").
    if (found && found->errorNumber == kNativeFailureErrorNumber && found->message())
        report->message = TextFromUtf8(found->message().c_str());
    else if (builder.toStringResult())
        report->message = TextFromUtf8(builder.toStringResult().c_str());
    else if (found && found->message())
        report->message = TextFromUtf8(found->message().c_str());
    if (found) {
        report->errorNumber = static_cast<int32_t>(found->errorNumber);
        report->file = TextFromUtf8(found->filename);
        report->line = static_cast<int32_t>(found->lineno);
        report->column = static_cast<int32_t>(found->column) + 1;
    }
    // Getting the report may have run script that threw again.
    JS_ClearPendingException(cx);
    return true;
}

}  // namespace ScriptAdapter

// Values seen through our own reference type.

bool CScriptValueRef::IsUndefined() const
{
    return ScriptAdapter::ValueOf(*this).isUndefined();
}
bool CScriptValueRef::IsNull() const
{
    return ScriptAdapter::ValueOf(*this).isNull();
}
bool CScriptValueRef::IsBoolean() const
{
    return ScriptAdapter::ValueOf(*this).isBoolean();
}
bool CScriptValueRef::IsInt32() const
{
    return ScriptAdapter::ValueOf(*this).isInt32();
}
bool CScriptValueRef::IsNumber() const
{
    return ScriptAdapter::ValueOf(*this).isNumber();
}
bool CScriptValueRef::IsString() const
{
    return ScriptAdapter::ValueOf(*this).isString();
}
bool CScriptValueRef::IsObject() const
{
    return ScriptAdapter::ValueOf(*this).isObject();
}
// Compares the stored values bit for bit, not by script equality: 1 held as an integer differs
// from 1 held as a double, and two separate strings of equal text differ.
bool CScriptValueRef::IsSameAs(CScriptValueRef other) const
{
    return ScriptAdapter::ValueOf(*this).get() == ScriptAdapter::ValueOf(other).get();
}
bool CScriptValueRef::IsFunction() const
{
    JS::MutableHandleValue value = ScriptAdapter::ValueOf(*this);
    return value.isObject() && JS_ObjectIsFunction(&value.toObject());
}
void CScriptValueRef::SetUndefined()
{
    ScriptAdapter::ValueOf(*this).setUndefined();
}
void CScriptValueRef::SetNull()
{
    ScriptAdapter::ValueOf(*this).setNull();
}
void CScriptValueRef::Assign(CScriptValueRef other)
{
    ScriptAdapter::ValueOf(*this).set(ScriptAdapter::ValueOf(other));
}

struct CScriptValueHolder::Slot {
    explicit Slot(JSContext* cx) : value(cx) {}
    // Keeps the value alive, and its pointer current, across collections for as long as the slot
    // exists, outside any stack scope.
    JS::PersistentRooted<JS::Value> value;
};

void CScriptValueHolder::SlotDeleter::operator()(Slot* slot) const
{
    delete slot;
}

// m_Value takes its address from inside the slot, so m_Slot has to be initialised first. The slot
// is rooted in the calling thread's engine.
CScriptValueHolder::CScriptValueHolder()
    : m_Slot(new Slot(CScriptRuntime::ForThisThread().GetJSContext())), m_Value(m_Slot->value.address())
{
}

CScriptValueHolder::~CScriptValueHolder() = default;

// Arguments of a call from script.

namespace {
JS::CallArgs& CallArgsOf(void* callArgs)
{
    return *static_cast<JS::CallArgs*>(callArgs);
}
}  // namespace

uint32_t CScriptCallArgs::Count() const
{
    return CallArgsOf(m_CallArgs).length();
}
// An index at or past Count() gives the engine's shared undefined value, so the reference is for
// reading, not for assigning.
CScriptValueRef CScriptCallArgs::Arg(uint32_t index) const
{
    return ScriptAdapter::RefOf(CallArgsOf(m_CallArgs).get(index));
}
// The engine keeps the result where the callee was: whatever is needed from the callee must be
// read before this is written.
CScriptValueRef CScriptCallArgs::Result() const
{
    return ScriptAdapter::RefOf(CallArgsOf(m_CallArgs).rval());
}
CScriptValueRef CScriptCallArgs::This() const
{
    JS::CallArgs& args = CallArgsOf(m_CallArgs);
    return ScriptAdapter::RefOf(args.thisv());
}
