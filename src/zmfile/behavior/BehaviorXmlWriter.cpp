/*
 * Builds the BEHAVIOR document of a node as one string: the header with parameters, actions and
 * events, then the script as CDATA. Each record is turned into its element by a helper, and the
 * node's texts pass through Escaped for attributes or CDataContent for the script. The nesting
 * matters, since the reader uses it to tell which action an argument belongs to.
 */
#include "zmfile/behavior/BehaviorXmlWriter.h"

#include "foundation/text/WideFormat.h"
#include "zmfile/behavior/BehaviorKeywords.h"
#include "zmfile/cf/CFValueText.h"
#include "zmfile/payloads/CFScriptBufferNode.h"

namespace {

constexpr const char16_t* kLineEnd = u"\r\n";
constexpr const char16_t* kWarning =
    u"<!--  WARNING: Take care when editing the XML parameters of this script. If the XML has an error, your "
    u"behavior will not import into Zevro Studio -->";

// The characters of a canonical-form text, up to its first NUL.
std::u16string Text(const CCFWideString& text)
{
    // GetUnits may give null, which must not reach the string constructor; such a text counts as
    // empty.
    return text.GetUnits() ? std::u16string(text.GetUnits()) : std::u16string();
}

// An attribute value as it must stand between double quotes. Line breaks
// and tabs become character references too: a reader turns literal ones
// into spaces.
std::u16string Escaped(const CCFWideString& value)
{
    // Each source character is looked at once, so the ampersands that the references themselves
    // bring in are not escaped again.
    std::u16string out;
    for (char16_t c : Text(value)) {
        switch (c) {
            case u'<':
                out += u"&lt;";
                break;
            case u'&':
                out += u"&amp;";
                break;
            case u'>':
                out += u"&gt;";
                break;
            case u'"':
                out += u"&quot;";
                break;
            case u'\'':
                out += u"&apos;";
                break;
            case u'\r':
                out += u"&#13;";
                break;
            case u'\n':
                out += u"&#10;";
                break;
            case u'\t':
                out += u"&#9;";
                break;
            default:
                out.push_back(c);
                break;
        }
    }
    return out;
}

// The script as CDATA content: a "]]>" would end the section, so the
// section is closed between its brackets and its ">" and opened again.
std::u16string CDataContent(const CCFWideString& script)
{
    std::u16string text = Text(script);
    constexpr std::u16string_view kEnd = u"]]>";
    constexpr std::u16string_view kSplit = u"]]]]><![CDATA[>";
    // In "a]]>b" the mark at 1 grows from 3 characters to 15, and the search goes on at 16. The
    // replacement holds the end mark itself, so resuming any earlier inside it could find that
    // mark again and never finish.
    for (size_t at = text.find(kEnd); at != std::u16string::npos; at = text.find(kEnd, at + kSplit.size()))
        text.replace(at, kEnd.size(), kSplit);
    return text;
}

// A range bound in "%f" when that text reads back as the same float, else
// with the nine significant digits that always do: "%f" turns -0.0000001
// into "-0.000000", which reads back as 0 and drops the bound on the next save.
std::u16string BoundText(float bound)
{
    // A bound of 0.5 becomes "0.500000", which reads back as the same float and is kept. Text that
    // fails to parse also falls through to the longer form.
    const std::u16string fixed = FormatWide(u"%f", bound);
    CCFWideString text;
    text.AssignText(fixed);
    float back = 0.0f;
    if (CFValueText::ParseFloat(text, back) && back == bound)
        return fixed;
    return FormatWide(u"%.9g", bound);
}

std::u16string ParamElement(const CCFParamRecord& param)
{
    CCFWideString valueText;
    // Raises for a parameter without a value or with one that has no text form, which abandons the
    // whole document.
    param.GetValueString(valueText);
    const std::u16string type(BehaviorTypeKeyword(param.m_Value.Get().GetType(), param.m_Subtype));
    std::u16string out = FormatWide(u"<PARAM NAME=\"%s\" FORMALNAME=\"%s\" TYPE=\"%s\" VALUE=\"%s\" ",
                                    Escaped(param.m_Name), Escaped(param.m_FormalName), type, Escaped(valueText));
    // BASIC and none are left out. A level without a keyword is written as an empty text, which
    // reads back as BASIC.
    if (param.m_PublishLevel != kPublishBasic && param.m_PublishLevel != kPublishNone)
        out += FormatWide(u"PUBLISHLEVEL=\"%s\" ", std::u16string(PublishLevelKeyword(param.m_PublishLevel)));
    if (param.m_Animatable != 0)
        out += FormatWide(u"ANIMATABLE=\"%d\" ", param.m_Animatable == 1 ? 1 : 0);
    if (param.m_ReadOnly != 0)
        out += FormatWide(u"READONLY=\"%d\" ", param.m_ReadOnly == 1 ? 1 : 0);
    // One nonzero bound is enough to write both, so a range of 0 to 10 gives MIN 0.000000 and MAX
    // 10.000000. Two zeros write neither attribute.
    if (param.m_Min != 0.0f || param.m_Max != 0.0f)
        out += FormatWide(u"MIN=\"%s\" MAX=\"%s\" ", BoundText(param.m_Min), BoundText(param.m_Max));
    const std::u16string help = Escaped(param.m_Help);
    if (!help.empty())
        out += FormatWide(u"HELP=\"%s\" ", help);
    return out + u"/>";
}

// The arguments must stand between the start and end tags of the ACTION: the reader gives a PARAM
// to the action open around it.
void AppendAction(const CCFActionRecord& action, std::u16string& out)
{
    out += u"\t\t";
    out += FormatWide(u"<ACTION FORMALNAME=\"%s\" FUNCTION=\"%s\" CATEGORY=\"%s\" HELP=\"%s\">",
                      Escaped(action.m_FormalName), Escaped(action.m_Function), Escaped(action.m_Category),
                      Escaped(action.m_Help));
    out += kLineEnd;
    for (const CCFParamRecord& argument : action.m_Params)
        out += u"\t\t\t" + ParamElement(argument) + kLineEnd;
    out += u"\t\t</ACTION>\r\n";
}

// An event record has no parameters, so its element closes itself.
void AppendEvent(const CCFEventRecord& event, std::u16string& out)
{
    out += u"\t\t";
    out +=
        FormatWide(u"<EVENT FORMALNAME=\"%s\" NAME=\"%s\" CATEGORY=\"%s\" HELP=\"%s\"/>", Escaped(event.m_FormalName),
                   Escaped(event.m_Name), Escaped(event.m_Category), Escaped(event.m_Help));
    out += kLineEnd;
}

}  // namespace

std::u16string ScriptBufferWriter::Write(const CCFScriptBufferNode& node)
{
    std::u16string out = FormatWide(u"<?xml version=\"%.1f\"?>", 1.0);
    out += u"\r\n\r\n";
    out += FormatWide(u"<BEHAVIOR NAME=\"%ls\" VERSION=\"%d\">", Escaped(node.m_BehaviorName), node.GetVersion());
    out += kLineEnd;
    out += u"\t<HEADER>\r\n";
    // These parameters stand outside any ACTION, which is how the reader knows them for the
    // behaviour's own.
    for (int32_t i = 0; i < node.GetParamCount(); ++i)
        out += u"\t\t" + ParamElement(*node.GetParam(i)) + kLineEnd;
    for (int32_t i = 0; i < node.GetActionCount(); ++i)
        AppendAction(*node.GetAction(i), out);
    for (int32_t i = 0; i < node.GetEventCount(); ++i)
        AppendEvent(*node.GetEvent(i), out);
    out += u"\t</HEADER>\r\n\t";
    out += FormatWide(u"<SCRIPT TYPE=\"%ls\">", Escaped(node.m_ScriptType));
    out += kLineEnd;
    out += u"\t\t";
    // The warning is an XML comment ahead of the CDATA section. As the reader takes script text
    // from CDATA only, the warning does not pile up in the script with each save.
    out += kWarning;
    out += kLineEnd;
    out += u"\t\t<![CDATA[" + CDataContent(node.m_ScriptText) + u"]]>\r\n";
    out += u"\t</SCRIPT>\r\n</BEHAVIOR>";
    return out;
}
