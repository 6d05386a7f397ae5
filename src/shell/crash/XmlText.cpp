/*
 * Builds pieces of XML by appending to the caller's string. Attribute values and CDATA text both
 * pass through ForEachXmlUnit(), which replaces what XML cannot carry. The other attribute
 * overloads convert their value to UTF-16 and hand it to the first one, so escaping happens in one
 * place.
 */
#include "shell/crash/XmlText.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Calls emit(unit, paired) for every code unit that XML 1.0 can carry and
// emit(kReplacement) for every one it cannot.
template <class Emit>
void ForEachXmlUnit(const std::u16string& text, Emit emit)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A whole pair goes out unchanged, and ++i steps over its second half, which would
        // otherwise be seen next as a lone surrogate and replaced.
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            emit(c);
            emit(text[++i]);
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF ||
                   (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')) {
            emit(kReplacement);
        } else {
            emit(c);
        }
    }
}

}  // namespace

std::u16string ToU16(const std::string& utf8)
{
    return CString::FromAnsi(utf8.c_str()).ToU16String();
}

void AppendXmlAttribute(std::u16string& out, const char16_t* name, const std::u16string& value)
{
    out += u' ';
    out += name;
    out += u"=\"";
    // Each unit of the value is looked at once, so the "&" of an escape is not escaped again. The
    // name is written as given.
    ForEachXmlUnit(value, [&](char16_t c) {
        switch (c) {
            case u'&':
                out += u"&amp;";
                break;
            case u'<':
                out += u"&lt;";
                break;
            case u'>':
                out += u"&gt;";
                break;
            case u'"':
                out += u"&quot;";
                break;
            // Kept as characters: a parser would fold raw ones into spaces.
            case u'\t':
                out += u"&#9;";
                break;
            case u'\n':
                out += u"&#10;";
                break;
            case u'\r':
                out += u"&#13;";
                break;
            default:
                out += c;
        }
    });
    out += u'"';
}

void AppendXmlAttribute(std::u16string& out, const char16_t* name, const CString& value)
{
    AppendXmlAttribute(out, name, value.ToU16String());
}

void AppendXmlAttribute(std::u16string& out, const char16_t* name, const std::string& utf8Value)
{
    AppendXmlAttribute(out, name, ToU16(utf8Value));
}

void AppendCData(std::u16string& out, const std::u16string& text)
{
    // Replacement comes before the search, so the split works on the final text.
    std::u16string clean;
    ForEachXmlUnit(text, [&](char16_t c) { clean += c; });
    // "]]>" would end the section: close it after "]]" and open another for ">".
    out += u"<![CDATA[";
    // With "a]]>b" found is 1: "a]]" goes into the first section, start becomes 3, and ">b" goes
    // into the second.
    size_t start = 0;
    for (size_t found = clean.find(u"]]>"); found != std::u16string::npos; found = clean.find(u"]]>", start)) {
        out.append(clean, start, found + 2 - start);
        out += u"]]><![CDATA[";
        start = found + 2;
    }
    out.append(clean, start, std::u16string::npos);
    out += u"]]>";
}

void AppendTabs(std::u16string& out, int count)
{
    // A negative count converted to size_t would be enormous, so it is taken as 0.
    out.append(static_cast<size_t>(count > 0 ? count : 0), u'\t');
}
