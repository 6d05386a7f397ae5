/*
 * Turns behaviour XML into the fields of a script node. ParseXmlText drives a handler that sets
 * the name, version and script type as their elements start, but gathers parameters, actions,
 * events and script text until BEHAVIOR ends. When the parse fails, the script type and text are
 * replaced by a comment showing the start of the document.
 */
#include "zmfile/behavior/BehaviorXmlReader.h"

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/errors/Log.h"
#include "foundation/errors/ZVException.h"
#include "foundation/text/WideFormat.h"
#include "zmfile/behavior/BehaviorKeywords.h"
#include "zmfile/behavior/XmlSaxParser.h"
#include "zmfile/payloads/CFScriptBufferNode.h"

namespace {

// The fallback script shows at most this much of a damaged document.
constexpr int32_t kFallbackDocumentChars = 1023;
constexpr size_t kParseMessageChars = 511;

CCFWideString ToCF(const std::u16string& text)
{
    CCFWideString result;
    result.AssignText(text);
    return result;
}

// A MIN or MAX that does not convert raises from ConvertTo, so damaged text is not taken for a
// bound of 0.
float ToFloat(const std::u16string& text)
{
    CCFValueHolder value(ToCF(text));
    value.ConvertTo(CCFValue::FLOAT);
    float result = 0.0f;
    value.GetFloat(result);
    return result;
}

// The attributes ANIMATABLE and READONLY are false only when absent or "0".
bool IsSet(const std::u16string* flag)
{
    // An empty value or "false" therefore counts as set.
    return flag && *flag != u"0";
}

// A VERSION reads like "%d" from its 8-bit form; false when no number starts it.
bool ReadVersion(const std::u16string& text, int32_t& version)
{
    // Only the low byte of each unit counts, and a low byte of 0 ends the text. "12abc" gives 12;
    // "abc" returns false and leaves version as it was.
    std::u16string narrow;
    for (char16_t c : text) {
        const char16_t low = c & 0xFF;
        if (low == 0)
            break;
        narrow.push_back(low);
    }
    int32_t value = 0;
    if (ScanWide(narrow.c_str(), u"%d", &value) != 1)
        return false;
    version = value;
    return true;
}

// Builds a parameter record; false refuses the element (a missing NAME
// outside an action, a missing or unknown TYPE). A value that does not
// convert raises CCanonicalException.
bool BuildParam(const CXmlAttributes& attributes, bool insideAction, CCFParamRecord& param)
{
    const std::u16string* name = attributes.Find(u"NAME");
    if (!name && !insideAction)
        return false;
    if (name)
        param.m_Name = ToCF(*name);
    const std::u16string* typeKeyword = attributes.Find(u"TYPE");
    BehaviorParamType type{};
    if (!typeKeyword || !FindBehaviorParamType(*typeKeyword, type))
        return false;
    param.m_Subtype = type.subtype;
    if (const std::u16string* formalName = attributes.Find(u"FORMALNAME")) {
        param.m_FormalName = ToCF(*formalName);
        // An action's argument may come without a NAME; its FORMALNAME then serves as the name.
        if (param.m_Name.HasNoText())
            param.m_Name = param.m_FormalName;
    }
    if (const std::u16string* help = attributes.Find(u"HELP"))
        param.m_Help = ToCF(*help);
    param.m_Animatable = IsSet(attributes.Find(u"ANIMATABLE")) ? 1 : 0;
    const std::u16string* text = attributes.Find(u"VALUE");
    // Without a VALUE the parameter starts as the integer 0, and the conversion below still brings
    // it to the kind that TYPE asks for.
    CCFValueHolder value = text ? CCFValueHolder(ToCF(*text)) : CCFValueHolder(int32_t{0});
    value.ConvertTo(type.kind);
    param.m_Value = std::move(value);
    // MIN, MAX and PUBLISHLEVEL leave the record's own defaults in place when absent. A
    // PUBLISHLEVEL that is present but unknown becomes BASIC instead.
    if (const std::u16string* min = attributes.Find(u"MIN"))
        param.m_Min = ToFloat(*min);
    if (const std::u16string* max = attributes.Find(u"MAX"))
        param.m_Max = ToFloat(*max);
    param.m_ReadOnly = IsSet(attributes.Find(u"READONLY")) ? 1 : 0;
    if (const std::u16string* level = attributes.Find(u"PUBLISHLEVEL"))
        param.m_PublishLevel = ParsePublishLevel(*level);
    return true;
}

// An absent attribute leaves the field as it was; an empty one overwrites it.
void CopyIfPresent(const CXmlAttributes& attributes, const char16_t* name, CCFWideString& field)
{
    if (const std::u16string* value = attributes.Find(name))
        field = ToCF(*value);
}

// Holds what must be remembered between parser callbacks: the open elements, and whether the
// parser is inside DOCUMENTATION or CDATA. It refers to the caller's node, which must outlive it.
// If the parse fails before a BEHAVIOR end, the gathered lists and script go away with the
// handler.
class CBehaviorDocumentHandler : public IXmlContentHandler {
public:
    explicit CBehaviorDocumentHandler(CCFScriptBufferNode& node) : m_Node(node) {}

    void StartElement(const std::u16string& name, const CXmlAttributes& attributes) override
    {
        // Pushed before the DOCUMENTATION test because EndElement pops for ignored elements too.
        // Returning first would put the stack out of step with the open elements.
        m_OpenIsScript.push_back(name == u"SCRIPT");
        if (m_InDocumentation)
            return;
        if (name == u"DOCUMENTATION")
            m_InDocumentation = true;
        else if (name == u"BEHAVIOR")
            StartBehavior(attributes);
        else if (name == u"SCRIPT")
            CopyIfPresent(attributes, u"TYPE", m_Node.m_ScriptType);
        else if (name == u"PARAM")
            StartParam(attributes);
        else if (name == u"ACTION")
            StartAction(attributes);
        else if (name == u"EVENT")
            StartEvent(attributes);
    }

    void EndElement(const std::u16string& name) override
    {
        if (!m_OpenIsScript.empty())
            m_OpenIsScript.pop_back();
        // Only the end of DOCUMENTATION leaves the section. A BEHAVIOR or ACTION end inside it
        // stores and pops nothing, just as its start was ignored.
        if (m_InDocumentation) {
            m_InDocumentation = name != u"DOCUMENTATION";
            return;
        }
        if (name == u"BEHAVIOR")
            StoreInNode();
        else if (name == u"ACTION" && !m_OpenActions.empty())
            m_OpenActions.pop_back();
    }

    void StartCData() override { m_InCData = true; }
    void EndCData() override { m_InCData = false; }

    void Characters(std::u16string_view text) override
    {
        // The last entry is the innermost open element, so CDATA counts only directly inside
        // SCRIPT, not in a child element. Successive sections append to the same m_Script, which
        // joins a script that the writer split over two sections.
        if (!m_InCData || m_InDocumentation || m_OpenIsScript.empty() || !m_OpenIsScript.back())
            return;
        // Every line end reaches us as a line feed; the script keeps CR LF.
        for (char16_t c : text) {
            if (c == u'\n')
                m_Script += u"\r\n";
            else
                m_Script.push_back(c);
        }
    }

private:
    void StartBehavior(const CXmlAttributes& attributes)
    {
        CopyIfPresent(attributes, u"NAME", m_Node.m_BehaviorName);
        int32_t version = 0;
        // A VERSION that does not start with a number leaves the node's version alone.
        if (const std::u16string* text = attributes.Find(u"VERSION"); text && ReadVersion(*text, version))
            m_Node.SetVersion(version);
    }

    void StartParam(const CXmlAttributes& attributes)
    {
        // A parameter belongs to the innermost open action, or to the behaviour itself when no
        // action is open. A refused one is dropped and the parse goes on.
        CCFParamRecord param;
        if (!BuildParam(attributes, !m_OpenActions.empty(), param))
            return;
        if (m_OpenActions.empty())
            m_Params.push_back(std::move(param));
        else
            m_Actions[m_OpenActions.back()].m_Params.push_back(std::move(param));
    }

    void StartAction(const CXmlAttributes& attributes)
    {
        const std::u16string* function = attributes.Find(u"FUNCTION");
        if (!function)
            return;
        CCFActionRecord action;
        action.m_Function = ToCF(*function);
        CopyIfPresent(attributes, u"FORMALNAME", action.m_FormalName);
        CopyIfPresent(attributes, u"HELP", action.m_Help);
        CopyIfPresent(attributes, u"CATEGORY", action.m_Category);
        m_Actions.push_back(std::move(action));
        // An index stays valid when a later push_back moves the records of m_Actions; a pointer
        // would not.
        m_OpenActions.push_back(m_Actions.size() - 1);
    }

    void StartEvent(const CXmlAttributes& attributes)
    {
        const std::u16string* name = attributes.Find(u"NAME");
        if (!name)
            return;
        CCFEventRecord event;
        event.m_Name = ToCF(*name);
        CopyIfPresent(attributes, u"FORMALNAME", event.m_FormalName);
        CopyIfPresent(attributes, u"HELP", event.m_Help);
        CopyIfPresent(attributes, u"CATEGORY", event.m_Category);
        m_Events.push_back(std::move(event));
    }

    // The collected lists stay: a second BEHAVIOR end stores them again.
    void StoreInNode()
    {
        // Without any script text the node keeps the text it had, whereas the three lists are
        // stored whatever their length.
        if (!m_Script.empty())
            m_Node.m_ScriptText = ToCF(m_Script);
        m_Node.AllocParams(static_cast<int32_t>(m_Params.size()));
        // Each array gets its final size first and is then filled by index. The records are
        // copied, not moved, so that the lists stay whole for another BEHAVIOR end.
        for (size_t i = 0; i < m_Params.size(); ++i)
            *m_Node.GetParam(static_cast<int32_t>(i)) = m_Params[i];
        m_Node.AllocActions(static_cast<int32_t>(m_Actions.size()));
        for (size_t i = 0; i < m_Actions.size(); ++i)
            *m_Node.GetAction(static_cast<int32_t>(i)) = m_Actions[i];
        m_Node.AllocEvents(static_cast<int32_t>(m_Events.size()));
        for (size_t i = 0; i < m_Events.size(); ++i)
            *m_Node.GetEvent(static_cast<int32_t>(i)) = m_Events[i];
    }

    CCFScriptBufferNode& m_Node;
    std::vector<CCFParamRecord> m_Params;
    std::vector<CCFActionRecord> m_Actions;
    std::vector<CCFEventRecord> m_Events;
    std::vector<size_t> m_OpenActions;  // indices into m_Actions, innermost last
    std::vector<bool> m_OpenIsScript;   // one entry per open element
    std::u16string m_Script;
    bool m_InDocumentation = false;
    bool m_InCData = false;
};

// A damaged document is kept for its author inside a script comment. Any
// "*/" in it is broken up so that none of it can ever run as script.
void StoreFallbackScript(const char16_t* text, int32_t length, CCFScriptBufferNode& node)
{
    std::u16string shown;
    // With length 0 the loop never touches text, which may then be null. The copy stops after 1023
    // units or at the first unit whose low byte is 0.
    for (int32_t i = 0; i < std::min(length, kFallbackDocumentChars); ++i) {
        const char16_t low = text[i] & 0xFF;
        if (low == 0)
            break;
        shown.push_back(low);
    }
    for (size_t at = shown.find(u"*/"); at != std::u16string::npos; at = shown.find(u"*/", at + 3))
        shown.insert(at + 1, 1, u' ');
    node.m_ScriptType = CCFWideString(u"JavaScript");
    // The comment's own closing mark is added after the break-up, so it stays whole and ends the
    // comment.
    node.m_ScriptText = ToCF(
        u"// There was an error loading this script.\r\n"
        u"// The original data is shown below for your reference.\r\n/*\r\n" +
        shown + u"\r\n*/");
}

}  // namespace

void ParseBehaviorXml(const char16_t* text, int32_t length, CCFScriptBufferNode& node)
{
    // A null text is accepted only together with length 0.
    ZV_CHECK(length >= 0 && (text != nullptr || length == 0), kErrorGeneric, "a behaviour text without its characters");
    CBehaviorDocumentHandler handler(node);
    CXmlParseError error;
    if (ParseXmlText(text, static_cast<size_t>(length), handler, error))
        return;
    std::u16string message = FormatWide(u"Parse error at line %d:\n %S \n", error.line, error.text.c_str());
    if (message.size() > kParseMessageChars)
        message.resize(kParseMessageChars);
    ZV_LOG(LOG_SCRIPT_BUFFERS, u"\"%s\"", message);
    // Only the script type and text are replaced here. A name or version read before the error
    // stays in the node, as do lists stored by an earlier BEHAVIOR end.
    StoreFallbackScript(text, length, node);
}
