/*
 * Turns expat's callbacks into calls on an IXmlContentHandler. A whole UTF-16 text enters through
 * ParseXmlText, which checks its surrogates and then lets a CExpatSession feed it to expat in
 * chunks, while CXmlByteParser keeps such a session open for bytes that arrive in pieces. Both
 * paths meet in CExpatSession::Feed; during its XML_Parse call expat runs the static On functions,
 * which convert their arguments and reach the handler through Guarded. What a handler throws waits
 * in m_Failure until Feed can raise it.
 */
#include "zmfile/behavior/XmlSaxParser.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <exception>

#include "foundation/errors/ZVException.h"
#include "foundation/text/TextConvert.h"

// Compares names exactly, in document order. The pointer leads into m_Items, so it holds only
// until the next Add or Clear.
const std::u16string* CXmlAttributes::Find(std::u16string_view name) const
{
    for (const auto& item : m_Items) {
        if (item.first == name)
            return &item.second;
    }
    return nullptr;
}

namespace {

// Units handed to expat per call: the byte copy stays small whatever the
// document's size.
constexpr size_t kChunkUnits = 32768;

}  // namespace

// Owns one expat parser for one document. The handler is kept by reference and must outlive the
// session.
class CExpatSession {
public:
    // Naming the encoding makes expat ignore the document's declaration.
    CExpatSession(IXmlContentHandler& handler, const char* encoding) : m_Handler(handler)
    {
        m_Parser = XML_ParserCreate(encoding);
        ZV_CHECK(m_Parser != nullptr, kErrorGeneric, "expat could not start");
        // Expat hands this address back to every callback, so the session must stay where it was
        // built; that is one reason copying is disabled, the other being that two owners would
        // free one parser.
        XML_SetUserData(m_Parser, this);
        XML_SetElementHandler(m_Parser, &OnStart, &OnEnd);
        XML_SetCdataSectionHandler(m_Parser, &OnStartCData, &OnEndCData);
        XML_SetCharacterDataHandler(m_Parser, &OnCharacters);
        XML_SetXmlDeclHandler(m_Parser, &OnXmlDeclaration);
        XML_SetDoctypeDeclHandler(m_Parser, &OnStartDoctype, &OnEndDoctype);
    }
    ~CExpatSession() { XML_ParserFree(m_Parser); }
    CExpatSession(const CExpatSession&) = delete;
    CExpatSession& operator=(const CExpatSession&) = delete;

    bool Parse(const char16_t* text, size_t length, CXmlParseError& error)
    {
        std::string bytes;
        size_t at = 0;
        // The body runs at least once, so an empty text still gets a final call and fails as a
        // document without elements. A text of 40000 units goes as 32768 and then 7232, the second
        // call marked last.
        do {
            const size_t units = std::min(kChunkUnits, length - at);
            bytes.resize(units * 2);
            for (size_t i = 0; i < units; ++i) {
                // Low byte first, whatever the machine's own order, to match the UTF-16LE that
                // ParseXmlText names: U+20AC becomes AC 20.
                bytes[2 * i] = static_cast<char>(text[at + i] & 0xFF);
                bytes[2 * i + 1] = static_cast<char>(text[at + i] >> 8);
            }
            at += units;
            if (!Feed(bytes.data(), bytes.size(), at == length, error))
                return false;
        } while (at < length);
        return true;
    }

    bool Feed(const char* bytes, size_t count, bool last, CXmlParseError& error)
    {
        const XML_Status status = XML_Parse(m_Parser, bytes, static_cast<int>(count), last ? XML_TRUE : XML_FALSE);
        // Checked before the status: a handler's exception also makes XML_Parse fail, and would
        // otherwise be reported as a mere parse error. m_Failure is never cleared, so a later Feed
        // raises it again.
        if (m_Failure)
            std::rethrow_exception(m_Failure);
        if (status == XML_STATUS_OK)
            return true;
        const XML_Error code = XML_GetErrorCode(m_Parser);
        error.line = static_cast<int32_t>(XML_GetCurrentLineNumber(m_Parser));
        error.code = static_cast<int32_t>(code);
        const XML_LChar* description = XML_ErrorString(code);
        error.text = description ? description : "";
        return false;
    }

private:
    // Runs a handler call; an exception is kept and stops the parser, and
    // nothing more reaches the handler afterwards.
    template <class Call>
    static void Guarded(void* user, Call call)
    {
        auto* self = static_cast<CExpatSession*>(user);
        // Expat may still deliver a callback after XML_StopParser, such as the end of an empty
        // element whose start handler threw.
        if (self->m_Failure)
            return;
        try {
            call(*self);
        } catch (...) {
            self->m_Failure = std::current_exception();
            XML_StopParser(self->m_Parser, XML_FALSE);
        }
    }

    // Expat passes null for a part the document leaves out, such as the encoding or a public id;
    // the handler gets an empty string for it.
    static std::u16string Wide(const XML_Char* text)
    {
        return text ? Utf8ToUtf16(text, std::strlen(text)) : std::u16string();
    }

    static void XMLCALL OnStart(void* user, const XML_Char* name, const XML_Char** attributes)
    {
        Guarded(user, [&](CExpatSession& self) {
            // The one list is refilled for each tag, so a handler must copy the attributes it
            // wants to keep beyond its StartElement call.
            self.m_Attributes.Clear();
            // Expat lists names and values alternately and ends the array with a null.
            for (size_t i = 0; attributes[i] && attributes[i + 1]; i += 2)
                self.m_Attributes.Add(Wide(attributes[i]), Wide(attributes[i + 1]));
            self.m_Handler.StartElement(Wide(name), self.m_Attributes);
        });
    }
    static void XMLCALL OnEnd(void* user, const XML_Char* name)
    {
        Guarded(user, [&](CExpatSession& self) { self.m_Handler.EndElement(Wide(name)); });
    }
    static void XMLCALL OnStartCData(void* user)
    {
        Guarded(user, [](CExpatSession& self) { self.m_Handler.StartCData(); });
    }
    static void XMLCALL OnEndCData(void* user)
    {
        Guarded(user, [](CExpatSession& self) { self.m_Handler.EndCData(); });
    }
    static void XMLCALL OnCharacters(void* user, const XML_Char* text, int length)
    {
        // This text has no terminating zero, unlike expat's names and values, so the given length
        // is used instead of Wide.
        Guarded(user, [&](CExpatSession& self) {
            self.m_Handler.Characters(Utf8ToUtf16(text, static_cast<size_t>(length)));
        });
    }

    static void XMLCALL OnXmlDeclaration(void* user, const XML_Char* version, const XML_Char* encoding, int standalone)
    {
        Guarded(user,
                [&](CExpatSession& self) { self.m_Handler.XmlDeclaration(Wide(version), Wide(encoding), standalone); });
    }
    static void XMLCALL OnStartDoctype(void* user, const XML_Char* name, const XML_Char* systemId,
                                       const XML_Char* publicId, int hasInternalSubset)
    {
        Guarded(user, [&](CExpatSession& self) {
            self.m_Handler.StartDoctype(Wide(name), Wide(systemId), Wide(publicId), hasInternalSubset != 0);
        });
    }
    static void XMLCALL OnEndDoctype(void* user)
    {
        Guarded(user, [](CExpatSession& self) { self.m_Handler.EndDoctype(); });
    }

    XML_Parser m_Parser = nullptr;
    IXmlContentHandler& m_Handler;
    CXmlAttributes m_Attributes;  // reused from tag to tag
    std::exception_ptr m_Failure;
};

CXmlByteParser::CXmlByteParser(IXmlContentHandler& handler, const char* encoding)
    : m_Session(std::make_unique<CExpatSession>(handler, encoding))
{
}

// Defined here, where CExpatSession is complete, because the unique_ptr must be able to delete it.
CXmlByteParser::~CXmlByteParser() = default;

bool CXmlByteParser::Feed(const char* bytes, size_t count, bool last, CXmlParseError& error)
{
    return m_Session->Feed(bytes, count, last, error);
}

// One pass over the units: D83D DE00 is accepted as a pair, while D83D before a letter, D83D at
// the end, or a DE00 on its own is refused.
bool CheckSurrogatesPaired(std::u16string_view text, CXmlParseError& error)
{
    int32_t line = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // Line ends counted as the parser counts them: CR LF is one.
        if (c == u'\n' || (c == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')))
            ++line;
        if (c < 0xD800 || c > 0xDFFF)
            continue;
        if (c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Steps over the second half, which the next round would otherwise refuse as standing
            // alone.
            ++i;
            continue;
        }
        error.line = line;
        error.code = XML_ERROR_INVALID_TOKEN;
        error.text = XML_ErrorString(XML_ERROR_INVALID_TOKEN);
        return false;
    }
    return true;
}

bool ParseXmlText(const char16_t* text, size_t length, IXmlContentHandler& handler, CXmlParseError& error)
{
    ZV_CHECK(text != nullptr || length == 0, kErrorGeneric, "an XML text without its characters");
    // Runs over the whole text before a session exists, so a text refused here has sent the
    // handler no events.
    if (!CheckSurrogatesPaired(std::u16string_view(text, length), error))
        return false;
    CExpatSession session(handler, "UTF-16LE");
    return session.Parse(text, length, error);
}
