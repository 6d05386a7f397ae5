/*
 * Pins down the text that ScriptBufferWriter::Write makes from a node and checks that it reads
 * back. The layout tests compare a whole document or fragments of it with literals, while the
 * round-trip tests pass the output through ReadBack to ParseBehaviorXml and compare the nodes.
 * Nodes are built by allocating the records first and then filling them in place, and a parameter
 * needs a value before it can be written.
 */
#include "zmfile/behavior/BehaviorXmlWriter.h"

#include <gtest/gtest.h>

#include "zmfile/BehaviorTestSupport.h"
#include "zmfile/behavior/BehaviorXmlReader.h"
#include "zmfile/cf/CanonicalException.h"

namespace {

using behaviortest::Describe;
using behaviortest::MakeParam;
using behaviortest::Utf8;

// The reader answers a malformed document with a commented-out script and not an error, so a
// mistake in the writer's escaping shows as a difference in the node.
CCFScriptBufferNode ReadBack(const std::u16string& document)
{
    CCFScriptBufferNode node;
    ParseBehaviorXml(document.data(), static_cast<int32_t>(document.size()), node);
    return node;
}

TEST(BehaviorXmlWriter, WritesTheCanonicalLayout)
{
    CCFScriptBufferNode node;
    node.m_BehaviorName = CCFWideString(u"Spinner");
    node.SetVersion(3);
    node.m_ScriptText = CCFWideString(u"spin();\r\n");
    node.AllocParams(1);
    CCFParamRecord& speed = *node.GetParam(0);
    speed = MakeParam(u"speed", CCFValue::NewFloat(1.5f));
    speed.m_FormalName = CCFWideString(u"Speed");
    speed.m_Min = 0.0f;
    speed.m_Max = 1.0f;
    speed.m_Animatable = 1;
    speed.m_ReadOnly = 3;  // anything but 1 is written as 0
    speed.m_PublishLevel = kPublishHidden;
    speed.m_Help = CCFWideString(u"Turns");
    node.AllocActions(1);
    CCFActionRecord& spin = *node.GetAction(0);
    spin.m_FormalName = CCFWideString(u"Spin");
    spin.m_Function = CCFWideString(u"spin");
    spin.m_Params.push_back(MakeParam(u"turns", CCFValue::NewLong(2)));
    // The subtype picks the keyword here: the value is a LONG, yet TYPE is written as TIMECONTEXT
    // with VALUE 2.
    spin.m_Params.back().m_Subtype = kParamSubtypeTimeContext;
    node.AllocEvents(1);
    node.GetEvent(0)->m_Name = CCFWideString(u"onStop");

    EXPECT_EQ(Utf16ToUtf8(ScriptBufferWriter::Write(node)),
              "<?xml version=\"1.0\"?>\r\n"
              "\r\n"
              "<BEHAVIOR NAME=\"Spinner\" VERSION=\"3\">\r\n"
              "\t<HEADER>\r\n"
              "\t\t<PARAM NAME=\"speed\" FORMALNAME=\"Speed\" TYPE=\"FLOAT\" VALUE=\"1.500000\" "
              "PUBLISHLEVEL=\"HIDDEN\" ANIMATABLE=\"1\" READONLY=\"0\" MIN=\"0.000000\" MAX=\"1.000000\" "
              "HELP=\"Turns\" />\r\n"
              "\t\t<ACTION FORMALNAME=\"Spin\" FUNCTION=\"spin\" CATEGORY=\"\" HELP=\"\">\r\n"
              "\t\t\t<PARAM NAME=\"turns\" FORMALNAME=\"\" TYPE=\"TIMECONTEXT\" VALUE=\"2\" />\r\n"
              "\t\t</ACTION>\r\n"
              "\t\t<EVENT FORMALNAME=\"\" NAME=\"onStop\" CATEGORY=\"\" HELP=\"\"/>\r\n"
              "\t</HEADER>\r\n"
              "\t<SCRIPT TYPE=\"JavaScript\">\r\n"
              "\t\t<!--  WARNING: Take care when editing the XML parameters of this script. If the XML has an error, "
              "your behavior will not import into Zevro Studio -->\r\n"
              "\t\t<![CDATA[spin();\r\n]]>\r\n"
              "\t</SCRIPT>\r\n"
              "</BEHAVIOR>");
}

TEST(BehaviorXmlWriter, EmptyNodeHasAnEmptyHeaderAndSection)
{
    // The HEADER and the CDATA section are written even with nothing to put in them, and an
    // untouched node has version 1.
    const std::u16string document = ScriptBufferWriter::Write(CCFScriptBufferNode());
    EXPECT_NE(document.find(u"<BEHAVIOR NAME=\"\" VERSION=\"1\">\r\n\t<HEADER>\r\n\t</HEADER>\r\n"),
              std::u16string::npos);
    EXPECT_NE(document.find(u"\t\t<![CDATA[]]>\r\n"), std::u16string::npos);
}

TEST(BehaviorXmlWriter, OptionalAttributesAppearOnlyWhenTheyCarrySomething)
{
    struct Case {
        int32_t level;
        float min, max;
        uint8_t animatable;
        const char16_t* expected;  // the attributes after VALUE
    };
    // Levels none and basic leave PUBLISHLEVEL out, and an unknown level such as 9 is written with
    // an empty keyword. ANIMATABLE appears because 2 is not 0 but says 0 because it is not 1, and
    // one bound other than 0 brings both MIN and MAX.
    const Case cases[] = {
        {kPublishNone, 0.0f, 0.0f, 0, u"/>"},
        {kPublishBasic, 0.0f, 0.0f, 0, u"/>"},
        {kPublishShared, 0.0f, 0.0f, 0, u"PUBLISHLEVEL=\"SHARED\" />"},
        {9, 0.0f, 0.0f, 0, u"PUBLISHLEVEL=\"\" />"},
        {kPublishBasic, -2.5f, 0.0f, 2, u"ANIMATABLE=\"0\" MIN=\"-2.500000\" MAX=\"0.000000\" />"},
    };
    for (const Case& c : cases) {
        CCFScriptBufferNode node;
        node.AllocParams(1);
        CCFParamRecord& p = *node.GetParam(0);
        p = MakeParam(u"p", CCFValue::NewLong(7));
        p.m_PublishLevel = c.level;
        p.m_Min = c.min;
        p.m_Max = c.max;
        p.m_Animatable = c.animatable;
        // The line end is part of the search, so an extra attribute after the expected ones fails
        // the case.
        EXPECT_NE(ScriptBufferWriter::Write(node).find(u"VALUE=\"7\" " + std::u16string(c.expected) + u"\r\n"),
                  std::u16string::npos)
            << Utf8(CCFWideString(c.expected));
    }
}

TEST(BehaviorXmlWriter, RangeBoundsReadBackAsWritten)
{
    // "%f" where its six decimals hold the bound; nine significant digits
    // where they do not, so that a small bound is not lost on the next save.
    const struct {
        // 0.1234567 would be 0.123457 under "%f", which is another float, and -0.0000001 would
        // become -0.000000. Nine significant digits are enough to tell any two floats apart. 0.1
        // keeps the short form because 0.100000 reads back as the same float.
        float bound;
        const char16_t* text;
    } cases[] = {
        {-2.5f, u"-2.500000"},        {100.0f, u"100.000000"},
        {0.25f, u"0.250000"},         {-0.0000001f, u"-1.00000001e-07"},
        {0.1f, u"0.100000"},          {1.0e20f, u"100000002004087734272.000000"},
        {0.1234567f, u"0.123456702"},
    };
    for (const auto& c : cases) {
        CCFScriptBufferNode node;
        node.AllocParams(1);
        CCFParamRecord& p = *node.GetParam(0);
        p = MakeParam(u"p", CCFValue::NewFloat(1.0f));
        p.m_Min = c.bound;
        p.m_Max = c.bound;
        const std::u16string written = ScriptBufferWriter::Write(node);
        EXPECT_NE(written.find(u"MIN=\"" + std::u16string(c.text) + u"\" MAX=\"" + c.text + u"\""),
                  std::u16string::npos)
            << Utf8(CCFWideString(c.text));
        const CCFScriptBufferNode back = ReadBack(written);
        // Exact equality is meant here: a bound off by its last bit would drift with each save.
        EXPECT_EQ(back.GetParam(0)->m_Min, c.bound) << Utf8(CCFWideString(c.text));
        EXPECT_EQ(back.GetParam(0)->m_Max, c.bound) << Utf8(CCFWideString(c.text));
    }
}

TEST(BehaviorXmlWriter, EveryTextRoundTripsUnchanged)
{
    CCFScriptBufferNode node;
    node.m_BehaviorName = CCFWideString(u"Say \"hi\" <now> & 'then'");
    node.m_ScriptType = CCFWideString(u"Java&Script");
    // Holds "]]>" alone and after further brackets, the two places where the CDATA split can go
    // wrong. The line ends are CRLF because the reader turns the others into CRLF.
    node.m_ScriptText = CCFWideString(u"if (a[b[0]]>1) x = \"]]>\";\r\n// ]]]]>\r\n\u00E9");
    node.AllocParams(1);
    CCFParamRecord& text = *node.GetParam(0);
    // An XML parser turns raw line ends and tabs in an attribute into blanks, so this value
    // survives only if they are written as character references.
    text = MakeParam(u"lines", CCFValue::NewString(CCFWideString(u"one\r\ntwo\tthree\nfour")));
    text.m_Subtype = kParamSubtypeMultiline;
    text.m_FormalName = CCFWideString(u"<Lines>");
    text.m_Help = CCFWideString(u"Say \"x\" & more");
    node.AllocActions(1);
    CCFActionRecord& action = *node.GetAction(0);
    action.m_Function = CCFWideString(u"go");
    action.m_Category = CCFWideString(u"Fish & Chips");
    action.m_Help = CCFWideString(u"a < b");
    node.AllocEvents(1);
    CCFEventRecord& event = *node.GetEvent(0);
    event.m_Name = CCFWideString(u"e\"1");
    event.m_Category = CCFWideString(u"<&>");

    const CCFScriptBufferNode back = ReadBack(ScriptBufferWriter::Write(node));
    EXPECT_EQ(Describe(back), Describe(node));
}

TEST(BehaviorXmlWriter, ParameterWithoutValueIsRefused)
{
    CCFScriptBufferNode node;
    // The new record has no value yet, and Write must throw rather than leave out VALUE or the
    // parameter.
    node.AllocParams(1);
    EXPECT_THROW(ScriptBufferWriter::Write(node), Zevro::CCanonicalException);
}

}  // namespace
