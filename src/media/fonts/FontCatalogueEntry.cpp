/*
 * Turns a font record into one line of text and back. Encoding passes six fields through
 * AppendField, which escapes and ends each one; decoding undoes the escapes in SplitFields and
 * then reads the fields by position, so both directions must keep the same order. The path is not
 * written, so a decoded record has an empty one.
 */
#include "media/fonts/FontCatalogueEntry.h"

#include <string>
#include <vector>

namespace {

constexpr char16_t kSeparator = u',';
constexpr char16_t kEscape = u'\\';

void AppendField(std::u16string& out, const CString& field)
{
    for (int32_t i = 0, n = field.GetLength(); i < n; ++i) {
        const char16_t c = field.GetText()[i];
        if (c == kSeparator || c == kEscape)
            out.push_back(kEscape);
        out.push_back(c);
    }
    // The last field gets a separator too, so SplitFields returns seven fields for a line written
    // here, the seventh empty.
    out.push_back(kSeparator);
}

std::vector<std::u16string> SplitFields(const CString& entry)
{
    std::vector<std::u16string> fields(1);
    const char16_t* text = entry.GetText();
    for (int32_t i = 0, n = entry.GetLength(); i < n; ++i) {
        if (text[i] == kEscape) {
            // The character after a backslash is taken literally; a backslash at the very end is
            // dropped.
            if (++i < n)
                fields.back().push_back(text[i]);
        } else if (text[i] == kSeparator) {
            fields.emplace_back();
        } else {
            fields.back().push_back(text[i]);
        }
    }
    return fields;
}

int32_t ParseIndex(const std::u16string& text)
{
    // Nine digits reach at most 999999999, so the value below cannot overflow int32_t.
    if (text.empty() || text.size() > 9)
        return 0;
    int32_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c - u'0');
    }
    return value;
}

}  // namespace

CString EncodeFontEntry(const CFontRecord& record)
{
    std::u16string out;
    AppendField(out, record.fileName);
    AppendField(out, record.faceName);
    AppendField(out, record.styleName);
    AppendField(out, CString::Formatted(u"%ld", record.faceIndex));
    AppendField(out, CString(record.italic ? u"true" : u"false"));
    AppendField(out, CString(record.bold ? u"true" : u"false"));
    return CString(out);
}

CFontRecord DecodeFontEntry(const CString& entry)
{
    std::vector<std::u16string> fields = SplitFields(entry);
    // A short entry is padded with empty fields, so that the fixed indexes below exist.
    fields.resize(std::max<size_t>(fields.size(), 6));
    CFontRecord record;
    record.fileName = CString(fields[0]);
    record.faceName = CString(fields[1]);
    record.styleName = CString(fields[2]);
    record.faceIndex = ParseIndex(fields[3]);
    record.italic = fields[4] == u"true";
    record.bold = fields[5] == u"true";
    return record;
}
