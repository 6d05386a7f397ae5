/*
 * Rewrites a text so that characters which don't show plainly are spelled out. Both public
 * functions run WriteOutHidden, which joins surrogate pairs, asks IsHidden about each character
 * and escapes the hidden ones; they differ only in whether blanks may be marked.
 */
#include "foundation/text/VisibleText.h"

#include <cstdio>

namespace {

constexpr char16_t kBlankMark = u'\u2423';
constexpr char16_t kEscapeMark = u'\u27E8';

// Characters that show as nothing or as a blank, or reorder the text.
bool IsHidden(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;
    // Non-characters, in every plane.
    if ((c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF))
        return true;
    struct CRange {
        char32_t first;
        char32_t last;
    };
    static constexpr CRange kHidden[] = {
        {0x00A0, 0x00A0},   {0x00AD, 0x00AD},   {0x034F, 0x034F}, {0x061C, 0x061C}, {0x115F, 0x1160},
        {0x1680, 0x1680},   {0x17B4, 0x17B5},   {0x180B, 0x180F}, {0x2000, 0x200F}, {0x2028, 0x202F},
        {0x205F, 0x206F},   {0x2800, 0x2800},   {0x3000, 0x3000}, {0x3164, 0x3164}, {0xD800, 0xDFFF},
        {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFB}, {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    for (const CRange& range : kHidden)
        if (c >= range.first && c <= range.last)
            return true;
    return c == kBlankMark || c == kEscapeMark;
}

void AppendEscaped(std::u16string& out, char32_t c)
{
    char digits[16];
    // At least four hex digits: a tab gives U+0009, while U+E0001 keeps its five.
    std::snprintf(digits, sizeof digits, "U+%04X", static_cast<unsigned>(c));
    out += kEscapeMark;
    for (const char* d = digits; *d; ++d)
        out += static_cast<char16_t>(*d);
    out += u'\u27E9';
}

std::u16string WriteOutHidden(std::u16string_view text, bool markBlanks)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its
            // partner keeps its own value, which the table in IsHidden covers.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            if (!IsHidden(c)) {
                out += text[i];
                out += text[++i];
                continue;
            }
            // Skips the low half, so that a hidden pair is escaped once, as one character.
            ++i;
        }
        if (c == u' ' && !markBlanks) {
            out += u' ';
        } else if (c == u' ') {
            // The blank in "a b" stays; in " a" or "a  b" each one is marked.
            const bool alone = i > 0 && i + 1 < text.size() && text[i - 1] != u' ' && text[i + 1] != u' ';
            out += alone ? u' ' : kBlankMark;
        } else if (IsHidden(c)) {
            AppendEscaped(out, c);
        } else {
            // The cast loses nothing: a visible character above U+FFFF was already copied as its
            // pair.
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

}  // namespace

std::u16string MakeTextVisible(std::u16string_view text)
{
    return WriteOutHidden(text, true);
}

std::u16string MakeHiddenCharactersVisible(std::u16string_view text)
{
    return WriteOutHidden(text, false);
}
