/*
 * Implements the value classes that hold one fixed-size value each. A getter or setter of the
 * class's own kind copies the value and reports true, whereas SetString reports whatever the
 * parser returns. Text goes through the Format and Parse functions of CFValueText, so the classes
 * hold no text rules themselves. Clone and CopyInto both build a new object from the stored value,
 * the first on the heap and the second in storage given by the caller. Conversions between kinds
 * exist here for LONG alone.
 */
#include "zmfile/cf/CFScalarValues.h"

#include "zmfile/cf/CFValueText.h"

using namespace CFValueText;

// FLOAT

std::unique_ptr<CCFValue> CCFFloatValue::Clone() const
{
    return std::make_unique<CCFFloatValue>(m_Value);
}

// The counterpart of Clone for a holder's inline room: PlaceInline gets the storage and the
// constructor argument, so no separate heap object is asked for.
CCFValue* CCFFloatValue::CopyInto(void* storage) const
{
    return PlaceInline<CCFFloatValue>(storage, m_Value);
}

bool CCFFloatValue::GetFloat(float& out) const
{
    out = m_Value;
    return true;
}

bool CCFFloatValue::SetFloat(float value)
{
    m_Value = value;
    return true;
}

bool CCFFloatValue::GetString(CCFWideString& out) const
{
    out = FormatFloat(m_Value);
    return true;
}

bool CCFFloatValue::SetString(const CCFWideString& text)
{
    // The parser writes straight into m_Value, so what the value is after a failed parse is
    // decided by ParseFloat, not here.
    return ParseFloat(text, m_Value);
}

// BOOLEAN

std::unique_ptr<CCFValue> CCFBoolValue::Clone() const
{
    return std::make_unique<CCFBoolValue>(m_Value);
}

CCFValue* CCFBoolValue::CopyInto(void* storage) const
{
    return PlaceInline<CCFBoolValue>(storage, m_Value);
}

bool CCFBoolValue::GetBool(uint8_t& out) const
{
    out = m_Value;
    return true;
}

bool CCFBoolValue::SetBool(uint8_t value)
{
    // The byte is stored as given and not reduced to 0 or 1: after SetBool(5), GetBool gives 5.
    m_Value = value;
    return true;
}

bool CCFBoolValue::GetString(CCFWideString& out) const
{
    out = FormatBool(m_Value);
    return true;
}

bool CCFBoolValue::SetString(const CCFWideString& text)
{
    return ParseBool(text, m_Value);
}

// LONG

std::unique_ptr<CCFValue> CCFLongValue::Clone() const
{
    return std::make_unique<CCFLongValue>(m_Value);
}

CCFValue* CCFLongValue::CopyInto(void* storage) const
{
    return PlaceInline<CCFLongValue>(storage, m_Value);
}

bool CCFLongValue::GetLong(int32_t& out) const
{
    out = m_Value;
    return true;
}

bool CCFLongValue::SetLong(int32_t value)
{
    m_Value = value;
    return true;
}

bool CCFLongValue::GetString(CCFWideString& out) const
{
    out = FormatLong(m_Value);
    return true;
}

bool CCFLongValue::SetString(const CCFWideString& text)
{
    return ParseLong(text, m_Value);
}

bool CCFLongValue::GetColor(CCFColor& out) const
{
    // Taken as unsigned so the shifts work on the plain bit pattern. For 0x40302010 the result is
    // R 0x10, G 0x20, B 0x30 and A 0x40; for -1 all four are 255.
    const uint32_t bits = static_cast<uint32_t>(m_Value);
    out.R = static_cast<uint8_t>(bits);
    out.G = static_cast<uint8_t>(bits >> 8);
    out.B = static_cast<uint8_t>(bits >> 16);
    out.A = static_cast<uint8_t>(bits >> 24);
    return true;
}

bool CCFLongValue::SetStringList(const CCFWideStringArray& list)
{
    // Just the index is kept, not the strings, so the text of the selection cannot be recovered
    // from this value. CopyIndexTo is the way back.
    m_Value = list.GetIndex();
    return true;
}

// VECTOR2

std::unique_ptr<CCFValue> CCFVector2Value::Clone() const
{
    return std::make_unique<CCFVector2Value>(m_Value);
}

CCFValue* CCFVector2Value::CopyInto(void* storage) const
{
    return PlaceInline<CCFVector2Value>(storage, m_Value);
}

bool CCFVector2Value::GetVector2(CVector2& out) const
{
    out = m_Value;
    return true;
}

bool CCFVector2Value::SetVector2(const CVector2& value)
{
    m_Value = value;
    return true;
}

bool CCFVector2Value::GetString(CCFWideString& out) const
{
    out = FormatVector2(m_Value);
    return true;
}

bool CCFVector2Value::SetString(const CCFWideString& text)
{
    return ParseVector2(text, m_Value);
}

// VECTOR3

std::unique_ptr<CCFValue> CCFVector3Value::Clone() const
{
    // The stored form is three bare floats, while the constructor takes a CVector3, hence the
    // conversion; the copy stores bare floats again.
    return std::make_unique<CCFVector3Value>(m_Value.ToVector());
}

CCFValue* CCFVector3Value::CopyInto(void* storage) const
{
    return PlaceInline<CCFVector3Value>(storage, m_Value.ToVector());
}

bool CCFVector3Value::GetVector3(CVector3& out) const
{
    out.Set(m_Value.x, m_Value.y, m_Value.z);
    return true;
}

bool CCFVector3Value::SetVector3(const CVector3& value)
{
    m_Value.Set(value.x, value.y, value.z);
    return true;
}

bool CCFVector3Value::GetString(CCFWideString& out) const
{
    out = FormatVector3(m_Value.ToVector());
    return true;
}

bool CCFVector3Value::SetString(const CCFWideString& text)
{
    // Parsed over the value as it stands, as a vector would be.
    CVector3 parsed = m_Value.ToVector();
    const bool parsedWhole = ParseVector3(text, parsed);
    // Written back even when the parse fails, so components that ParseVector3 changed before
    // giving up are kept while the caller gets false.
    m_Value.Set(parsed.x, parsed.y, parsed.z);
    return parsedWhole;
}

// ROTATION

std::unique_ptr<CCFValue> CCFRotationValue::Clone() const
{
    CRotation copy;
    // The result can be ignored, since GetRotation below has no failing path. It fills the x, y
    // and z that the constructor reads.
    GetRotation(copy);
    return std::make_unique<CCFRotationValue>(copy);
}

CCFValue* CCFRotationValue::CopyInto(void* storage) const
{
    CRotation copy;
    GetRotation(copy);
    return PlaceInline<CCFRotationValue>(storage, copy);
}

bool CCFRotationValue::GetRotation(CRotation& out) const
{
    out.x = m_Value.x;
    out.y = m_Value.y;
    out.z = m_Value.z;
    return true;
}

bool CCFRotationValue::SetRotation(const CRotation& value)
{
    m_Value.Set(value.x, value.y, value.z);
    return true;
}

bool CCFRotationValue::GetString(CCFWideString& out) const
{
    // A rotation shares the vector's text format, and the angles go in without conversion, so
    // SetString can read them back through ParseVector3.
    out = FormatVector3(m_Value.ToVector());
    return true;
}

bool CCFRotationValue::SetString(const CCFWideString& text)
{
    // Parsed over the value as it stands, as a vector would be.
    CVector3 parsed = m_Value.ToVector();
    // The parser needs a CVector3 to write to, so the angles make a round trip through a local and
    // the outcome is held until they are stored.
    const bool parsedWhole = ParseVector3(text, parsed);
    m_Value.Set(parsed.x, parsed.y, parsed.z);
    return parsedWhole;
}

// COLOR

std::unique_ptr<CCFValue> CCFColorValue::Clone() const
{
    return std::make_unique<CCFColorValue>(m_Value);
}

CCFValue* CCFColorValue::CopyInto(void* storage) const
{
    return PlaceInline<CCFColorValue>(storage, m_Value);
}

bool CCFColorValue::GetColor(CCFColor& out) const
{
    out = m_Value;
    return true;
}

bool CCFColorValue::SetColor(const CCFColor& value)
{
    m_Value = value;
    return true;
}

bool CCFColorValue::GetString(CCFWideString& out) const
{
    out = FormatColor(m_Value);
    return true;
}

bool CCFColorValue::SetString(const CCFWideString& text)
{
    return ParseColor(text, m_Value);
}

// GUID

std::unique_ptr<CCFValue> CCFGuidValue::Clone() const
{
    return std::make_unique<CCFGuidValue>(m_Value);
}

CCFValue* CCFGuidValue::CopyInto(void* storage) const
{
    return PlaceInline<CCFGuidValue>(storage, m_Value);
}

bool CCFGuidValue::GetGuid(CGUID& out) const
{
    out = m_Value;
    return true;
}

bool CCFGuidValue::SetGuid(const CGUID& value)
{
    m_Value = value;
    return true;
}
