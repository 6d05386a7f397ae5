// One pass of the XML parser (expat) over a UTF-16 document, reported as
// events with UTF-16 names, attribute values and text.
//
// Debian's expat works in UTF-8: the document goes in as UTF-16LE bytes and
// every name, value and text piece is converted back to UTF-16 before a
// handler sees it. Handlers may throw: the exception stops the parser, and is
// raised again once expat has returned, so it never unwinds through C code.
#pragma once

#include <cstddef>
#include <cstdint>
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
};

struct CXmlParseError {
    int32_t line = 0;  // 1-based line of the fault
    std::string text;  // the parser's description, ASCII
};

// Parses the whole document. True when it is well-formed; otherwise false
// with error filled in. The document's own encoding declaration is ignored:
// the text is UTF-16 whatever it says. No external entity is ever loaded.
bool ParseXmlText(const char16_t* text, size_t length, IXmlContentHandler& handler, CXmlParseError& error);
