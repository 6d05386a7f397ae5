/*
 * Implements a tree node that scripts can read and change, with its children and attributes in
 * vectors. The natives check a script's arguments and then call member functions that do the
 * linking and report the new size to the engine. Children are plain pointers that stay valid
 * because Mark traces them; the way up to a parent goes through a weak link. Walks over a whole
 * subtree keep their path in a vector, so deep nesting uses heap and not call stack.
 */
#include "dom/xml/XMLNodeScriptObject.h"

#include <algorithm>
#include <string_view>

#include "dom/values/ScriptMethodArgs.h"
#include "script/engine/ScriptContext.h"
#include "zmfile/behavior/XmlNames.h"

using namespace ScriptMethodArgs;

namespace {

// Keeps a node's script object alive while native code holds it unattached.
class CRootGuard {
public:
    // The object must not be null: it is used at once, and again when the guard goes.
    explicit CRootGuard(CBaseScriptObject* object) : m_Object(object) { m_Object->AddRoot(); }
    ~CRootGuard() { m_Object->RemoveRoot(); }
    // A copied guard would call RemoveRoot twice for a single AddRoot.
    CRootGuard(const CRootGuard&) = delete;
    CRootGuard& operator=(const CRootGuard&) = delete;

private:
    CBaseScriptObject* m_Object;
};

// Appends to out and keeps what is there. The attribute flag matters only for tabs and line feeds:
// a tab inside a value becomes a reference to character 9, while in element text it is written as
// it is.
void AppendEscaped(std::u16string& out, const CString& text, bool attribute)
{
    const char16_t* chars = text.GetText();
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        const char16_t c = chars[i];
        switch (c) {
            case u'&':
                out += u"&amp;";
                break;
            case u'<':
                out += u"&lt;";
                break;
            case u'>':
                out += u"&gt;";
                break;
            case u'"':
                out += u"&quot;";
                break;
            case u'\r':
                // The parser turns a raw carriage return into a line feed.
                out += u"&#13;";
                break;
            case u'\n':
            case u'\t':
                // ... and, in an attribute value, tabs and line feeds into blanks.
                if (attribute)
                    out += c == u'\n' ? u"&#10;" : u"&#9;";
                else
                    out += c;
                break;
            default:
                out += c;
        }
    }
}

// Counts UTF-16 units, not characters: a character outside the basic plane is a surrogate pair and
// takes four bytes.
size_t TextBytes(const CString& text)
{
    return static_cast<size_t>(text.GetLength()) * sizeof(char16_t);
}

// The pair itself plus its two texts: name "id" with value "abc" counts sizeof(pair) + 4 + 6.
// Adding and subtracting must both use this formula, or the unsigned m_AttributeBytes would drift
// and could wrap below zero.
size_t AttributeBytes(const std::pair<CString, CString>& attribute)
{
    return sizeof(attribute) + TextBytes(attribute.first) + TextBytes(attribute.second);
}

void AppendText(std::u16string& out, const CString& text)
{
    out.append(text.GetText(), static_cast<size_t>(text.GetLength()));
}

std::u16string_view View(const CString& text)
{
    return std::u16string_view(text.GetText(), static_cast<size_t>(text.GetLength()));
}

// What a script gives a tree must be writable as XML that parses back into
// the same tree: names the parser takes as names, texts of characters XML
// carries. Anything else is script error 3.
void RequireXmlName(const CString& name)
{
    if (!IsXmlName(View(name)))
        throw CScriptErrorException(kScriptErrorInvalidArgument);
}

void RequireXmlText(const CString& text)
{
    if (!IsXmlText(View(text)))
        throw CScriptErrorException(kScriptErrorInvalidArgument);
}

// The first argument of the methods that take an index or a name: an index
// for numbers, a name for strings; nothing for anything else.
enum class EKeyKind { kIndex, kName, kInvalid };

EKeyKind KeyKind(const CScriptCallArgs& args)
{
    CScriptValueRef key = args.Arg(0);
    // The type of the value decides, not its content: the string "0" is looked up as a name, the
    // number 0 as an index.
    if (key.IsNumber())
        return EKeyKind::kIndex;
    return key.IsString() ? EKeyKind::kName : EKeyKind::kInvalid;
}

// For use after RequireKey has found a number. Negative and too large values come through, so each
// caller checks the range.
int32_t Index(const CScriptCallArgs& args)
{
    int32_t index = 0;
    CScriptTypeConverter::ToLong(args.Arg(0), &index);
    return index;
}

// The key of the methods that take an index or a name: a wrong count is
// script error 1, a key that is neither script error 3.
EKeyKind RequireKey(const CScriptCallArgs& args, uint32_t count)
{
    if (args.Count() != count)
        throw CScriptErrorException(kScriptErrorArgumentCount);
    const EKeyKind kind = KeyKind(args);
    if (kind == EKeyKind::kInvalid)
        throw CScriptErrorException(kScriptErrorInvalidArgument);
    return kind;
}

// A node argument: null passes as none; any other value that is no object
// is script error 2; an object that is no node is none.
CXMLNodeScriptObject* NodeArgument(const CScriptCallArgs& args)
{
    CScriptValueRef value = args.Arg(0);
    if (value.IsNull())
        return nullptr;
    if (!value.IsObject())
        throw CScriptErrorException(kScriptErrorTypeAssignment);
    // An object of another class becomes null here, which AddNode and RemoveNode ignore without an
    // error.
    return CXMLNodeScriptObject::FromValue(value);
}

}  // namespace

void CXMLNodeScriptObject::SetNameProperty(CString name, int32_t)
{
    // Checked before anything is stored, so a refused name leaves the old one in place.
    RequireXmlName(name);
    SetName(name);
}

void CXMLNodeScriptObject::SetTextProperty(CString text, int32_t)
{
    RequireXmlText(text);
    SetText(text);
}

CXMLNodeScriptObject* CXMLNodeScriptObject::GetParent() const
{
    // The link refers to the m_Anchor of the parent, which the parent itself owns. Once the parent
    // is destroyed the lock fails and the result is null, where a plain pointer would dangle.
    const std::shared_ptr<CXMLNodeScriptObject*> parent = m_ParentLink.lock();
    return parent ? *parent : nullptr;
}

void CXMLNodeScriptObject::BuildProperties(CScriptPropertyBuilder<CXMLNodeScriptObject>& builder)
{
    // Only name and text have a setter; scripts change children and attributes through the
    // methods. The document class adds its own properties from number 20 on.
    builder.Add(1, CString(u"hasNodes"), &CXMLNodeScriptObject::GetHasNodes);
    builder.Add(2, CString(u"nodeCount"), &CXMLNodeScriptObject::GetNodeCount);
    builder.Add(3, CString(u"attributeCount"), &CXMLNodeScriptObject::GetAttributeCount);
    builder.Add(4, CString(u"parent"), &CXMLNodeScriptObject::GetParentObject);
    builder.AddValue(5, CString(u"nodes"), &CXMLNodeScriptObject::GetNodesArray);
    builder.AddValue(6, CString(u"attributes"), &CXMLNodeScriptObject::GetAttributesArray);
    builder.Add(7, CString(u"name"), &CXMLNodeScriptObject::GetNameProperty, &CXMLNodeScriptObject::SetNameProperty);
    builder.Add(8, CString(u"text"), &CXMLNodeScriptObject::GetTextProperty, &CXMLNodeScriptObject::SetTextProperty);
}

void CXMLNodeScriptObject::BuildMethods(ScriptMethodList& methods)
{
    AddMethod(methods, u"addNode", &AddNodeNative, 1);
    AddMethod(methods, u"removeNode", &RemoveNodeNative, 1);
    AddMethod(methods, u"getNode", &GetNodeNative, 1);
    AddMethod(methods, u"copyNode", &CopyNodeNative, 0);
    AddMethod(methods, u"addAttribute", &AddAttributeNative, 2);
    AddMethod(methods, u"removeAttribute", &RemoveAttributeNative, 1);
    AddMethod(methods, u"getAttribute", &GetAttributeNative, 1);
    AddMethod(methods, u"setAttribute", &SetAttributeNative, 2);
    AddMethod(methods, u"toString", &ToStringNative, 1);
}

CXMLNodeScriptObject* CXMLNodeScriptObject::CreateInstance(int32_t /*mode*/, CScriptCallArgs* /*args*/)
{
    return new CXMLNodeScriptObject();
}

CXMLNodeScriptObject* CXMLNodeScriptObject::CreateNode(CScriptContext* context)
{
    // No exception leaves this function: a script error is raised again under its own code,
    // anything else as the general error. Callers must therefore test the result for null.
    try {
        return NewObject(context, nullptr);
    } catch (const CScriptErrorException& error) {
        CScriptContext::RaiseScriptError(context, error.GetCode());
    } catch (...) {
        CScriptContext::RaiseScriptError(context, kScriptErrorGeneral);
    }
    return nullptr;
}

CXMLNodeScriptObject* CXMLNodeScriptObject::FromValue(CScriptValueRef value)
{
    return dynamic_cast<CXMLNodeScriptObject*>(CBaseScriptObject::FromScriptValue(value));
}

bool CXMLNodeScriptObject::IsAncestorOf(const CXMLNodeScriptObject* node) const
{
    // The walk starts at node itself, so a node counts as its own ancestor. It goes up the parent
    // links and costs one step per level; a null node gives false.
    for (const CXMLNodeScriptObject* at = node; at; at = at->GetParent()) {
        if (at == this)
            return true;
    }
    return false;
}

void CXMLNodeScriptObject::SetName(const CString& name)
{
    m_Name = name;
    CountHeldBytes();
}

void CXMLNodeScriptObject::SetText(const CString& text)
{
    m_Text = text;
    CountHeldBytes();
}

void CXMLNodeScriptObject::CountHeldBytes()
{
    // The attribute texts come from a running sum, so counting does not walk the list. The child
    // list counts with its capacity, since reserved slots take memory too: three children in room
    // for four count as four pointers.
    SetHeldNativeBytes(sizeof(*this) + TextBytes(m_Name) + TextBytes(m_Text) + m_AttributeBytes +
                       m_Children.capacity() * sizeof(CXMLNodeScriptObject*) + ExtraHeldBytes());
}

void CXMLNodeScriptObject::AddNode(CXMLNodeScriptObject* node)
{
    // A node under itself or its own descendant would make the tree a
    // cycle: every later walk of it would never end. Only a node with
    // children can be an ancestor, so building a tree never walks it.
    if (!node || node == this || node->GetClassId() != ClassId ||
        (!node->m_Children.empty() && node->IsAncestorOf(this)))
        return;
    // The old parent may be this very node. Adding a to the children a, b, c then moves it to the
    // end: b, c, a.
    if (CXMLNodeScriptObject* oldParent = node->GetParent())
        oldParent->Detach(node);
    node->m_ParentLink = m_Anchor;
    m_Children.push_back(node);
    // The property is what makes the child reachable by name from script. If it cannot be defined,
    // the list entry and the parent link are both taken back, so no child is left half attached;
    // the node then has no parent.
    try {
        DefineObjectProperty(node, node->m_Name.GetText());
    } catch (...) {
        m_Children.pop_back();
        node->m_ParentLink.reset();
        throw;
    }
    CountHeldBytes();
}

void CXMLNodeScriptObject::Detach(CXMLNodeScriptObject* child)
{
    // Looks for the address, not the name. A node that does not hang here is left alone, so its
    // link to another parent survives.
    auto found = std::find(m_Children.begin(), m_Children.end(), child);
    if (found == m_Children.end())
        return;
    m_Children.erase(found);
    child->m_ParentLink.reset();
    // Without a script object there is no property to delete.
    if (HasScriptObject())
        DeleteProperty(child->m_Name);
}

void CXMLNodeScriptObject::RemoveNode(CXMLNodeScriptObject* node)
{
    // Null arrives here when a script passes null or an object that is no node.
    if (node)
        Detach(node);
}

void CXMLNodeScriptObject::RemoveAllNodes()
{
    // Deepest first, each parent's children in order, without recursion:
    // documents may nest deeper than the stack would allow.
    std::vector<CXMLNodeScriptObject*> path{this};
    // Each round goes down to a first child or detaches a node without children. For a root with
    // children a and b, where a holds x, the order is x, a, b. Detach erases the front entry, so
    // front() gives the next sibling in the following round.
    while (!path.empty()) {
        CXMLNodeScriptObject* node = path.back();
        if (!node->m_Children.empty()) {
            path.push_back(node->m_Children.front());
            continue;
        }
        path.pop_back();
        // The path is empty once the starting node itself has been popped. It stays attached to
        // its own parent.
        if (!path.empty())
            path.back()->Detach(node);
    }
    // Comes before the count, which goes by capacity: emptying a vector alone does not give its
    // memory back.
    m_Children.shrink_to_fit();
    CountHeldBytes();
}

int32_t CXMLNodeScriptObject::FindAttribute(const CString& name) const
{
    for (size_t i = 0; i < m_Attributes.size(); ++i) {
        if (m_Attributes[i].first.EqualsCase(name))
            return static_cast<int32_t>(i);
    }
    // No valid index, so the range tests in the natives treat a missing name just like an index
    // out of range.
    return -1;
}

void CXMLNodeScriptObject::AddAttribute(const CString& name, const CString& value)
{
    const int32_t at = FindAttribute(name);
    if (at >= 0) {
        SetAttributeValue(static_cast<size_t>(at), value);
        return;
    }
    m_Attributes.emplace_back(name, value);
    // The sum is taken from the stored pair, after the append.
    m_AttributeBytes += AttributeBytes(m_Attributes.back());
    CountHeldBytes();
}

void CXMLNodeScriptObject::SetAttributeValue(size_t at, const CString& value)
{
    // The old size must go before the value is overwritten, as it cannot be computed afterwards.
    // Changing "ab" to "abcd" takes off the old texts and adds the new ones, four bytes more in
    // all. The index must be in range; the callers see to that.
    m_AttributeBytes -= AttributeBytes(m_Attributes[at]);
    m_Attributes[at].second = value;
    m_AttributeBytes += AttributeBytes(m_Attributes[at]);
    CountHeldBytes();
}

void CXMLNodeScriptObject::EraseAttribute(size_t at)
{
    // Subtracted while the entry still exists. The attributes behind it move down by one index.
    m_AttributeBytes -= AttributeBytes(m_Attributes[at]);
    m_Attributes.erase(m_Attributes.begin() + static_cast<std::ptrdiff_t>(at));
    CountHeldBytes();
}

CXMLNodeScriptObject* CXMLNodeScriptObject::FindChild(const CString& name) const
{
    // With several children of the same name, the first in document order is found.
    for (CXMLNodeScriptObject* child : m_Children) {
        if (child->m_Name.EqualsCase(name))
            return child;
    }
    return nullptr;
}

CString CXMLNodeScriptObject::ToString() const
{
    std::u16string out;
    // (node, next child to write); the end tag is written once all are.
    std::vector<std::pair<const CXMLNodeScriptObject*, size_t>> path;
    // Writes a start tag with its attributes and puts the node on the path, its children still to
    // come. Childless nodes take the same way, so an empty element is written as a start tag and
    // an end tag.
    auto open = [&](const CXMLNodeScriptObject* node) {
        out += u'<';
        AppendText(out, node->m_Name);
        for (const auto& [name, value] : node->m_Attributes) {
            out += u' ';
            AppendText(out, name);
            out += u"=\"";
            AppendEscaped(out, value, true);
            out += u'"';
        }
        out += u'>';
        path.emplace_back(node, 0);
    };
    open(this);
    while (!path.empty()) {
        auto& [node, next] = path.back();
        if (next < node->m_Children.size()) {
            // The index is advanced before open runs. open adds to path, which may move its
            // storage and leave the references node and next invalid, so they must not be used
            // after this call; the next round fetches them anew.
            open(node->m_Children[next++]);
            continue;
        }
        // A node's text is what follows its last child: written there, it
        // reads back as the same node's text.
        AppendEscaped(out, node->m_Text, false);
        out += u"</";
        AppendText(out, node->m_Name);
        out += u'>';
        path.pop_back();
    }
    return CString(out);
}

// Copies the subtree from the top down, each child hung under its copied parent before its own
// children are made. The copy has no parent. Since every copy comes from CreateNode, copying a
// document gives a plain node.
CXMLNodeScriptObject* CXMLNodeScriptObject::CopyTree() const
{
    CScriptContext* context = CScriptContext::Current();
    auto copyOf = [context](const CXMLNodeScriptObject& source) {
        CXMLNodeScriptObject* copy = CreateNode(context);
        // A failed node ends the whole copy, so a caller never receives part of a tree.
        if (!copy)
            throw CScriptErrorException(kScriptErrorGeneral);
        // The members are set directly, so one count at the end covers them all. The name has to
        // be in place before AddNode, which uses it as the name of the property.
        copy->m_Name = source.m_Name;
        copy->m_Text = source.m_Text;
        copy->m_Attributes = source.m_Attributes;
        copy->m_AttributeBytes = source.m_AttributeBytes;
        copy->CountHeldBytes();
        return copy;
    };
    CXMLNodeScriptObject* root = copyOf(*this);
    // Nothing else refers to the new tree yet, and making further nodes could start a collection
    // that would take it. The nodes hung below the root are reached through Mark.
    CRootGuard keepRoot(root);
    // (source, its copy, next child to copy)
    struct Step {
        const CXMLNodeScriptObject* source;
        CXMLNodeScriptObject* copy;
        size_t next;
    };
    std::vector<Step> path{{this, root, 0}};
    while (!path.empty()) {
        Step& step = path.back();
        if (step.next >= step.source->m_Children.size()) {
            path.pop_back();
            continue;
        }
        // Read and advanced through step before the push_back below, which may move the vector and
        // make step invalid.
        const CXMLNodeScriptObject* child = step.source->m_Children[step.next++];
        CXMLNodeScriptObject* childCopy = copyOf(*child);
        {
            // The child needs its own root only until AddNode has hung it into the tree; from then
            // on the guarded root keeps it alive.
            CRootGuard keepChild(childCopy);
            step.copy->AddNode(childCopy);
        }
        path.push_back({child, childCopy, 0});
    }
    // The guard ends with this return, so the caller must make the copy reachable before anything
    // else can collect it.
    return root;
}

void CXMLNodeScriptObject::Mark(CScriptTracer& tracer)
{
    // Only the way down is traced here. The link to the parent is left out, so it does not keep
    // the tree above alive.
    for (CXMLNodeScriptObject* child : m_Children)
        tracer.Trace(child);
}

bool CXMLNodeScriptObject::GetHasNodes(int32_t)
{
    return !m_Children.empty();
}

int32_t CXMLNodeScriptObject::GetNodeCount(int32_t)
{
    return static_cast<int32_t>(m_Children.size());
}

int32_t CXMLNodeScriptObject::GetAttributeCount(int32_t)
{
    return static_cast<int32_t>(m_Attributes.size());
}

CBaseScriptObject* CXMLNodeScriptObject::GetParentObject(int32_t)
{
    return GetParent();
}

void CXMLNodeScriptObject::GetNodesArray(int32_t, CScriptValueRef out)
{
    // A vector of node pointers does not convert to one of base pointers, so the list is copied.
    // That happens on every read of the property: a script loop that reads nodes in each round
    // copies the list each time.
    std::vector<CBaseScriptObject*> children(m_Children.begin(), m_Children.end());
    MakeReadOnlyArray(children, out);
}

void CXMLNodeScriptObject::GetAttributesArray(int32_t, CScriptValueRef out)
{
    // The names in full: cutting them to one byte per character would
    // garble every name beyond Latin-1.
    std::vector<CString> names;
    for (const auto& attribute : m_Attributes)
        names.push_back(attribute.first);
    MakeReadOnlyArray(names, out);
}

// Natives. A call on an object that holds no node does nothing.

bool CXMLNodeScriptObject::AddNodeNative(CScriptCallArgs& args)
{
    RequireCount(args, 1);
    // The argument is judged before the object is looked at, so a wrong type raises its error even
    // when the call then has no node to work on.
    CXMLNodeScriptObject* node = NodeArgument(args);
    if (CXMLNodeScriptObject* self = FromValue(args.This()))
        self->AddNode(node);
    return true;
}

bool CXMLNodeScriptObject::RemoveNodeNative(CScriptCallArgs& args)
{
    RequireCount(args, 1);
    CXMLNodeScriptObject* node = NodeArgument(args);
    if (CXMLNodeScriptObject* self = FromValue(args.This()))
        self->RemoveNode(node);
    return true;
}

bool CXMLNodeScriptObject::GetNodeNative(CScriptCallArgs& args)
{
    const EKeyKind kind = RequireKey(args, 1);
    CXMLNodeScriptObject* self = FromValue(args.This());
    if (!self)
        return true;
    CXMLNodeScriptObject* child = nullptr;
    if (kind == EKeyKind::kIndex) {
        const int32_t index = Index(args);
        // An index of -1 or one equal to the number of children finds nothing, and the result is
        // then left untouched.
        if (index >= 0 && index < static_cast<int32_t>(self->m_Children.size()))
            child = self->m_Children[static_cast<size_t>(index)];
    } else {
        child = self->FindChild(Text(args, 0));
    }
    if (child)
        child->GetScriptValue(args.Result());
    return true;
}

bool CXMLNodeScriptObject::CopyNodeNative(CScriptCallArgs& args)
{
    RequireCount(args, 0);
    // CopyTree no longer roots the copy once it has returned, so its value goes into the result at
    // once.
    if (CXMLNodeScriptObject* self = FromValue(args.This()))
        self->CopyTree()->GetScriptValue(args.Result());
    return true;
}

bool CXMLNodeScriptObject::AddAttributeNative(CScriptCallArgs& args)
{
    RequireCount(args, 2);
    const CString name = Text(args, 0);
    const CString value = Text(args, 1);
    if (CXMLNodeScriptObject* self = FromValue(args.This())) {
        // Both checks come before the change, so a bad value cannot leave an attribute half added.
        // They run only when there is a node to change.
        RequireXmlName(name);
        RequireXmlText(value);
        self->AddAttribute(name, value);
    }
    return true;
}

bool CXMLNodeScriptObject::RemoveAttributeNative(CScriptCallArgs& args)
{
    const EKeyKind kind = RequireKey(args, 1);
    CXMLNodeScriptObject* self = FromValue(args.This());
    if (!self)
        return true;
    // Either way gives a position: with the attributes id and lang, the number 1 and the name
    // "lang" both give 1. A name that is not there gives -1 and removes nothing.
    const int32_t at = kind == EKeyKind::kIndex ? Index(args) : self->FindAttribute(Text(args, 0));
    if (at >= 0 && at < static_cast<int32_t>(self->m_Attributes.size()))
        self->EraseAttribute(static_cast<size_t>(at));
    return true;
}

bool CXMLNodeScriptObject::GetAttributeNative(CScriptCallArgs& args)
{
    const EKeyKind kind = RequireKey(args, 1);
    CXMLNodeScriptObject* self = FromValue(args.This());
    if (!self)
        return true;
    const int32_t at = kind == EKeyKind::kIndex ? Index(args) : self->FindAttribute(Text(args, 0));
    const bool found = at >= 0 && at < static_cast<int32_t>(self->m_Attributes.size());
    // A missing attribute hands over an empty string, the same as an attribute whose value is
    // empty.
    CScriptTypeConverter::StringToJsval(found ? self->m_Attributes[static_cast<size_t>(at)].second : CString(),
                                        args.Result());
    return true;
}

bool CXMLNodeScriptObject::SetAttributeNative(CScriptCallArgs& args)
{
    const EKeyKind kind = RequireKey(args, 2);
    CXMLNodeScriptObject* self = FromValue(args.This());
    if (!self)
        return true;
    const int32_t at = kind == EKeyKind::kIndex ? Index(args) : self->FindAttribute(Text(args, 0));
    const CString value = Text(args, 1);
    // The value is checked even if no attribute matches, so whether a bad text raises an error
    // does not depend on what the node holds.
    RequireXmlText(value);
    // Only replaces: an unknown name or index changes nothing. New attributes come from
    // addAttribute.
    if (at >= 0 && at < static_cast<int32_t>(self->m_Attributes.size()))
        self->SetAttributeValue(static_cast<size_t>(at), value);
    return true;
}

bool CXMLNodeScriptObject::ToStringNative(CScriptCallArgs& args)
{
    RequireCount(args, 0);
    if (CXMLNodeScriptObject* self = FromValue(args.This()))
        CScriptTypeConverter::StringToJsval(self->ToString(), args.Result());
    return true;
}
