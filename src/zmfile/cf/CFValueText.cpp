/*
 * Turns numbers, vectors, colors and string lists into text and back. Every formatter but the
 * string list's goes through Formatted, which raises an exception when the formatter yields
 * nothing. The readers go through Scan, which narrows the text and returns how many numbers were
 * read. Each reader decides what a short count means: the single-number ones refuse it, while
 * vectors and colors keep what they got.
 */
#include "zmfile/cf/CFValueText.h"

#include <string>

#include "foundation/text/ValueText.h"
#include "foundation/text/WideFormat.h"
#include "zmfile/cf/CanonicalException.h"

namespace CFValueText {

namespace {

template <class... Args>
CCFWideString Formatted(const char16_t* format, const Args&... args)
{
    const std::u16string text = FormatWide(format, args...);
    // Each format passed here prints at least one character, so an empty text can only mean that
    // formatting failed.
    if (text.empty())
        Zevro::ThrowCanonicalException();
    CCFWideString result;
    result.AssignText(text);
    return result;
}

template <class... Targets>
int32_t Scan(const std::u16string& text, const char16_t* format, Targets... targets)
{
    return ScanNarrowForm(CString(text), format, targets...);
}

template <class... Targets>
int32_t Scan(const CCFWideString& text, const char16_t* format, Targets... targets)
{
    return Scan(text.ToText(), format, targets...);
}

}  // namespace

CCFWideString FormatFloat(float value)
{
    return Formatted(u"%f", value);
}

CCFWideString FormatBool(uint8_t value)
{
    // The -1 reads back as 1, because ParseBool takes any non-zero number as true.
    return Formatted(u"%ld", value == 1 ? -1 : 0);
}

CCFWideString FormatLong(int32_t value)
{
    return Formatted(u"%ld", value);
}

CCFWideString FormatVector2(const CVector2& value)
{
    return Formatted(u"%f %f", value.x, value.y);
}

CCFWideString FormatVector3(const CVector3& value)
{
    return Formatted(u"%f %f %f", value.x, value.y, value.z);
}

CCFWideString FormatColor(const CCFColor& value)
{
    return Formatted(u"%hu %hu %hu %hu", value.R, value.G, value.B, value.A);
}

CCFWideString FormatStringList(const CCFWideStringArray& value)
{
    // Items keep their UTF-16 units; the text grows to whatever the list needs.
    std::u16string text;
    for (int32_t i = 0; i < value.GetCount(); ++i) {
        if (i > 0)
            text += u',';
        text += value.GetItem(i).ToText();
    }
    // With the ";" present, a list of the single item "5" with index 0 becomes "5;0", which
    // ParseStringList splits as a list instead of taking it for a lone index. An empty list gives
    // ";0".
    text += u';';
    text += FormatWide(u"%ld", value.GetIndex());
    CCFWideString result;
    result.AssignText(text);
    return result;
}

bool ParseFloat(const CCFWideString& text, float& out)
{
    float value = 0.0f;
    if (text.HasNoText() || Scan(text, u"%f", &value) != 1)
        return false;
    out = value;
    return true;
}

bool ParseLong(const CCFWideString& text, int32_t& out)
{
    int32_t value = 0;
    if (text.HasNoText() || Scan(text, u"%ld", &value) != 1)
        return false;
    out = value;
    return true;
}

bool ParseBool(const CCFWideString& text, uint8_t& out)
{
    int32_t value = 0;
    if (!ParseLong(text, value))
        return false;
    out = value != 0 ? 1 : 0;
    return true;
}

bool ParseVector2(const CCFWideString& text, CVector2& out)
{
    out.x = out.y = 0.0f;
    if (text.HasNoText())
        return false;
    // The count is ignored: "1.5" gives (1.5, 0), because both components were zeroed first.
    Scan(text, u"%f %f", &out.x, &out.y);
    return true;
}

bool ParseVector3(const CCFWideString& text, CVector3& out)
{
    out.x = out.y = out.z = 0.0f;
    if (text.HasNoText())
        return false;
    Scan(text, u"%f %f %f", &out.x, &out.y, &out.z);
    return true;
}

bool ParseColor(const CCFWideString& text, CCFColor& out)
{
    if (text.HasNoText())
        return false;
    int16_t channels[4] = {};
    const int32_t read = Scan(text, u"%hd %hd %hd %hd", &channels[0], &channels[1], &channels[2], &channels[3]);
    uint8_t* targets[4] = {&out.R, &out.G, &out.B, &out.A};
    // The count can be zero or negative when nothing converts, and then no channel is written. The
    // mask wraps larger numbers: 300 is stored as 44.
    for (int32_t i = 0; i < read && i < 4; ++i)
        *targets[i] = static_cast<uint8_t>(channels[i] & 0xFF);
    return true;
}

bool ParseStringList(const CCFWideString& text, CCFWideStringArray& out)
{
    out.SetIndex(0);
    const std::u16string whole = text.ToText();
    const size_t semicolon = whole.find(u';');
    const size_t comma = whole.find(u',');

    // A text such as "abc", with no separator and no number, falls through and becomes a list of
    // one item.
    if (semicolon == std::u16string::npos && comma == std::u16string::npos && !whole.empty()) {
        int32_t index = 0;
        if (Scan(whole, u"%ld", &index) == 1) {
            out.SetIndex(index);
            return true;
        }
    }

    out.Clear();
    // Without a ";" the position is npos, and substr then takes the whole text.
    const std::u16string listPart = whole.substr(0, semicolon);
    size_t start = 0;
    while (start < listPart.size()) {
        size_t end = listPart.find(u',', start);
        if (end == std::u16string::npos)
            end = listPart.size();
        CCFWideString item;
        item.AssignText(listPart.substr(start, end - start));
        out.Append(item);
        start = end + 1;
    }
    if (semicolon == std::u16string::npos)
        return out.GetCount() > 0;

    int32_t index = 0;
    // An index that cannot be read leaves the 0 set at the start, and the list is still accepted.
    if (Scan(whole.substr(semicolon + 1), u"%ld", &index) == 1)
        out.SetIndex(index);
    return true;
}

}  // namespace CFValueText
