/*
 * Feeds UTF-16 descriptions to ParseBehaviorXml and checks the node it fills. Most tests go
 * through Parse or DescribeParams and compare a text dump of the records, so a record too many
 * fails just like a wrong value. Three outcomes are covered: a document that reads, a value that
 * ends the parse with CCanonicalException, and a document that is not well formed, which gives a
 * commented-out script and a log entry. The last kind runs in the BehaviorXmlFallback fixture,
 * which records the log for each test.
 */
#include "zmfile/behavior/BehaviorXmlReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/RecordingLog.h"
#include "foundation/errors/Log.h"
#include "zmfile/BehaviorTestSupport.h"
#include "zmfile/cf/CanonicalException.h"

namespace {

using behaviortest::Describe;
using behaviortest::Utf8;
using Zevro::CCanonicalException;

// An exception from the parse passes through and the half-filled node is lost with it, so the test
// that looks at such a node calls ParseBehaviorXml directly.
CCFScriptBufferNode Parse(const std::u16string& document)
{
    CCFScriptBufferNode node;
    ParseBehaviorXml(document.data(), static_cast<int32_t>(document.size()), node);
    return node;
}

// A behaviour whose HEADER holds the given elements.
std::u16string WithHeader(const std::u16string& header)
{
    return u"<BEHAVIOR NAME=\"b\"><HEADER>" + header + u"</HEADER><SCRIPT><![CDATA[s]]></SCRIPT></BEHAVIOR>";
}

// Covers the top-level parameters only, not those of actions. An empty result means that none was
// kept, which the dropped types below rely on.
std::string DescribeParams(const std::u16string& header)
{
    CCFScriptBufferNode node = Parse(WithHeader(header));
    std::string out;
    for (int32_t i = 0; i < node.GetParamCount(); ++i)
        out += behaviortest::DescribeParam(*node.GetParam(i));
    return out;
}

TEST(BehaviorXmlReader, CanonicalDocumentGivesEveryRecordAndCrLfScript)
{
    const std::u16string document =
        uR"xml(<?xml version="1.0"?>

<BEHAVIOR NAME="Spinner" VERSION="3">
	<HEADER>
		<PARAM NAME="speed" FORMALNAME="Speed" TYPE="FLOAT" VALUE="1.5" ANIMATABLE="1" MIN="0.000000" MAX="10.000000" HELP="Turns &amp; more" />
		<PARAM NAME="target" FORMALNAME="Target" TYPE="OBJECT" VALUE="" PUBLISHLEVEL="ADVANCED" READONLY="1" />
		<PARAM NAME="tint" TYPE="COLOR" VALUE="1 2 3 4" />
		<PARAM NAME="choice" TYPE="LIST" VALUE="a,b;1" />
		<ACTION FORMALNAME="Spin" FUNCTION="spin" CATEGORY="Motion" HELP="Starts">
			<PARAM NAME="turns" FORMALNAME="Turns" TYPE="LONG" VALUE="2" />
			<PARAM FORMALNAME="Axis" TYPE="VECTOR" VALUE="0 1 0" />
		</ACTION>
		<EVENT FORMALNAME="Stopped" NAME="onStop" CATEGORY="Motion" HELP="After the last turn"/>
	</HEADER>
	<SCRIPT TYPE="JScript">
		<!--  WARNING: a comment -->
		<![CDATA[function spin(n) {
  return n;
}]]>
	</SCRIPT>
</BEHAVIOR>)xml";
    // In the dump a value is shown as kind:text, so 1.5 under TYPE FLOAT is 1:1.500000. A PARAM
    // without PUBLISHLEVEL gets level 2, and the action's second PARAM, which has no NAME, takes
    // its FORMALNAME "Axis" as its name.
    EXPECT_EQ(Describe(Parse(document)),
              "behavior [Spinner] version=3 type=[JScript]\n"
              "script=[function spin(n) {\r\n  return n;\r\n}]\n"
              "param [speed] formal=[Speed] help=[Turns & more] value=[1:1.500000] min=0 max=10 anim=1 sub=0 "
              "level=2 ro=0\n"
              "param [target] formal=[Target] help=[] value=[9:] min=0 max=0 anim=0 sub=1 level=4 ro=1\n"
              "param [tint] formal=[] help=[] value=[7:1 2 3 4] min=0 max=0 anim=0 sub=0 level=2 ro=0\n"
              "param [choice] formal=[] help=[] value=[10:a,b;1] min=0 max=0 anim=0 sub=0 level=2 ro=0\n"
              "action [spin] formal=[Spin] help=[Starts] category=[Motion]\n"
              "  param [turns] formal=[Turns] help=[] value=[3:2] min=0 max=0 anim=0 sub=0 level=2 ro=0\n"
              "  param [Axis] formal=[Axis] help=[] value=[5:0.000000 1.000000 0.000000] min=0 max=0 anim=0 sub=0 "
              "level=2 ro=0\n"
              "event [onStop] formal=[Stopped] help=[After the last turn] category=[Motion]\n");
}

TEST(BehaviorXmlReader, ScriptComesFromCDataInsideScriptOnly)
{
    // LF line ends, no TYPE, text outside CDATA, CDATA outside SCRIPT, two
    // sections joined, and the writer's split of "]]>".
    const std::u16string document =
        u"<BEHAVIOR>\n<HEADER><![CDATA[not script]]></HEADER>\n<SCRIPT>loose text<![CDATA[a\nb]]>"
        u"<![CDATA[\r\nc]]]]><![CDATA[>d\re]]></SCRIPT>\n</BEHAVIOR>";
    const CCFScriptBufferNode node = Parse(document);
    // The sections join to a LF b, CRLF c]], then >d CR e. LF, CRLF and a lone CR each come out as
    // one CRLF, and "]]>" exists only after the join.
    EXPECT_EQ(Utf8(node.m_ScriptText), "a\r\nb\r\nc]]>d\r\ne");
    EXPECT_EQ(Utf8(node.m_ScriptType), "JavaScript");
}

TEST(BehaviorXmlReader, TypeKeywordsGiveKindAndSubtype)
{
    struct Case {
        const char16_t* type;
        const char16_t* value;
        const char* expected;  // kind:value and subtype, or "" when dropped
    };
    // Keywords match in either case. BOOLEAN 1 is stored as -1, and EVENTSOURCE, TIMECONTEXT and
    // FONTSIZE read as plain strings with subtype 0, so those keywords are not kept in the node.
    const Case cases[] = {
        {u"vector", u"1 2 3", "5:1.000000 2.000000 3.000000 sub=0"},
        {u"Vector2", u"1 2", "4:1.000000 2.000000 sub=0"},
        {u"rotation", u"0 90 0", "6:0.000000 90.000000 0.000000 sub=0"},
        {u"BOOLEAN", u"1", "2:-1 sub=0"},
        {u"STRING", u"x", "9:x sub=0"},
        {u"OBJECT", u"x", "9:x sub=1"},
        {u"multiline", u"x", "9:x sub=8"},
        {u"EVENTSOURCE", u"x", "9:x sub=0"},
        {u"TIMECONTEXT", u"x", "9:x sub=0"},
        {u"FONTSIZE", u"x", "9:x sub=0"},
        {u"VECTOR4", u"1", ""},
        {u"", u"1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(CCFWideString(c.type)));
        const std::string params =
            DescribeParams(u"<PARAM NAME=\"p\" TYPE=\"" + std::u16string(c.type) + u"\" VALUE=\"" + c.value + u"\"/>");
        // An unknown or empty TYPE drops the whole parameter instead of storing it with some
        // default kind.
        if (*c.expected == 0) {
            EXPECT_EQ(params, "");
            continue;
        }
        const std::string expected(c.expected);
        // The dump has other fields between value and subtype, so the two are looked for apart:
        // "2:-1 sub=0" splits at 4 into "2:-1", sought as value=[2:-1], and " sub=0".
        const size_t split = expected.find(" sub=");
        EXPECT_NE(params.find("value=[" + expected.substr(0, split) + "]"), std::string::npos) << params;
        EXPECT_NE(params.find(expected.substr(split)), std::string::npos) << params;
    }
}

TEST(BehaviorXmlReader, ElementsMissingRequiredAttributesAreDroppedAlone)
{
    // A PARAM needs a NAME at the top level but not inside an action, where it is kept with an
    // empty name. An ACTION without FUNCTION makes no record, and its parameters go to whatever
    // encloses it: "Count" to the outer action, "loose" to the behaviour itself.
    const std::u16string header =
        u"<PARAM TYPE=\"LONG\" VALUE=\"1\"/>"                        // top level without NAME
        u"<PARAM NAME=\"untyped\" VALUE=\"1\"/>"                     // without TYPE
        u"<PARAM NAME=\"unknown\" TYPE=\"INTEGER\" VALUE=\"abc\"/>"  // refused before its value
        u"<EVENT FORMALNAME=\"Nameless\"/>"                          // without NAME
        u"<ACTION FUNCTION=\"outer\">"
        u"  <ACTION FORMALNAME=\"No function\"><PARAM FORMALNAME=\"Count\" TYPE=\"LONG\" VALUE=\"4\"/></ACTION>"
        u"</ACTION>"
        u"<ACTION FORMALNAME=\"No function\"><PARAM NAME=\"loose\" TYPE=\"LONG\" VALUE=\"5\"/></ACTION>"
        u"<ACTION FUNCTION=\"bare\"><PARAM TYPE=\"STRING\" VALUE=\"v\"/></ACTION>"
        u"<EVENT NAME=\"kept\"/>";
    // The dump lists parameters before actions, so "loose" comes first although it stands after
    // "outer" in the document.
    EXPECT_EQ(Describe(Parse(WithHeader(header))),
              "behavior [b] version=1 type=[JavaScript]\nscript=[s]\n"
              "param [loose] formal=[] help=[] value=[3:5] min=0 max=0 anim=0 sub=0 level=2 ro=0\n"
              "action [outer] formal=[] help=[] category=[]\n"
              "  param [Count] formal=[Count] help=[] value=[3:4] min=0 max=0 anim=0 sub=0 level=2 ro=0\n"
              "action [bare] formal=[] help=[] category=[]\n"
              "  param [] formal=[] help=[] value=[9:v] min=0 max=0 anim=0 sub=0 level=2 ro=0\n"
              "event [kept] formal=[] help=[] category=[]\n");
}

TEST(BehaviorXmlReader, DocumentationAndUnendedBehaviorStoreNothing)
{
    // The skipped part has a SCRIPT of its own, so its type and text would show up in the node if
    // only PARAM and EVENT were passed over.
    const CCFScriptBufferNode documented =
        Parse(WithHeader(u"<DOCUMENTATION><PARAM NAME=\"hidden\" TYPE=\"LONG\"/><EVENT NAME=\"e\"/>"
                         u"<SCRIPT TYPE=\"VBScript\"><![CDATA[hidden]]></SCRIPT></DOCUMENTATION>"
                         u"<PARAM NAME=\"shown\" TYPE=\"LONG\"/>"));
    EXPECT_EQ(documented.GetEventCount(), 0);
    ASSERT_EQ(documented.GetParamCount(), 1);
    EXPECT_EQ(Utf8(documented.GetParam(0)->m_Name), "shown");
    EXPECT_EQ(Utf8(documented.m_ScriptText), "s");
    EXPECT_EQ(Utf8(documented.m_ScriptType), "JavaScript");

    // The root is named otherwise: SCRIPT's TYPE applies, nothing is stored.
    const CCFScriptBufferNode otherRoot = Parse(
        u"<BEHAVIOUR NAME=\"n\" VERSION=\"4\"><SCRIPT TYPE=\"VBScript\"><![CDATA[x]]></SCRIPT>"
        u"<PARAM NAME=\"p\" TYPE=\"LONG\"/></BEHAVIOUR>");
    // This document is well formed, so no fallback comment appears. The name stays empty and the
    // version stays 1 although both attributes are given.
    EXPECT_EQ(Describe(otherRoot), "behavior [] version=1 type=[VBScript]\nscript=[]\n");
}

TEST(BehaviorXmlReader, VersionReadsLikeScanningADecimal)
{
    // Leading blanks are skipped, a sign is taken and reading stops at the first character that is
    // not a digit, so "12abc" gives 12. Text without a leading number leaves the default of 1.
    const std::pair<const char16_t*, int32_t> cases[] = {
        {u"3", 3}, {u"  7", 7}, {u"-2", -2},    {u"12abc", 12},
        {u"", 1},  {u"v2", 1},  {u"\u0133", 3},  // narrowed to its low byte, "3"
    };
    for (const auto& [text, version] : cases) {
        const CCFScriptBufferNode node = Parse(u"<BEHAVIOR VERSION=\"" + std::u16string(text) + u"\"/>");
        EXPECT_EQ(node.GetVersion(), version) << Utf8(CCFWideString(text));
    }
}

TEST(BehaviorXmlReader, FlagsAndPublishLevelsFollowTheirOwnRules)
{
    // ANIMATABLE "false" and READONLY "no" both switch their flag on, "0" switches it off and an
    // absent attribute leaves it off. PUBLISHLEVEL is matched by exact case, unlike TYPE: "hidden"
    // falls back to level 2 while "HIDDEN" gives 1. A MAX alone leaves the minimum at 0.
    EXPECT_EQ(
        DescribeParams(u"<PARAM NAME=\"a\" TYPE=\"LONG\" ANIMATABLE=\"false\" READONLY=\"0\" "
                       u"PUBLISHLEVEL=\"hidden\"/>"
                       u"<PARAM NAME=\"b\" TYPE=\"LONG\" ANIMATABLE=\"0\" READONLY=\"no\" PUBLISHLEVEL=\"HIDDEN\"/>"
                       u"<PARAM NAME=\"c\" TYPE=\"LONG\" MAX=\"2.5\" PUBLISHLEVEL=\"SHARED\"/>"),
        "param [a] formal=[] help=[] value=[3:0] min=0 max=0 anim=1 sub=0 level=2 ro=0\n"
        "param [b] formal=[] help=[] value=[3:0] min=0 max=0 anim=0 sub=0 level=1 ro=1\n"
        "param [c] formal=[] help=[] value=[3:0] min=0 max=2.5 anim=0 sub=0 level=5 ro=0\n");
}

TEST(BehaviorXmlReader, AbsentValuesTakeZeroOrEndTheParse)
{
    struct Case {
        const char16_t* attributes;
        const char* value;  // null: the parse ends with CCanonicalException
    };
    const Case cases[] = {
        {u"TYPE=\"LONG\"", "3:0"},
        {u"TYPE=\"STRING\"", "9:0"},
        {u"TYPE=\"COLOR\"", "7:0 0 0 0"},
        {u"TYPE=\"FLOAT\"", nullptr},
        {u"TYPE=\"BOOLEAN\"", nullptr},
        {u"TYPE=\"VECTOR\"", nullptr},
        {u"TYPE=\"VECTOR2\"", nullptr},
        {u"TYPE=\"ROTATION\"", nullptr},
        {u"TYPE=\"LIST\"", nullptr},
        {u"TYPE=\"FLOAT\" VALUE=\"fast\"", nullptr},
        {u"TYPE=\"LONG\" MIN=\"low\"", nullptr},
        {u"TYPE=\"LONG\" MAX=\"\"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(CCFWideString(c.attributes)));
        const std::u16string document = WithHeader(u"<PARAM NAME=\"p\" " + std::u16string(c.attributes) + u"/>");
        // Declared outside the throwing call so that its state can be looked at afterwards.
        CCFScriptBufferNode node;
        if (!c.value) {
            EXPECT_THROW(ParseBehaviorXml(document.data(), static_cast<int32_t>(document.size()), node),
                         CCanonicalException);
            // What came before the failure stays; nothing was stored.
            EXPECT_EQ(Describe(node), "behavior [b] version=1 type=[JavaScript]\nscript=[]\n");
            continue;
        }
        ParseBehaviorXml(document.data(), static_cast<int32_t>(document.size()), node);
        ASSERT_EQ(node.GetParamCount(), 1);
        EXPECT_NE(behaviortest::DescribeParam(*node.GetParam(0)).find("value=[" + std::string(c.value) + "]"),
                  std::string::npos);
    }
}

TEST(BehaviorXmlReader, TextBeyondLatin1SurvivesAndTheDeclaredEncodingIsIgnored)
{
    const std::u16string document =
        u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
        u"<BEHAVIOR NAME=\"\u20ACuro \U0001F600\"><SCRIPT><![CDATA[// \u00E9\u4E2D]]>"
        u"</SCRIPT></BEHAVIOR>";
    // The text arrives already decoded as 16-bit units, so obeying the declared ISO-8859-1 would
    // break it. U+1F600 takes two units, and both count in the size passed to the parser.
    const CCFScriptBufferNode node = Parse(document);
    EXPECT_EQ(node.m_BehaviorName.ToText(), u"\u20ACuro \U0001F600");
    EXPECT_EQ(node.m_ScriptText.ToText(), u"// \u00E9\u4E2D");
}

// A new fixture is made for each test, so the recorded entries start empty and the counts below
// belong to that test alone.
class BehaviorXmlFallback : public ::testing::Test {
protected:
    const std::vector<CLoggedEntry>& Logged() const { return m_Log.GetEntries(); }

private:
    CScopedRecordingLog m_Log;
};

constexpr const char* kFallbackStart =
    "// There was an error loading this script.\r\n// The original data is shown below for your reference.\r\n/*\r\n";

TEST_F(BehaviorXmlFallback, DamagedDocumentBecomesACommentThatCannotEnd)
{
    const std::u16string document =
        u"<BEHAVIOR NAME=\"kept\" VERSION=\"5\">\n<SCRIPT TYPE=\"VBScript\"><![CDATA[x */ alert(1); /**/]]>"
        u"</SCRIPT>\n<b>";
    const CCFScriptBufferNode node = Parse(document);
    EXPECT_EQ(Utf8(node.m_ScriptText),
              std::string(kFallbackStart) +
                  "<BEHAVIOR NAME=\"kept\" VERSION=\"5\">\n<SCRIPT TYPE=\"VBScript\"><![CDATA[x * / alert(1); /** /]]>"
                  "</SCRIPT>\n<b>\r\n*/");
    // The type read before the damage is replaced, since the fallback text is a JavaScript
    // comment. Name and version keep what was read.
    EXPECT_EQ(Utf8(node.m_ScriptType), "JavaScript");
    EXPECT_EQ(Utf8(node.m_BehaviorName), "kept");
    EXPECT_EQ(node.GetVersion(), 5);
    ASSERT_EQ(Logged().size(), 1u);
    // The text ends on its third line with b still open, and that is where the parser reports the
    // error.
    EXPECT_EQ(Logged()[0].text, u"\"Parse error at line 3:\n no element found \n\"");
    EXPECT_EQ(Logged()[0].category, LOG_SCRIPT_BUFFERS);
    EXPECT_EQ(Logged()[0].level, 1);
}

TEST_F(BehaviorXmlFallback, EntityExpansionAttackEndsAsDamaged)
{
    // Each level ten times the last: 10^9 copies of "lol" if expanded.
    std::u16string document = u"<!DOCTYPE BEHAVIOR [<!ENTITY l0 \"lol\">";
    // Level i names level i - 1 ten times, so l1 stands for 10 copies, l2 for 100 and so on, while
    // the document itself stays small. The level is written as one digit, so 9 is the highest this
    // loop can name.
    for (int i = 1; i <= 9; ++i) {
        document += u"<!ENTITY l" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u" \"";
        for (int j = 0; j < 10; ++j)
            document += u"&l" + std::u16string(1, static_cast<char16_t>(u'0' + i - 1)) + u";";
        document += u"\">";
    }
    document += u"]><BEHAVIOR NAME=\"&l9;\"/>";
    const CCFScriptBufferNode node = Parse(document);
    // rfind with position 0 can only match at the start, so this tests the prefix alone.
    EXPECT_EQ(Utf8(node.m_ScriptText).rfind(kFallbackStart, 0), 0u);
    // No part of the expanded text may be left in the name.
    EXPECT_TRUE(node.m_BehaviorName.HasNoText());
}

TEST_F(BehaviorXmlFallback, ShowsTheFirst1023CharactersNarrowed)
{
    // A long damaged document whose last shown characters are "*/", and a
    // character beyond Latin-1 that keeps only its low byte ('A' from U+0141).
    std::u16string document = u"<a>\u0141" + std::u16string(1017, u'.') + u"*/ and more";
    const CCFScriptBufferNode node = Parse(document);
    const std::string expected = std::string(kFallbackStart) + "<a>A" + std::string(1017, '.') + "* /\r\n*/";
    EXPECT_EQ(Utf8(node.m_ScriptText), expected);

    // Empty text has no root element and counts as damaged too, which gives the second log entry.
    const CCFScriptBufferNode empty = Parse(u"");
    EXPECT_EQ(Utf8(empty.m_ScriptText), std::string(kFallbackStart) + "\r\n*/");
    EXPECT_EQ(Logged().size(), 2u);
}

}  // namespace
