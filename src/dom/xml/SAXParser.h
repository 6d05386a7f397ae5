// The XML reader of the script classes: reads a byte stream in chunks of
// 1024 bytes through the XML parser and hands what it finds to a handler, in
// UTF-16. A document that ends before or inside its first element still ends
// normally: the handler sees the elements opened, then EndDocument.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bytes/Stream.h"
#include "foundation/text/CString.h"

class ISAXHandler {
public:
    virtual ~ISAXHandler() = default;
    // attributes: alternating names and values, in document order.
    virtual void StartElement(const CString& name, const std::vector<CString>& attributes) = 0;
    virtual void EndElement(const CString& name) = 0;
    // A piece of character data (CDATA content included); line ends arrive
    // as line feeds.
    virtual void Characters(const CString& /*text*/) {}
    virtual void XmlDeclaration(const CString& /*version*/, const CString& /*encoding*/, int32_t /*standalone*/) {}
    virtual void StartDoctype(const CString& /*name*/, const CString& /*systemId*/, const CString& /*publicId*/,
                              bool /*hasInternalSubset*/)
    {
    }
    virtual void EndDoctype() {}
    // The parser's own message and the line of the fault (from 1); nothing
    // follows it.
    virtual void Error(const CString& /*message*/, int32_t /*line*/) {}
    virtual void EndDocument() {}
};

class CSAXParser {
public:
    static constexpr int32_t kChunkBytes = 1024;

    explicit CSAXParser(ISAXHandler& handler) : m_Handler(handler) {}

    // Parses the whole stream. Without an encoding the document's
    // declaration or byte-order mark decides, else UTF-8; a named encoding
    // overrides them. What the stream raises leaves Parse unchanged.
    void Parse(CInputStream& stream, const char* encoding = nullptr);

private:
    ISAXHandler& m_Handler;
};
