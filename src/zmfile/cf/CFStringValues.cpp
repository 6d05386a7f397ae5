/*
 * Implements the two text-backed kinds on top of the parse and format functions of CFValueText. A
 * string value keeps only its text: each typed getter parses that text anew and each typed setter
 * replaces it with the formatted value, so no typed form is cached. A string list value keeps the
 * list itself and goes through text only in GetString and SetString. Getters that parse pass on
 * the parser's verdict.
 */
#include "zmfile/cf/CFStringValues.h"

#include "zmfile/cf/CFValueText.h"

using namespace CFValueText;

// STRING

std::unique_ptr<CCFValue> CCFStringValue::Clone() const
{
    return std::make_unique<CCFStringValue>(m_Text);
}

bool CCFStringValue::GetString(CCFWideString& out) const
{
    out = m_Text;
    return true;
}

bool CCFStringValue::SetString(const CCFWideString& text)
{
    m_Text = text;  // assigning the own text changes nothing
    return true;
}

bool CCFStringValue::GetFloat(float& out) const
{
    return ParseFloat(m_Text, out);
}
bool CCFStringValue::GetBool(uint8_t& out) const
{
    return ParseBool(m_Text, out);
}
bool CCFStringValue::GetLong(int32_t& out) const
{
    return ParseLong(m_Text, out);
}
bool CCFStringValue::GetVector2(CVector2& out) const
{
    return ParseVector2(m_Text, out);
}
bool CCFStringValue::GetVector3(CVector3& out) const
{
    return ParseVector3(m_Text, out);
}
bool CCFStringValue::GetColor(CCFColor& out) const
{
    return ParseColor(m_Text, out);
}
bool CCFStringValue::GetStringList(CCFWideStringArray& out) const
{
    return ParseStringList(m_Text, out);
}

// out is overwritten whatever the verdict, so a caller must check the result before it relies on
// the angles.
bool CCFStringValue::GetRotation(CRotation& out) const
{
    // Into the stored angles themselves: a rotation's own text form is in degrees.
    CVector3 angles;
    const bool accepted = ParseVector3(m_Text, angles);
    out.x = angles.x;
    out.y = angles.y;
    out.z = angles.z;
    return accepted;
}

bool CCFStringValue::SetFloat(float value)
{
    m_Text = FormatFloat(value);
    return true;
}

bool CCFStringValue::SetBool(uint8_t value)
{
    m_Text = FormatBool(value);
    return true;
}

bool CCFStringValue::SetLong(int32_t value)
{
    m_Text = FormatLong(value);
    return true;
}

bool CCFStringValue::SetVector2(const CVector2& value)
{
    m_Text = FormatVector2(value);
    return true;
}

bool CCFStringValue::SetVector3(const CVector3& value)
{
    m_Text = FormatVector3(value);
    return true;
}

// Uses the plain vector format, the counterpart of the vector parse in GetRotation, so the angles
// are written in the unit in which they are read back.
bool CCFStringValue::SetRotation(const CRotation& value)
{
    m_Text = FormatVector3(value);
    return true;
}

bool CCFStringValue::SetColor(const CCFColor& value)
{
    m_Text = FormatColor(value);
    return true;
}

bool CCFStringValue::SetStringList(const CCFWideStringArray& value)
{
    m_Text = FormatStringList(value);
    return true;
}

// STRINGLIST

std::unique_ptr<CCFValue> CCFStringListValue::Clone() const
{
    return std::make_unique<CCFStringListValue>(m_List);
}

bool CCFStringListValue::GetStringList(CCFWideStringArray& out) const
{
    out = m_List;
    return true;
}

bool CCFStringListValue::SetStringList(const CCFWideStringArray& list)
{
    m_List = list;
    return true;
}

bool CCFStringListValue::GetString(CCFWideString& out) const
{
    out = FormatStringList(m_List);
    return true;
}

// Parses straight into the held list without a temporary, so what the list contains after false is
// whatever ParseStringList left there.
bool CCFStringListValue::SetString(const CCFWideString& text)
{
    return ParseStringList(text, m_List);
}

bool CCFStringListValue::GetLong(int32_t& out) const
{
    out = m_List.GetIndex();
    return true;
}

// Changes only the selection; the items stay as they are.
bool CCFStringListValue::SetLong(int32_t value)
{
    m_List.SetIndex(value);
    return true;
}
