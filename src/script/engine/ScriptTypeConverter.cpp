/*
 * Carries values across the border between script and native code, in both directions. Inward
 * conversions read the engine's value from its rooted slot, and one the engine refuses leaves the
 * engine's exception pending and throws CScriptPendingException. Outward conversions write into
 * the slot the caller passes; when a string cannot be made, the slot becomes undefined and the
 * failure is reported instead of thrown. Plain primitives need only the thread's context, while
 * work that may run script or create strings and objects first checks that a realm is entered.
 * Attributes are sent by their type tag either to the simple converters or to a new object of a
 * registered value class.
 */
#include "script/engine/ScriptTypeConverter.h"

#include <algorithm>
#include <cmath>

#include "foundation/errors/ZVException.h"
#include "properties/attributes/Attribute.h"
#include "script/engine/BaseScriptObject.h"
#include "script/engine/GlobalScriptObject.h"
#include "script/engine/JsAdapter.h"
#include "script/engine/ScriptContext.h"
#include "script/engine/ScriptRuntime.h"

namespace {

JSContext* Cx()
{
    // The first use on a thread creates its runtime here, so even a simple conversion can raise
    // kErrorScriptEngine.
    return CScriptRuntime::ForThisThread().GetJSContext();
}

// New strings and error objects belong to a presentation's zone: making one
// needs its realm.
JSContext* CxInRealm()
{
    JSContext* cx = Cx();
    ZV_CHECK(JS::CurrentGlobalOrNull(cx) != nullptr, kErrorScriptEngine, "a script value made outside a presentation");
    return cx;
}

// A script's value the engine would not convert: the native, accessor or
// constructor that asked fails with the engine's exception.
[[noreturn]] void FailConversion()
{
    throw CScriptPendingException();
}

// A value for a script that could not be made (out of memory): reported,
// and the script goes on with undefined.
void ReportOutputFailure()
{
    CScriptContext::ReportPendingException();
}

// Class ids of the value classes that attributes turn into.
constexpr int32_t kColorClassId = 1;
constexpr int32_t kVectorClassId = 2;
constexpr int32_t kVector2ClassId = 3;
constexpr int32_t kRotationClassId = 6;
constexpr int32_t kEventSourceClassId = 23;

// A new object of a registered value class, bound to the attribute's value;
// made by native code (construct mode 3).
void NewValueObject(int32_t classId, const CAttribute& attribute, CScriptValueRef out)
{
    CGlobalScriptObject* global = CGlobalScriptObject::Current();
    // Both checks raise kErrorScriptObject before anything is written to the slot, so a failed
    // lookup leaves the caller's value as it was.
    ZV_CHECK(global != nullptr, kErrorScriptObject, "a value object made outside a presentation");
    CBaseScriptObject* prototype = nullptr;
    ZV_CHECK(global->LookupPrototype(classId, &prototype) && prototype != nullptr, kErrorScriptObject,
             "the value class is not registered");
    constexpr int32_t kMadeByNativeCode = 3;
    CBaseScriptObject* instance = prototype->CreateInstance(nullptr, kMadeByNativeCode);
    ZV_CHECK(instance != nullptr, kErrorScriptObject, "no value object");
    // The object goes into the caller's rooted slot before its value is set, so a collection
    // during the next step still finds it in use. If that step throws, the slot already holds the
    // new object.
    instance->GetScriptValue(out);
    instance->SetValueFromAttribute(attribute);
}

}  // namespace

namespace CScriptTypeConverter {

double ToDouble(CScriptValueRef value)
{
    // The slot itself is handed to the engine, not a copy, so the value stays rooted while an
    // object's own conversion runs script and perhaps collects.
    JS::MutableHandleValue engineValue = ScriptAdapter::ValueOf(value);
    // An object's own conversion runs script: that needs its realm.
    JSContext* cx = engineValue.isObject() ? CxInRealm() : Cx();
    double number = 0;
    if (!JS::ToNumber(cx, engineValue, &number))
        FailConversion();
    return number;
}

void ToFloat(CScriptValueRef value, float* out)
{
    *out = static_cast<float>(ToDouble(value));
}

int32_t ToInt32(CScriptValueRef value)
{
    JS::MutableHandleValue engineValue = ScriptAdapter::ValueOf(value);
    // As a number undefined would be NaN and be refused below, so it has to be answered first.
    // Null takes the ordinary way and also gives 0.
    if (engineValue.isUndefined())
        return 0;
    // A value already in integer form needs neither a context nor rounding.
    if (engineValue.isInt32())
        return engineValue.toInt32();
    JSContext* cx = engineValue.isPrimitive() ? Cx() : CxInRealm();
    double number = 0;
    if (!JS::ToNumber(cx, engineValue, &number))
        FailConversion();
    // Round to nearest; what has no 32-bit integer form is refused rather
    // than wrapped round.
    if (std::isnan(number) || number <= -2147483649.0 || number >= 2147483648.0) {
        // The limits sit one past the 32-bit range on either side, so fractions just outside it
        // still pass: 2147483647.6 is accepted, 2147483648 is refused.
        cx = CxInRealm();  // the error object lives in a realm
        JS::RootedValue shown(cx, JS::CanonicalizedDoubleValue(number));
        JSString* text = JS::ToString(cx, shown);
        // The message shows the number as a script would print it, such as NaN; if even that text
        // cannot be made, a fixed phrase stands in.
        std::string utf8 = text ? ScriptAdapter::TextOf(cx, text).ToUtf8() : std::string("the value");
        JS_ReportErrorUTF8(cx, "can't convert %s to an integer", utf8.c_str());
        FailConversion();
    }
    // Halves go up, towards positive infinity: 2.5 gives 3 and -2.5 gives -2. The clamp is needed
    // for the fractions let through above: 2147483647.6 rounds to 2147483648 and is brought back
    // to 2147483647, as the cast would otherwise be undefined.
    double rounded = std::floor(number + 0.5);
    return static_cast<int32_t>(std::clamp(rounded, -2147483648.0, 2147483647.0));
}

void ToLong(CScriptValueRef value, int32_t* out)
{
    *out = ToInt32(value);
}

// Values outside a byte wrap instead of failing: 300 gives 44 and -1 gives 255. Only what ToInt32
// refuses raises an exception.
void ToByte(CScriptValueRef value, uint8_t* out)
{
    *out = static_cast<uint8_t>(ToInt32(value) & 0xFF);
}

bool ToBool(CScriptValueRef value)
{
    // Truth needs no context: the engine's test runs no script and cannot fail, not even for
    // objects, which count as true.
    return JS::ToBoolean(ScriptAdapter::ValueOf(value));
}

void ToByteBool(CScriptValueRef value, bool* out)
{
    *out = ToBool(value);
}

CString ToCString(CScriptValueRef value)
{
    JSContext* cx = Cx();
    JS::MutableHandleValue engineValue = ScriptAdapter::ValueOf(value);
    // Text that is already a string is read without a realm; the other kinds may need a new
    // string, or run an object's toString, and so take the path below.
    if (engineValue.isString())
        return ScriptAdapter::TextOf(cx, engineValue.toString());
    cx = CxInRealm();
    JSString* text = JS::ToString(cx, engineValue);
    if (!text)
        FailConversion();
    return ScriptAdapter::TextOf(cx, text);
}

void AssignCString(CScriptValueRef value, CString* out)
{
    *out = ToCString(value);
}

void IntToJsval(int32_t value, CScriptValueRef out)
{
    ScriptAdapter::ValueOf(out).setInt32(value);
}

void LongToJsval(int32_t value, CScriptValueRef out)
{
    ScriptAdapter::ValueOf(out).setInt32(value);
}

void ByteToJsval(uint8_t value, CScriptValueRef out)
{
    ScriptAdapter::ValueOf(out).setInt32(value);
}

void Int64ToJsval(int64_t value, CScriptValueRef out)
{
    // Past 32 bits the value becomes a double, which is exact only up to 2 to the power 53:
    // 9007199254740993 arrives as 9007199254740992.
    if (value >= INT32_MIN && value <= INT32_MAX)
        ScriptAdapter::ValueOf(out).setInt32(static_cast<int32_t>(value));
    else
        ScriptAdapter::ValueOf(out).setNumber(static_cast<double>(value));
}

void BoolToJsval(bool value, CScriptValueRef out)
{
    ScriptAdapter::ValueOf(out).setBoolean(value);
}

void ByteBoolToJsval(bool value, CScriptValueRef out)
{
    BoolToJsval(value, out);
}

void DoubleToJsval(double value, CScriptValueRef out)
{
    // The engine keeps one NaN pattern; others would read as object pointers.
    ScriptAdapter::ValueOf(out).set(JS::CanonicalizedDoubleValue(value));
}

void FloatToJsval(float value, CScriptValueRef out)
{
    // Widening keeps the float's exact value, so a native 0.1f shows in script as
    // 0.10000000149011612, not 0.1.
    DoubleToJsval(static_cast<double>(value), out);
}

void NumberToJsval(float value, CScriptValueRef out)
{
    FloatToJsval(value, out);
}

void StringToJsval(const CString& text, CScriptValueRef out)
{
    JSContext* cx = CxInRealm();
    JSString* string = ScriptAdapter::NewString(cx, text);
    if (string) {
        ScriptAdapter::ValueOf(out).setString(string);
        return;
    }
    // The slot gets a defined value before the report, so the caller never reads what was in it
    // earlier.
    ScriptAdapter::ValueOf(out).setUndefined();
    ReportOutputFailure();
}

void CStringToJsval(CString text, CScriptValueRef out)
{
    StringToJsval(text, out);
}

void AttributeToJsval(const CAttribute& attribute, CScriptValueRef out)
{
    switch (attribute.GetType()) {
        case ELONG:
            return IntToJsval(attribute.GetLong(), out);
        case EFLOAT:
            return FloatToJsval(attribute.GetFloat(), out);
        case EBOOLEAN:
            return BoolToJsval(attribute.GetBool(), out);
        case ESTRING:
            return StringToJsval(attribute.RefString(), out);
        case EDATALIST:
            // A data list reaches the script as the index of its selected entry, not as the
            // entry's text.
            return IntToJsval(attribute.RefDataList().GetSelectedIndex(), out);
        case EEVENTSOURCE:
            // The shared kinds and the event source become a new object at each call, so two reads
            // of one attribute do not compare as the same object in script.
            return NewValueObject(kEventSourceClassId, attribute, out);
        case ESHORT:
            return IntToJsval(attribute.GetShort(), out);
        case ESHAREDVECTOR2:
            return NewValueObject(kVector2ClassId, attribute, out);
        case ESHAREDVECTOR3:
            return NewValueObject(kVectorClassId, attribute, out);
        case ESHAREDCOLOR:
            return NewValueObject(kColorClassId, attribute, out);
        case ESHAREDROTATION:
            return NewValueObject(kRotationClassId, attribute, out);
        default:
            ZV_THROW(kErrorGeneric, "an attribute kind without a script form");
    }
}

}  // namespace CScriptTypeConverter
