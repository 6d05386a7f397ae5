/*
 * Reads behaviour documents in XML into a behaviour and writes them back. Document wraps a header
 * and a script in the XML around them, BVSDecoder::Decode fills the wrapper from it, and ReadParam
 * copies a parameter out for comparison. The round trips encode a wrapper and decode the result
 * into a fresh behaviour, so nothing can be left over from the first. The last test covers the
 * helpers that move text as single bytes.
 */
#include "loading/interpreters/BVSCodec.h"

#include <gtest/gtest.h>

#include <string>

#include "BehaviorStreamFixture.h"
#include "foundation/ThrownCode.h"
#include "loading/interpreters/BehaviorStreamErrors.h"
#include "properties/attributes/Attribute.h"

namespace {

CString Document(const std::u16string& header, const std::u16string& script = u"run();")
{
    // The header goes in as ready markup, so callers escape it themselves. The script stands in
    // one CDATA section and must not contain its end mark.
    const std::u16string text = u"<?xml version=\"1.0\"?>\r\n<BEHAVIOR NAME=\"Spin\" VERSION=\"3\">\r\n<HEADER>" +
                                header + u"</HEADER><SCRIPT TYPE=\"JavaScript\"><![CDATA[" + script +
                                u"]]></SCRIPT></BEHAVIOR>";
    return CString(text.data(), static_cast<int32_t>(text.size()));
}

// Owns its texts, unlike ParamRecord, which refers to buffers that are gone once ReadParam
// returns.
struct Param {
    std::u16string name, formalName, help, value;
    int32_t type = 0, subtype = 0, animatable = 0;
};

Param ReadParam(IBehavior& wrapper, int32_t index)
{
    std::u16string name(256, 0), formal(1024, 0), help(4096, 0), value(2048, 0);
    ParamRecord record;
    // Each capacity repeats the size of the buffer it goes with; change the two together, or
    // GetParam may write past the end.
    record.name = {name.data(), 256};
    record.formalName = {formal.data(), 1024};
    record.help = {help.data(), 4096};
    record.value = {value.data(), 2048};
    wrapper.GetParam(index, record);
    // c_str() ends each copy at the first zero. The full 256-unit buffer would never equal a short
    // literal.
    return {name.c_str(), formal.c_str(), help.c_str(), value.c_str(), record.type, record.subtype, record.animatable};
}

TEST(BVSDecoder, TypeKeywordsAndFlagsReadAsTheDocumentSays)
{
    CBehaviorUnderTest target;
    // The type keywords come in lower, mixed and upper case, and case does not matter to the
    // match.
    BVSDecoder::Decode(target.wrapper, Document(u"<PARAM NAME=\"f\" TYPE=\"font\" VALUE=\"Arial\"/>"
                                                u"<PARAM NAME=\"o\" TYPE=\"Object\" VALUE=\"\" ANIMATABLE=\"false\"/>"
                                                u"<PARAM NAME=\"n\" TYPE=\"LONG\" VALUE=\"4\" ANIMATABLE=\"0\"/>"
                                                u"<PARAM NAME=\"bad\" TYPE=\"WIDGET\" VALUE=\"1\"/>"
                                                u"<PARAM NAME=\"\" FORMALNAME=\"Size\" TYPE=\"FLOAT\" VALUE=\"2\"/>"));
    EXPECT_EQ(std::u16string(target.wrapper.GetName()), u"Spin");
    EXPECT_EQ(target.wrapper.GetVersion(), 3);
    EXPECT_EQ(target.wrapper.GetScriptText(), CString(u"run();"));
    ASSERT_EQ(target.wrapper.GetParamCount(), 4);  // the bad TYPE is skipped
    const Param font = ReadParam(target.wrapper, 0);
    EXPECT_EQ(font.type, ESTRING);
    EXPECT_EQ(font.subtype, 0);
    EXPECT_EQ(font.value, u"Arial");
    const Param object = ReadParam(target.wrapper, 1);
    // Fonts and objects are both kept as strings; subtype 1 marks the object, where the font has
    // 0.
    EXPECT_EQ(object.type, ESTRING);
    EXPECT_EQ(object.subtype, 1);
    // The word false leaves the flag set, while the 0 of the next parameter clears it.
    EXPECT_EQ(object.animatable, 1);
    EXPECT_EQ(ReadParam(target.wrapper, 2).animatable, 0);
    // With NAME empty, the name is taken from FORMALNAME. The skipped parameter takes up no index,
    // so this one is at 3 and not 4.
    EXPECT_EQ(ReadParam(target.wrapper, 3).name, u"Size");

    // The blank object parameter is written again and reads back blank.
    CString document;
    BVSEncoder::Encode(target.wrapper, document);
    CBehaviorUnderTest again;
    BVSDecoder::Decode(again.wrapper, document);
    ASSERT_EQ(again.wrapper.GetParamCount(), 4);
    EXPECT_EQ(ReadParam(again.wrapper, 1).subtype, 1);
    EXPECT_EQ(ReadParam(again.wrapper, 1).value, u"");
}

TEST(BVSDecoder, LongHelpArrivesCutToItsRecordCapacity)
{
    CBehaviorUnderTest target;
    const std::u16string help(3000, u'h');
    BVSDecoder::Decode(target.wrapper,
                       Document(u"<PARAM NAME=\"p\" TYPE=\"STRING\" VALUE=\"v\" HELP=\"" + help + u"\"/>"));
    ASSERT_EQ(target.wrapper.GetParamCount(), 1);
    // ReadParam offers room for 4096 units, so the cut was made when the parameter was stored:
    // 2047 units and a terminator fill 2048.
    EXPECT_EQ(ReadParam(target.wrapper, 0).help, help.substr(0, 2047));
}

TEST(BVSDecoder, MalformedDocumentLeavesTheFallbackScript)
{
    CBehaviorUnderTest target;
    // The text breaks off inside HEADER. Decode must not throw for it; the failure shows in the
    // script that it puts in place.
    BVSDecoder::Decode(target.wrapper, CString(u"<?xml version=\"1.0\"?><BEHAVIOR NAME=\"x\"><HEADER>"));
    EXPECT_EQ(target.wrapper.GetScriptType(), CString(u"JavaScript"));
    EXPECT_TRUE(target.wrapper.GetScriptText().Find(CString(u"There was an error loading this script")) >= 0);
}

TEST(BVSCodec, TextsWithMarkupSurviveAWriteAndARead)
{
    CBehaviorUnderTest source;
    source.wrapper.SetName(u"say \"hi\" <&>");
    // The characters ]]> occur twice, in the index expression and in the literal, and either would
    // end a CDATA section early. XML readers turn \r\n into \n, so the line end is at risk as
    // well.
    source.wrapper.SetScriptText(u"if (a[b[0]]>1) x = \"]]>\";\r\n");
    source.wrapper.SetScriptType(u"JavaScript");
    source.wrapper.SetVersion(7);
    CString document;
    BVSEncoder::Encode(source.wrapper, document);
    EXPECT_TRUE(document.Find(CString(u"say &quot;hi&quot;")) >= 0);

    CBehaviorUnderTest target;
    BVSDecoder::Decode(target.wrapper, document);
    EXPECT_EQ(std::u16string(target.wrapper.GetName()), u"say \"hi\" <&>");
    EXPECT_EQ(target.wrapper.GetScriptText(), source.wrapper.GetScriptText());
    EXPECT_EQ(target.wrapper.GetVersion(), 7);
}

TEST(BVSCodec, ReadTextAndWriteTextMoveOneBytePerCharacter)
{
    CBytesOutput output;
    BVSEncoder::WriteText(output.Out(), CString(u"A\u0142z"));
    BVSEncoder::WriteText(output.Out(), CString());
    // Only the low byte of a character is written, so U+0142 becomes 0x42, and the empty string
    // adds nothing.
    EXPECT_EQ(output.Bytes(), (std::vector<uint8_t>{'A', 0x42, 'z'}));
    EXPECT_EQ(ThrownCode([&] { BVSEncoder::WriteBytes(output.Out(), nullptr, 3); }), kErrorBehaviorNoCodec);

    std::vector<uint8_t> bytes(2500, 'q');
    // Above 0x7F, this byte must widen without its sign: U+00E9, not U+FFE9.
    bytes[0] = 0xE9;
    CBytesInput input(bytes);
    CString text(u"old");
    BVSDecoder::ReadText(input.In(), text);
    // ReadText replaces the old text; appending to it would give 2503.
    ASSERT_EQ(text.GetLength(), 2500);
    EXPECT_EQ(text.GetText()[0], u'\u00E9');
}

}  // namespace
