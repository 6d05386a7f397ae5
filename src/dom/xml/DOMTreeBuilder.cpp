/*
 * Turns the parser's callbacks into a tree of XML nodes under a given document node. SetDocument()
 * must come before Build(), which runs the parser over the stream. The stack holds the open
 * elements, with the innermost last, and the pending text gathers characters until an element
 * starts or ends. Listeners learn of the end of the document or of an error.
 */
#include "dom/xml/DOMTreeBuilder.h"

#include "dom/xml/XMLNodeScriptObject.h"
#include "foundation/bytes/Stream.h"
#include "script/engine/GlobalScriptObject.h"
#include "script/engine/ScriptContext.h"

void CDOMTreeBuilder::AddListener(IDOMDocumentListener* listener)
{
    m_Listeners.Remove(listener);
    m_Listeners.Add(listener);
}

void CDOMTreeBuilder::RemoveListener(IDOMDocumentListener* listener)
{
    m_Listeners.Remove(listener);
}

void CDOMTreeBuilder::SetDocument(CXMLNodeScriptObject* document)
{
    m_Document = document;
    m_Context = CScriptContext::Current();
    if (!m_Context && document)
        m_Context = document->GetGlobalObject()->GetGlobalContext();
}

void CDOMTreeBuilder::Build(CInputStream& stream, const char* encoding)
{
    ZV_CHECK(m_Document != nullptr, kErrorGeneric, "a tree built without its document");
    // Rooted for the whole parse, so that garbage collection cannot take the document while nodes
    // are being created.
    m_Document->AddRoot();
    m_Stack.clear();
    m_PendingText.clear();
    try {
        CSAXParser parser(*this);
        parser.Parse(stream, encoding);
    } catch (const CIOException&) {
        Error(CString(), 0);
    } catch (...) {
        m_Document->RemoveRoot();
        throw;
    }
    m_Document->RemoveRoot();
}

void CDOMTreeBuilder::StartElement(const CString& name, const std::vector<CString>& attributes)
{
    // Text before a child element is discarded: an element with "one", a child and then "two" ends
    // up with the text "two".
    m_PendingText.clear();
    CXMLNodeScriptObject* parent = m_Stack.empty() ? nullptr : m_Stack.back();
    CXMLNodeScriptObject* node = nullptr;
    if (m_Stack.empty())
        node = m_Document;
    else if (parent)
        node = CXMLNodeScriptObject::CreateNode(m_Context);
    // An element that got no node keeps its place, and its content is
    // dropped with it.
    if (!node) {
        m_Stack.push_back(nullptr);
        return;
    }
    node->AddRoot();  // unreachable from script until appended
    try {
        node->SetName(name);
        // Names and values alternate in one list; a last name without a value is skipped.
        for (size_t i = 0; i + 1 < attributes.size(); i += 2)
            node->AddAttribute(attributes[i], attributes[i + 1]);
        if (parent)
            parent->AddNode(node);
    } catch (...) {
        node->RemoveRoot();
        throw;
    }
    node->RemoveRoot();
    m_Stack.push_back(node);
}

void CDOMTreeBuilder::EndElement(const CString& /*name*/)
{
    if (m_Stack.empty())
        return;
    if (!m_PendingText.empty() && m_Stack.back()) {
        m_Stack.back()->SetText(CString(m_PendingText));
        m_PendingText.clear();
    }
    m_Stack.pop_back();
}

void CDOMTreeBuilder::Characters(const CString& text)
{
    // Appends, because a parser may deliver one run of text in several pieces.
    m_PendingText.append(text.GetText(), static_cast<size_t>(text.GetLength()));
}

void CDOMTreeBuilder::Error(const CString& message, int32_t line)
{
    for (CListenerIterator<IDOMDocumentListener> it(m_Listeners); !it.IsDone(); it.Next())
        it->OnDocumentError(message, line);
}

void CDOMTreeBuilder::EndDocument()
{
    for (CListenerIterator<IDOMDocumentListener> it(m_Listeners); !it.IsDone(); it.Next())
        it->OnDocumentComplete();
}
