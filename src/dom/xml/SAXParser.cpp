/*
 * Feeds a byte stream to the XML parser piece by piece and passes the parser's events on to an
 * ISAXHandler, with the strings turned into CString. Parse puts a bridge on its own stack and the
 * parser calls it during Feed, so the handler is called only while Parse runs. Unless something
 * throws, a run ends with either Error or EndDocument, not both.
 */
#include "dom/xml/SAXParser.h"

#include "zmfile/behavior/XmlSaxParser.h"

namespace {

CString Text(const std::u16string& text)
{
    return CString(text);
}

// Turns the parser gate's events into the reader's.
class CHandlerBridge : public IXmlContentHandler {
public:
    explicit CHandlerBridge(ISAXHandler& handler) : m_Handler(handler) {}

    void StartElement(const std::u16string& name, const CXmlAttributes& attributes) override
    {
        // Names and values go into one flat list: a tag with a=1 and b=2 gives the four entries a,
        // 1, b, 2.
        m_Attributes.clear();
        for (size_t i = 0; i < attributes.Count(); ++i) {
            m_Attributes.push_back(Text(attributes.Name(i)));
            m_Attributes.push_back(Text(attributes.Value(i)));
        }
        m_Handler.StartElement(Text(name), m_Attributes);
    }
    void EndElement(const std::u16string& name) override { m_Handler.EndElement(Text(name)); }
    void Characters(std::u16string_view text) override
    {
        // A string view need not end in a null character, so the length has to go along.
        m_Handler.Characters(CString(text.data(), static_cast<int32_t>(text.size())));
    }
    void XmlDeclaration(const std::u16string& version, const std::u16string& encoding, int32_t standalone) override
    {
        m_Handler.XmlDeclaration(Text(version), Text(encoding), standalone);
    }
    void StartDoctype(const std::u16string& name, const std::u16string& systemId, const std::u16string& publicId,
                      bool hasInternalSubset) override
    {
        m_Handler.StartDoctype(Text(name), Text(systemId), Text(publicId), hasInternalSubset);
    }
    void EndDoctype() override { m_Handler.EndDoctype(); }

private:
    ISAXHandler& m_Handler;
    std::vector<CString> m_Attributes;  // reused from tag to tag
};

}  // namespace

void CSAXParser::Parse(CInputStream& stream, const char* encoding)
{
    CHandlerBridge bridge(m_Handler);
    CXmlByteParser parser(bridge, encoding);
    CXmlParseError error;
    char buffer[kChunkBytes];
    bool ok = true;
    while (ok) {
        const int32_t count = stream.Read(buffer, kChunkBytes);
        // A count of zero or less leaves ok true, so the closing Feed below still runs and judges
        // what has arrived.
        if (count <= 0)
            break;
        ok = parser.Feed(buffer, static_cast<size_t>(count), false, error);
    }
    // A document cut short before its end tags is taken as it stands.
    if (ok && !parser.Feed(nullptr, 0, true, error) && error.code != kXmlErrorNoElements)
        ok = false;
    if (!ok) {
        m_Handler.Error(CString::FromAnsi(error.text.c_str()), error.line);
        return;
    }
    m_Handler.EndDocument();
}
