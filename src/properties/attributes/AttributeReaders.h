// Readers that take a value only when it is present with an accepted kind,
// and the mechanical extract/store family over the same nine value types.
#pragma once

#include "properties/attributes/Attribute.h"

// Each returns true and writes the output when the tag is accepted; otherwise
// returns false and leaves the output untouched. Shared kinds are not accepted.
bool TryGetBool(const CAttribute& attribute, bool& out);
bool TryGetFloat(const CAttribute& attribute, float& out);   // EFLOAT; ELONG converted
bool TryGetLong(const CAttribute& attribute, int32_t& out);  // ELONG; EFLOAT truncated toward zero
bool TryGetGuid(const CAttribute& attribute, CGUID& out);
bool TryGetString(const CAttribute& attribute, CString& out);
bool TryGetColor(const CAttribute& attribute, CColor& out);
bool TryGetVector2(const CAttribute& attribute, CVector2& out);
bool TryGetVector3(const CAttribute& attribute, CVector3& out);
bool TryGetRotation(const CAttribute& attribute, CRotation& out);

// Copies the value out through the strict typed access (raising as it does).
inline void ExtractAttributeValue(const CAttribute& a, bool& out)
{
    out = a.GetBool();
}
inline void ExtractAttributeValue(const CAttribute& a, float& out)
{
    out = a.GetFloat();
}
inline void ExtractAttributeValue(const CAttribute& a, int32_t& out)
{
    out = a.GetLong();
}
inline void ExtractAttributeValue(const CAttribute& a, CGUID& out)
{
    out = a.GetGuid();
}
inline void ExtractAttributeValue(const CAttribute& a, CString& out)
{
    a.GetStringInto(out);
}
inline void ExtractAttributeValue(const CAttribute& a, CColor& out)
{
    out = a.GetColor();
}
inline void ExtractAttributeValue(const CAttribute& a, CVector2& out)
{
    out = a.GetVector2();
}
inline void ExtractAttributeValue(const CAttribute& a, CVector3& out)
{
    out = a.GetVector3();
}
inline void ExtractAttributeValue(const CAttribute& a, CRotation& out)
{
    out = a.GetRotation();
}

// Stores a value through the set operation of its kind.
inline void StoreAttributeValue(CAttribute& a, bool value)
{
    a.SetBool(value);
}
inline void StoreAttributeValue(CAttribute& a, float value)
{
    a.SetFloat(value);
}
inline void StoreAttributeValue(CAttribute& a, int32_t value)
{
    a.SetLong(value);
}
inline void StoreAttributeValue(CAttribute& a, const CGUID& value)
{
    a.SetGuid(value);
}
inline void StoreAttributeValue(CAttribute& a, const CString& value)
{
    a.SetString(value);
}
inline void StoreAttributeValue(CAttribute& a, const CColor& value)
{
    a.SetColor(value);
}
inline void StoreAttributeValue(CAttribute& a, const CVector2& value)
{
    a.SetVector2(value);
}
inline void StoreAttributeValue(CAttribute& a, const CVector3& value)
{
    a.SetVector3(value);
}
inline void StoreAttributeValue(CAttribute& a, const CRotation& value)
{
    a.SetRotation(value);
}
