#include "zmfile/behavior/XmlNames.h"

#include <string>

#include "zmfile/behavior/XmlSaxParser.h"

namespace {

bool IsAsciiNameStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u':';
}

bool IsAsciiNameChar(char16_t c)
{
    return IsAsciiNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

// Sees the one element of "<name/>" and whether the parser read it as that
// name, whole and without attributes.
class CNameProbe : public IXmlContentHandler {
public:
    explicit CNameProbe(std::u16string_view name) : m_Name(name) {}
    void StartElement(const std::u16string& name, const CXmlAttributes& attributes) override
    {
        ++m_Elements;
        m_Same = name == m_Name && attributes.Count() == 0;
    }
    void EndElement(const std::u16string&) override {}
    bool ReadTheName() const { return m_Elements == 1 && m_Same; }

private:
    std::u16string_view m_Name;
    int m_Elements = 0;
    bool m_Same = false;
};

}  // namespace

bool IsXmlName(std::u16string_view name)
{
    if (name.empty())
        return false;
    // ASCII is judged here (the rule is one in every encoding); markup
    // characters never reach the probe below.
    bool ascii = true;
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (c >= 0x80)
            ascii = false;
        else if (!(i == 0 ? IsAsciiNameStart(c) : IsAsciiNameChar(c)))
            return false;
    }
    if (ascii)
        return true;
    // Beyond ASCII the parser's own tables decide, in the UTF-16 a parse
    // hands it.
    std::u16string probe = u"<";
    probe.append(name);
    probe += u"/>";
    CNameProbe seen(name);
    CXmlParseError error;
    return ParseXmlText(probe.data(), probe.size(), seen, error) && seen.ReadTheName();
}

bool IsXmlText(std::u16string_view text)
{
    for (const char16_t c : text) {
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF)
            return false;
    }
    CXmlParseError unpaired;
    return CheckSurrogatesPaired(text, unpaired);
}
