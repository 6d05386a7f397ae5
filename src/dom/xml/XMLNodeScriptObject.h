// The script class "XMLNode": one element of an in-memory XML tree with its
// name, text, attributes in order and children in order. A parent keeps its
// children alive by tracing them, and names each child as a property of its
// own script object (catalog.book). A node never hangs under itself or one
// of its descendants, so every walk of a tree ends.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "script/engine/BaseScriptObjectImpl.h"

class CScriptContext;

class CXMLNodeScriptObject : public BaseScriptObjectImpl<CXMLNodeScriptObject> {
public:
    static constexpr const char* ClassName = "XMLNode";
    static constexpr int32_t ClassId = 21;
    static constexpr bool Constructible = true;

    CXMLNodeScriptObject() = default;
    ~CXMLNodeScriptObject() override = default;

    static void BuildProperties(CScriptPropertyBuilder<CXMLNodeScriptObject>& builder);
    static void BuildMethods(ScriptMethodList& methods);
    static CXMLNodeScriptObject* CreateInstance(int32_t mode, CScriptCallArgs* args);
    using CBaseScriptObject::CreateInstance;

    // A new node of the presentation's class, made by native code; null
    // when the class is not registered or the node cannot be made (the
    // failure is then reported as a script error).
    static CXMLNodeScriptObject* CreateNode(CScriptContext* context);
    // The node behind a script value: an XMLNode or an XML document; null
    // for anything else.
    static CXMLNodeScriptObject* FromValue(CScriptValueRef value);

    // Hangs node at the end of the children (moving it from its old parent);
    // a null node, this node, a document and an ancestor of this node are
    // refused without change.
    void AddNode(CXMLNodeScriptObject* node);
    void RemoveNode(CXMLNodeScriptObject* node);
    // Detaches the whole subtree, deepest nodes first.
    void RemoveAllNodes();
    // Replaces the value of an attribute of that name in place, else appends.
    void AddAttribute(const CString& name, const CString& value);
    void SetName(const CString& name);
    void SetText(const CString& text);
    const CString& GetName() const { return m_Name; }
    const CString& GetText() const { return m_Text; }
    CXMLNodeScriptObject* GetParent() const;
    const std::vector<CXMLNodeScriptObject*>& GetChildren() const { return m_Children; }
    const std::vector<std::pair<CString, CString>>& GetAttributes() const { return m_Attributes; }
    // The subtree as one line of XML, each node's text after its children
    // (where parsing takes it from), with &, <, > and quotation marks escaped
    // (and the characters the parser would change: tabs and line ends in
    // attribute values, carriage returns).
    CString ToString() const;

    void Mark(CScriptTracer& tracer) override;

protected:
    bool IsAncestorOf(const CXMLNodeScriptObject* node) const;
    // Tells the engine what the node holds now (its texts, attributes and
    // child list, and what ExtraHeldBytes adds), after every change of them.
    void CountHeldBytes();
    virtual size_t ExtraHeldBytes() const { return 0; }

private:
    bool GetHasNodes(int32_t);
    int32_t GetNodeCount(int32_t);
    int32_t GetAttributeCount(int32_t);
    CBaseScriptObject* GetParentObject(int32_t);
    void GetNodesArray(int32_t, CScriptValueRef out);
    void GetAttributesArray(int32_t, CScriptValueRef out);
    CString GetNameProperty(int32_t) { return m_Name; }
    // Scripts may give only names and texts that XML can write (script
    // error 3 otherwise); a parse or a copy sets them as they are.
    void SetNameProperty(CString name, int32_t);
    CString GetTextProperty(int32_t) { return m_Text; }
    void SetTextProperty(CString text, int32_t);

    void Detach(CXMLNodeScriptObject* child);
    CXMLNodeScriptObject* FindChild(const CString& name) const;
    int32_t FindAttribute(const CString& name) const;
    void SetAttributeValue(size_t at, const CString& value);
    void EraseAttribute(size_t at);
    CXMLNodeScriptObject* CopyTree() const;

    static bool AddNodeNative(CScriptCallArgs& args);
    static bool RemoveNodeNative(CScriptCallArgs& args);
    static bool GetNodeNative(CScriptCallArgs& args);
    static bool CopyNodeNative(CScriptCallArgs& args);
    static bool AddAttributeNative(CScriptCallArgs& args);
    static bool RemoveAttributeNative(CScriptCallArgs& args);
    static bool GetAttributeNative(CScriptCallArgs& args);
    static bool SetAttributeNative(CScriptCallArgs& args);
    static bool ToStringNative(CScriptCallArgs& args);

    // A parent holds its children alive, so a child goes before its parent
    // only when both go in one collection, in any order: then the parent
    // never looks at its children again. A child may outlive its parent:
    // its link then reads as none.
    std::shared_ptr<CXMLNodeScriptObject*> m_Anchor = std::make_shared<CXMLNodeScriptObject*>(this);
    std::weak_ptr<CXMLNodeScriptObject*> m_ParentLink;
    CString m_Name{u"none"};
    CString m_Text;
    std::vector<CXMLNodeScriptObject*> m_Children;
    std::vector<std::pair<CString, CString>> m_Attributes;
    size_t m_AttributeBytes = 0;  // the texts of m_Attributes
};
