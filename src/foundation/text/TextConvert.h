// Conversions between the system's UTF-16 text and the 8-bit forms of the
// host. On this platform the "ANSI code page" of the original is UTF-8.
#pragma once

#include <cstddef>
#include <string>

// UTF-16 to UTF-8. An unpaired U+DC80 to U+DCFF is the byte 0x80 to 0xFF it
// stands for (see Utf8ToUtf16KeepingBytes); any other unpaired surrogate
// becomes U+FFFD.
std::string Utf16ToUtf8(const char16_t* text, size_t length);
std::string Utf16ToUtf8(const std::u16string& text);

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD per bad byte.
std::u16string Utf8ToUtf16(const char* text, size_t length);
std::u16string Utf8ToUtf16(const std::string& text);

// UTF-8 to UTF-16 for what the host names in bytes (paths, arguments, the
// names in files and requests): a byte that is not part of a well-formed
// sequence (always 0x80 or above) becomes the unpaired surrogate U+DC80 to
// U+DCFF, so that Utf16ToUtf8 gives exactly the bytes back and a name that is
// not UTF-8 still names its own file, never the one called with U+FFFD.
std::u16string Utf8ToUtf16KeepingBytes(const char* text, size_t length);
std::u16string Utf8ToUtf16KeepingBytes(const std::string& text);

// True for a character Utf8ToUtf16KeepingBytes makes of a stray byte.
inline bool IsKeptByte(char16_t c)
{
    return c >= 0xDC80 && c <= 0xDCFF;
}

// Length of a zero-terminated UTF-16 text.
size_t WideTextLength(const char16_t* text);
