// Builds an XML document's tree from the reader's events: the first element
// is the document itself (renamed, its attributes merged), every element
// below it a new XMLNode appended to its parent. An element's text is the
// character data after its last child (all of it for a leaf).
#pragma once

#include <string>
#include <vector>

#include "dom/xml/DOMListeners.h"
#include "dom/xml/SAXParser.h"
#include "foundation/objects/ListenerList.h"

class CScriptContext;
class CXMLNodeScriptObject;

class CDOMTreeBuilder : public ISAXHandler {
public:
    // Adding a listener again moves it to the end.
    void AddListener(IDOMDocumentListener* listener);
    void RemoveListener(IDOMDocumentListener* listener);
    void SetDocument(CXMLNodeScriptObject* document);
    // Parses the stream into the document (see CSAXParser::Parse for the
    // encoding); a stream failure is reported as a document error with an
    // empty message and line 0. The document stays alive meanwhile.
    void Build(CInputStream& stream, const char* encoding = nullptr);

    void StartElement(const CString& name, const std::vector<CString>& attributes) override;
    void EndElement(const CString& name) override;
    void Characters(const CString& text) override;
    void Error(const CString& message, int32_t line) override;
    void EndDocument() override;

private:
    CListenerList<IDOMDocumentListener> m_Listeners;
    CScriptContext* m_Context = nullptr;
    // Open elements, innermost last; null for an element that got no node.
    std::vector<CXMLNodeScriptObject*> m_Stack;
    CXMLNodeScriptObject* m_Document = nullptr;
    std::u16string m_PendingText;  // grows in pieces: no copy of the whole per piece
};
