/*
 * Converts between UTF-8 and UTF-16 one code point at a time. Both decoding forms share DecodeUtf8
 * and differ only in what a malformed byte becomes: U+FFFD, or a lone unit 0xDC00 + byte.
 * Utf16ToUtf8 turns such a unit back into its byte, which lets text that is not valid UTF-8
 * survive the way there and back.
 */
#include "foundation/text/TextConvert.h"

namespace {

// Expects a code point without surrogates; Utf16ToUtf8 sorts those out first. U+20AC takes the
// three-byte form: E2 82 AC.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // The remaining 20 bits are split in halves: U+1F600 leaves 0xF600, giving 0xD83D and
        // 0xDE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

}  // namespace

std::string Utf16ToUtf8(const char16_t* text, size_t length)
{
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char32_t c = text[i];
        // Pairs are tested first and take both units, so the 0xDC80 in D800 DC80 (U+10080) is not
        // mistaken for a kept byte.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (IsKeptByte(text[i])) {
            out += static_cast<char>(text[i] - 0xDC00);
            continue;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Half a pair has no UTF-8 form and becomes the replacement character.
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text)
{
    return Utf16ToUtf8(text.data(), text.size());
}

namespace {

// One decoder for both forms: a byte that starts no well-formed sequence
// becomes what badByte makes of it.
template <class BadByte>
std::u16string DecodeUtf8(const char* text, size_t length, BadByte badByte)
{
    std::u16string out;
    out.reserve(length);
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        unsigned char b = s[i];
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        // Either no lead byte, or the sequence would run past the end; E2 82 at the end of the
        // text yields two bad bytes.
        if (extra < 0 || i + static_cast<size_t>(extra) >= length) {
            out += badByte(b);
            ++i;
            continue;
        }
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char t = s[i + k];
            if ((t & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (t & 0x3F);
        }
        static const char32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
        // Refuses overlong forms (C0 80 decodes to 0, below the minimum 0x80), surrogates and
        // values past U+10FFFF.
        if (!ok || c < minimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += badByte(b);
            // Only the lead byte is skipped, so the next one gets its own chance: C3 41 gives a
            // bad byte and then 'A'.
            ++i;
            continue;
        }
        AppendUtf16(out, c);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

}  // namespace

std::u16string Utf8ToUtf16(const char* text, size_t length)
{
    return DecodeUtf8(text, length, [](unsigned char) { return u'\xFFFD'; });
}

std::u16string Utf8ToUtf16(const std::string& text)
{
    return Utf8ToUtf16(text.data(), text.size());
}

std::u16string Utf8ToUtf16KeepingBytes(const char* text, size_t length)
{
    // A byte below 0x80 always starts a well-formed sequence.
    return DecodeUtf8(text, length, [](unsigned char b) { return static_cast<char16_t>(0xDC00 + b); });
}

std::u16string Utf8ToUtf16KeepingBytes(const std::string& text)
{
    return Utf8ToUtf16KeepingBytes(text.data(), text.size());
}

// Null has length 0, which lets callers pass it on unchecked.
size_t WideTextLength(const char16_t* text)
{
    size_t n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}
