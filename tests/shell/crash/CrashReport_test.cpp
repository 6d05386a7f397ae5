/*
 * Checks the XML that a crash report builds by giving it to expat, so most assertions rest on what
 * a real parser reads back and not on the exact bytes. Parse runs a whole document through expat,
 * whose callbacks fill a ParsedDocument; the tests then look up attributes as "element.attribute"
 * and character data by element name. The parameterised test puts one awkward text into many
 * fields at once. The last test skips the parser and compares the written markup itself,
 * indentation included.
 */
#include "shell/crash/CrashReport.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

// What expat makes of the document: well-formed or not, and the attributes
// and character data it read back.
struct ParsedDocument {
    bool wellFormed = false;
    std::string error;
    // The key holds no path or index, so a second element of the same name overwrites the values
    // of the first.
    std::map<std::string, std::string> attributes;  // "element.attribute"
    std::map<std::string, std::string> text;        // element -> its character data
    // The element opened last. Any end tag clears it, so text that follows a child's end tag is
    // filed under the empty name and not under the parent.
    std::string current;
};

ParsedDocument Parse(const CString& document)
{
    ParsedDocument parsed;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &parsed);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            auto* p = static_cast<ParsedDocument*>(data);
            p->current = name;
            // Expat passes names and values in turn, ended by a null name, hence the step of two.
            for (int i = 0; attributes[i]; i += 2)
                p->attributes[std::string(name) + "." + attributes[i]] = attributes[i + 1];
        },
        [](void* data, const XML_Char*) { static_cast<ParsedDocument*>(data)->current.clear(); });
    // Expat may hand over one run of text in several calls and does not end it with a zero, so
    // each piece is appended by its length.
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
        auto* p = static_cast<ParsedDocument*>(data);
        p->text[p->current].append(text, static_cast<size_t>(length));
    });
    const std::string bytes = document.ToUtf8();
    // The closing 1 marks this buffer as the last one, so an element left open counts as an error
    // instead of as input still to come.
    parsed.wellFormed = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
    // The error code belongs to the parser and has to be read before the parser is freed.
    if (!parsed.wellFormed)
        parsed.error = XML_ErrorString(XML_GetErrorCode(parser));
    XML_ParserFree(parser);
    return parsed;
}

struct DocumentCase {
    const char16_t* text;
};

class CrashReportDocument : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(CrashReportDocument, AnyTextGivesWellFormedXmlThatReadsBackUnchanged)
{
    const std::u16string text = GetParam().text;
    CCrashReport report;
    report.email = CString(text);
    report.errorText = CString(text);
    report.description = CString(text);
    report.stackText = CString(text);
    report.instance = std::make_unique<CReportInstance>(CreateReportInstance(CString(text), CString(u"zmplayer")));
    report.systemInfo = std::make_unique<CSystemInfo>();
    report.systemInfo->computerName = CString(text).ToUtf8();
    report.systemInfo->osName = CString(text).ToUtf8();
    // The Config2 and OS2 lookups below use at(), which throws for a missing key, so the system
    // information has to be part of the document.
    report.includeSystemInfo = true;

    const ParsedDocument parsed = Parse(report.BuildDocument());
    // An ASSERT, because after a parse error the maps may be incomplete and the at() calls below
    // would throw.
    ASSERT_TRUE(parsed.wellFormed) << parsed.error << "\n" << report.BuildDocument().ToUtf8();
    const std::string utf8 = CString(text).ToUtf8();
    EXPECT_EQ(utf8, parsed.attributes.at("contact.emailAddress"));
    EXPECT_EQ(utf8, parsed.attributes.at("description.errorString"));
    // Parsers turn a literal tab or line break in an attribute into a space. The case with tab, LF
    // and CR LF therefore passes only if these are written as character references.
    EXPECT_EQ(utf8, parsed.attributes.at("Instance.name"));
    EXPECT_EQ(utf8, parsed.attributes.at("Config2.Name"));
    EXPECT_EQ(utf8, parsed.attributes.at("OS2.Name"));
    // Parsers fold CR LF in character data to LF, as XML asks.
    std::string folded = utf8;
    // Only the CR of a pair is dropped: "line\r\nbreaks" becomes "line\nbreaks". The search goes
    // on from the same index, which now holds the LF.
    for (size_t at = folded.find("\r\n"); at != std::string::npos; at = folded.find("\r\n", at))
        folded.erase(at, 1);
    // The text stands on lines of its own inside the element, so it is searched for together with
    // the line break on either side.
    EXPECT_NE(std::string::npos, parsed.text.at("description").find("\n" + folded + "\n"));
    EXPECT_NE(std::string::npos, parsed.text.at("stacktrace").find("\n" + folded + "\n"));
}

// "]]>" ends a CDATA section, so a text holding it cannot go into one section as it is;
// "]]>]]]]>>" holds it twice, with extra brackets in between. The last case has characters of two,
// three and four UTF-8 bytes, the four-byte one being a surrogate pair in UTF-16.
INSTANTIATE_TEST_SUITE_P(Texts, CrashReportDocument,
                         ::testing::Values(DocumentCase{u"plain"}, DocumentCase{u"a < b && c > d"},
                                           DocumentCase{u"quote \" and ' apostrophe"},
                                           DocumentCase{u"ends ]]> the section"}, DocumentCase{u"]]>]]]]>>"},
                                           DocumentCase{u"<![CDATA[ nested ]]> </stacktrace>"},
                                           DocumentCase{u"tab\there\nline\r\nbreaks"},
                                           DocumentCase{u"\u00e9\u4e2d \U0001F600"}));

TEST(CrashReportDocument, CharactersXmlCannotCarryAreReplaced)
{
    CCrashReport report;
    // 0x01 is a control character that XML 1.0 forbids even as a reference, and 0xD800 is half of
    // a surrogate pair with no second half. The final 0 ends the string.
    const char16_t raw[] = {u'a', 0x01, u'b', 0xD800, u'c', 0};
    report.description = CString(raw);
    report.errorText = CString(raw);
    const ParsedDocument parsed = Parse(report.BuildDocument());
    ASSERT_TRUE(parsed.wellFormed) << parsed.error;
    // EF BF BD is U+FFFD in UTF-8. The literal is split because b and c are hex digits and would
    // otherwise be read as part of the \xBD escape before them.
    EXPECT_EQ(
        "a\xEF\xBF\xBD"
        "b\xEF\xBF\xBD"
        "c",
        parsed.attributes.at("description.errorString"));
}

TEST(CrashReportDocument, SystemInformationOnlyWhenChosenAndLongDescriptionsCut)
{
    CCrashReport report;
    report.systemInfo = std::make_unique<CSystemInfo>();
    // Longer than kMaxDescriptionLength, so the count of 'x' below gives the length after the cut,
    // whatever else the element holds.
    report.description = CString(std::u16string(40000, u'x'));
    ParsedDocument parsed = Parse(report.BuildDocument());
    ASSERT_TRUE(parsed.wellFormed);
    EXPECT_EQ(0u, parsed.attributes.count("ProcessorConfig.NumProcs"));
    // Refers into parsed, so it must not be used once parsed is assigned again below.
    const std::string& description = parsed.text.at("description");
    EXPECT_EQ(kMaxDescriptionLength, std::count(description.begin(), description.end(), 'x'));
    report.includeSystemInfo = true;
    parsed = Parse(report.BuildDocument());
    // No processor was collected, so the element is there with a count of zero.
    EXPECT_EQ("0", parsed.attributes.at("ProcessorConfig.NumProcs"));
}

TEST(CrashReportDocument, InstanceNamesTheProgramAndItsVersion)
{
    // The module is named after the last part of the path, "zmplayer", while the instance keeps
    // the name as given. WriteXml is then called with depth 1: one tab before Instance, two before
    // Module.
    const CReportInstance instance = CreateReportInstance(CString(u"ZMPlayer"), CString(u"/usr/bin/zmplayer"));
    ASSERT_EQ(1u, instance.modules.size());
    EXPECT_EQ("zmplayer", instance.modules[0].name.ToUtf8());
    std::u16string out;
    instance.WriteXml(out, 1);
    EXPECT_EQ(
        u"\t<Instance name=\"ZMPlayer\" instanceType=\"Release\">\n"
        u"\t\t<Module moduleName=\"zmplayer\" moduleVersion=\"" +
            CString(ZM_PROGRAM_VERSION).ToU16String() + u"\"/>\n\t</Instance>\n",
        out);
}

}  // namespace
