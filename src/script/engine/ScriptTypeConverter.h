// Conversions between script values and native values, shared by every native
// so that undefined values and failed conversions are treated alike. A
// script's value the engine will not convert (an object whose own conversion
// throws, NaN for an integer) raises CScriptPendingException with the
// engine's exception pending: the native, accessor or constructor that asked
// fails with it. Values are made in the realm the thread's engine is in.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"
#include "script/engine/ScriptValue.h"

class CAttribute;

namespace CScriptTypeConverter {

double ToDouble(CScriptValueRef value);
void ToFloat(CScriptValueRef value, float* out);
// 0 for undefined; otherwise the number rounded to the nearest integer; NaN
// and numbers outside the 32-bit range are refused.
int32_t ToInt32(CScriptValueRef value);
void ToLong(CScriptValueRef value, int32_t* out);
// The low byte of ToInt32.
void ToByte(CScriptValueRef value, uint8_t* out);
bool ToBool(CScriptValueRef value);
void ToByteBool(CScriptValueRef value, bool* out);
CString ToCString(CScriptValueRef value);
void AssignCString(CScriptValueRef value, CString* out);

void IntToJsval(int32_t value, CScriptValueRef out);
void LongToJsval(int32_t value, CScriptValueRef out);
void ByteToJsval(uint8_t value, CScriptValueRef out);
// Numbers that do not fit the engine's integer form become doubles.
void Int64ToJsval(int64_t value, CScriptValueRef out);
void BoolToJsval(bool value, CScriptValueRef out);
void ByteBoolToJsval(bool value, CScriptValueRef out);
void FloatToJsval(float value, CScriptValueRef out);
void NumberToJsval(float value, CScriptValueRef out);
void DoubleToJsval(double value, CScriptValueRef out);
void StringToJsval(const CString& text, CScriptValueRef out);
void CStringToJsval(CString text, CScriptValueRef out);
// By the attribute's tag; the value kinds become new script objects of their
// classes. Raises the generic failure for a tag without a script form, and
// kErrorScriptObject when the tag's class is not registered.
void AttributeToJsval(const CAttribute& attribute, CScriptValueRef out);

}  // namespace CScriptTypeConverter
