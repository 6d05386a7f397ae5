// The XML parser (expat), reported as events with UTF-16 names, attribute
// values and text: one pass over a UTF-16 document, or bytes fed piece by
// piece in the encoding the document declares.
//
// Debian's expat works in UTF-8: every name, value and text piece is
// converted back to UTF-16 before a handler sees it. Handlers may throw: the exception stops the parser, and is
// raised again once expat has returned, so it never unwinds through C code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The attributes of one start tag, in document order. XML forbids a repeated
// name, so a lookup finds at most one.
class CXmlAttributes {
public:
    // The value of the named attribute, or null when the tag has none.
    const std::u16string* Find(std::u16string_view name) const;
    void Add(std::u16string name, std::u16string value) { m_Items.emplace_back(std::move(name), std::move(value)); }
    void Clear() { m_Items.clear(); }
    size_t Count() const { return m_Items.size(); }
    const std::u16string& Name(size_t index) const { return m_Items[index].first; }
    const std::u16string& Value(size_t index) const { return m_Items[index].second; }

private:
    std::vector<std::pair<std::u16string, std::u16string>> m_Items;
};

class IXmlContentHandler {
public:
    virtual ~IXmlContentHandler() = default;
    virtual void StartElement(const std::u16string& name, const CXmlAttributes& attributes) = 0;
    virtual void EndElement(const std::u16string& name) = 0;
    virtual void StartCData() {}
    virtual void EndCData() {}
    // Character data in pieces; every line end (CR LF, CR or LF in the
    // document) arrives as one line feed.
    virtual void Characters(std::u16string_view) {}
    // The XML declaration (standalone: -1 when not given, else 0 or 1).
    virtual void XmlDeclaration(const std::u16string& /*version*/, const std::u16string& /*encoding*/,
                                int32_t /*standalone*/)
    {
    }
    virtual void StartDoctype(const std::u16string& /*name*/, const std::u16string& /*systemId*/,
                              const std::u16string& /*publicId*/, bool /*hasInternalSubset*/)
    {
    }
    virtual void EndDoctype() {}
};

struct CXmlParseError {
    int32_t line = 0;  // 1-based line of the fault
    std::string text;  // the parser's description, ASCII
    int32_t code = 0;  // the parser's error number
};

// The parser's error number for a document that ends before or inside its
// first element ("no element found").
constexpr int32_t kXmlErrorNoElements = 3;

class CExpatSession;

// A document fed as bytes in pieces. Without an encoding the document's
// declaration or byte-order mark names it, and UTF-8 is assumed without
// either; a named encoding overrides the declaration.
class CXmlByteParser {
public:
    CXmlByteParser(IXmlContentHandler& handler, const char* encoding);
    ~CXmlByteParser();
    CXmlByteParser(const CXmlByteParser&) = delete;
    CXmlByteParser& operator=(const CXmlByteParser&) = delete;

    // False with error filled in when the bytes so far are not well-formed
    // (last: the document ends with them); feed nothing more then.
    bool Feed(const char* bytes, size_t count, bool last, CXmlParseError& error);

private:
    std::unique_ptr<CExpatSession> m_Session;
};

// The parser reads a lead surrogate with whatever unit follows it as one
// character, so a text is checked before it sees it: true when every
// surrogate has its partner, else false with error filled as the parser
// reports a character it cannot take (at that unit's line).
bool CheckSurrogatesPaired(std::u16string_view text, CXmlParseError& error);

// Parses the whole document. True when it is well-formed; otherwise false
// with error filled in (a surrogate without its partner too). The document's
// own encoding declaration is ignored: the text is UTF-16 whatever it says.
// No external entity is ever loaded.
bool ParseXmlText(const char16_t* text, size_t length, IXmlContentHandler& handler, CXmlParseError& error);
