// Colour texts of the border-colour option: web colour names, "#" forms,
// "0x" hexadecimal and plain decimal numbers.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"

constexpr uint32_t kColorParseInvalid = 0x80070057u;
constexpr uint32_t kColorParseFailed = 0x80004005u;

// A colour name (case-insensitive) or "#" with 6 to 8 hexadecimal digits to
// 0xAARRGGBB; a "#" form with six digits gains alpha 0xFF, as the names do.
// Returns 0, kColorParseFailed, or kColorParseInvalid for texts under 3
// characters; the output is untouched on failure.
uint32_t ParseColor(const CString& text, uint32_t& value);

// The border colour as 0xRRGGBB: text with "0x" anywhere is hexadecimal, a
// text starting with a decimal digit is decimal, anything else goes through
// ParseColor (black when that fails). Blanks at both ends do not count.
uint32_t ColorValue(const CString& text);
