#include "zmfile/behavior/XmlNames.h"

#include <gtest/gtest.h>

#include <string>

#include "zmfile/behavior/XmlSaxParser.h"

namespace {

// What the parser itself makes of a document: whether it is well-formed and
// the name of its first element.
class CFirstElement : public IXmlContentHandler {
public:
    void StartElement(const std::u16string& name, const CXmlAttributes&) override
    {
        if (!m_Seen)
            m_Name = name;
        m_Seen = true;
    }
    void EndElement(const std::u16string&) override {}
    const std::u16string& Name() const { return m_Name; }

private:
    std::u16string m_Name;
    bool m_Seen = false;
};

bool ParserTakes(const std::u16string& document, std::u16string* name = nullptr)
{
    CFirstElement first;
    CXmlParseError error;
    const bool ok = ParseXmlText(document.data(), document.size(), first, error);
    if (name)
        *name = first.Name();
    return ok;
}

bool ParserReadsName(const std::u16string& name)
{
    std::u16string read;
    return ParserTakes(u"<" + name + u"/>", &read) && read == name;
}

// Names in ASCII are judged without the parser: the rule must be its own,
// for every character at the start of a name and after it.
TEST(XmlNames, AsciiNamesAreJudgedAsTheParserJudgesThem)
{
    for (char16_t c = 1; c < 0x80; ++c) {
        SCOPED_TRACE(static_cast<int>(c));
        const std::u16string alone(1, c);
        const std::u16string after = u"a" + alone;
        EXPECT_EQ(IsXmlName(alone), ParserReadsName(alone));
        EXPECT_EQ(IsXmlName(after), ParserReadsName(after));
    }
    EXPECT_FALSE(IsXmlName(u""));
}

// A text character is accepted exactly when the parser takes it in an
// element's content (markup characters stand in as references: the writer
// escapes them).
TEST(XmlNames, TextCharactersAreThoseTheParserTakes)
{
    auto check = [](char32_t first, char32_t last) {
        for (char32_t c = first; c <= last; ++c) {
            SCOPED_TRACE(static_cast<int>(c));
            const std::u16string unit(1, static_cast<char16_t>(c));
            const std::u16string content = c == u'<' ? u"&lt;" : c == u'&' ? u"&amp;" : unit;
            EXPECT_EQ(IsXmlText(u"x" + unit + u"y"), ParserTakes(u"<a>x" + content + u"y</a>"));
        }
    };
    check(0, 0x100);
    check(0xD7F0, 0xD7FF);
    check(0xE000, 0xE010);
    check(0xFFF0, 0xFFFF);
    const struct {
        std::u16string text;
        bool taken;
    } surrogates[] = {
        {u"\U0001F600", true},
        {u"a\U0010FFFF", true},
        {std::u16string(1, char16_t(0xD800)), false},
        {u"a\xDC00", false},
        {u"\xDC00\xD800", false},
        {u"\xD83D"
         u"a",
         false},
        {u"\xD83D\xD83D\xDE00", false},
    };
    for (const auto& row : surrogates) {
        SCOPED_TRACE(testing::PrintToString(row.text.size()));
        EXPECT_EQ(IsXmlText(row.text), row.taken);
        EXPECT_EQ(ParserTakes(u"<a>" + row.text + u"</a>"), row.taken);
    }
}

}  // namespace
