// The text forms of canonical-form values.
//
// Formatting uses the system's wide formatter and yields text of any length.
// Numbers are read from the 8-bit form of the text (the low byte of each
// unit). Every reader except the string-list reader refuses a text with no
// characters. The string-list text is the items joined by "," then ";" and
// the selected index; items are not escaped, so an item holding "," or ";"
// does not read back unchanged.
#pragma once

#include <cstdint>

#include "foundation/math/Rotation.h"
#include "foundation/math/Vector2.h"
#include "foundation/math/Vector3.h"
#include "zmfile/cf/CFValue.h"
#include "zmfile/cf/CFWideString.h"

namespace CFValueText {

CCFWideString FormatFloat(float value);
// -1 for a byte of 1, 0 for any other byte.
CCFWideString FormatBool(uint8_t value);
CCFWideString FormatLong(int32_t value);
CCFWideString FormatVector2(const CVector2& value);
CCFWideString FormatVector3(const CVector3& value);
CCFWideString FormatColor(const CCFColor& value);
CCFWideString FormatStringList(const CCFWideStringArray& value);

// Accept exactly one number; a refused text leaves the target unchanged.
bool ParseFloat(const CCFWideString& text, float& out);
bool ParseLong(const CCFWideString& text, int32_t& out);
// Any non-zero number stores 1.
bool ParseBool(const CCFWideString& text, uint8_t& out);
// Zero the target, then read as many components as the text gives; refuse
// only a text with no characters.
bool ParseVector2(const CCFWideString& text, CVector2& out);
bool ParseVector3(const CCFWideString& text, CVector3& out);
// Each number read gives its low byte to the next channel; the others keep
// their value. Refuses only a text with no characters.
bool ParseColor(const CCFWideString& text, CCFColor& out);
// "a,b;1" gives the items a and b and the index 1; a lone number only sets
// the index; an empty text is refused after the items are discarded.
bool ParseStringList(const CCFWideString& text, CCFWideStringArray& out);

}  // namespace CFValueText
