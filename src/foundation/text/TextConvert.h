// Conversions between the system's UTF-16 text and the 8-bit forms of the
// host. On this platform the "ANSI code page" of the original is UTF-8.
#pragma once

#include <cstddef>
#include <string>

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const char16_t* text, size_t length);
std::string Utf16ToUtf8(const std::u16string& text);

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD per bad byte.
std::u16string Utf8ToUtf16(const char* text, size_t length);
std::u16string Utf8ToUtf16(const std::string& text);

// Length of a zero-terminated UTF-16 text.
size_t WideTextLength(const char16_t* text);
