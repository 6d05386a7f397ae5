// The children of an asset's script object: its collections, the name
// properties of its children and the parent links, and attach and detach.
#include "foundation/errors/ZVException.h"
#include "playback/vasset/DynamicObjectHelper.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetNode.h"
#include "script/asset/AssetCollectionScriptObject.h"
#include "script/asset/AssetScriptObject.h"
#include "script/engine/ScriptErrors.h"

namespace {

// The property id a child's name is read under in AddChild and written under when a script
// constructs a component with a name.
constexpr int32_t kTinyIdName = 36;

// Holds a new object alive while it is being defined.
class CTemporaryRoot {
public:
    // The object is dereferenced at once, so it must not be null; DefineCollections checks that
    // first.
    explicit CTemporaryRoot(CBaseScriptObject* object) : m_Object(object) { m_Object->AddRoot(); }
    ~CTemporaryRoot() { m_Object->RemoveRoot(); }
    // A copy would call RemoveRoot a second time for a single AddRoot.
    CTemporaryRoot(const CTemporaryRoot&) = delete;
    CTemporaryRoot& operator=(const CTemporaryRoot&) = delete;

private:
    CBaseScriptObject* m_Object;
};

}  // namespace

// The result points into the map that GetCollectionMap returns, so it must not outlive that map.
// Null means children of this class go in no collection.
const CString* CAssetScriptObject::FindCollectionName(int32_t classId) const
{
    const CollectionNameMap& collections = GetCollectionMap();
    auto found = collections.find(classId);
    return found == collections.end() ? nullptr : &found->second;
}

void CAssetScriptObject::DefineCollections(const CollectionNameMap& collections)
{
    for (const auto& [typeCode, name] : collections) {
        CBaseScriptObject* collection = NewHeldObject(CAssetCollectionScriptObject::ClassId);
        ZV_CHECK(collection != nullptr, kErrorScriptObject, "no collection object");
        CTemporaryRoot root(collection);
        DefineObjectProperty(collection, name.GetText());
    }
    // Set after the whole loop, so a throw halfway leaves it unset and the next Bind runs the loop
    // again. Once set, later Binds keep the same collection objects.
    m_CollectionsDefined = true;
}

void CAssetScriptObject::AddToNamedCollection(const CString& name, CAssetScriptObject* child)
{
    ZV_CHECK(child != nullptr, kErrorScriptObject, "no child for a collection");
    // Looked up by name on each call, with its class checked before the cast. If something else,
    // or nothing, stands under the name, the child is left out without an error.
    CBaseScriptObject* collection = GetOwnObjectProperty(name);
    if (collection && collection->GetClassId() == CAssetCollectionScriptObject::ClassId)
        static_cast<CAssetCollectionScriptObject*>(collection)->Add(child->m_NameInParent, child);
}

void CAssetScriptObject::AddChild(CAssetScriptObject* child)
{
    ZV_CHECK(child != nullptr, kErrorScriptObject, "no child to add");
    IsBound(true);
    // The old parent goes first, while m_NameInParent still holds the name it filed the child
    // under; the line below overwrites that name.
    if (child->m_ParentObject && child->m_ParentObject != this)
        child->m_ParentObject->RemoveChild(child);
    // A snapshot: renaming the child later leaves it as it is, so RemoveChild still finds the
    // property made here. An unbound child gets the empty name and therefore no property.
    child->m_NameInParent = child->IsBound(false) ? child->GetStringFromContainer(kTinyIdName) : CString();
    if (const CString* collection = FindCollectionName(child->GetClassId()))
        AddToNamedCollection(*collection, child);
    // A child's name never hides a member of the object (a collection, a
    // property of its class, an earlier child of that name).
    const CString& name = child->m_NameInParent;
    if (!name.IsEmpty() && !HasProperty(name))
        DefineObjectProperty(child, name.GetText());
    child->m_ParentObject = this;
}

void CAssetScriptObject::RemoveChild(CAssetScriptObject* child)
{
    ZV_CHECK(child != nullptr, kErrorScriptObject, "no child to remove");
    if (HasScriptObject()) {
        if (const CString* name = FindCollectionName(child->GetClassId())) {
            CBaseScriptObject* collection = GetOwnObjectProperty(*name);
            if (collection && collection->GetClassId() == CAssetCollectionScriptObject::ClassId)
                static_cast<CAssetCollectionScriptObject*>(collection)->Remove(child);
        }
        const CString& name = child->m_NameInParent;
        // Compared by identity: if two children are called "box", the property belongs to the
        // first, and removing the second must not delete it.
        if (!name.IsEmpty() && GetOwnObjectProperty(name) == child)
            DeleteProperty(name);
    }
    if (child->m_ParentObject == this)
        child->m_ParentObject = nullptr;
}

void CAssetScriptObject::AttachChildAsset(CAssetScriptObject* child)
{
    IsBound(true);
    if (!child || !child->GetBoundAsset())
        throw CScriptErrorException(kScriptErrorInvalidArgument);
    CVAsset* childAsset = child->GetBoundAsset();
    ZV_CHECK(childAsset->GetTreeNode() != nullptr, kErrorScriptObject, "a child without its tree node");
    // Read before the asset is added, since afterwards the node has a parent in either case.
    const bool hadParent = childAsset->GetTreeNode()->GetParent() != nullptr;
    m_VAsset->AddChild(childAsset);
    // The dispatcher adopts children of active dynamic parents; any other
    // parent adopts its child here.
    if (child->m_ParentObject != this)
        AddChild(child);
    // The root keeps an attached script-made child's object alive when no script value holds it. A
    // move from one parent to another finds hadParent true and adds no second root, so the one
    // RemoveRoot in DetachChildAsset balances it.
    if (!hadParent && IsScriptMade(*childAsset))
        child->AddRoot();
}

void CAssetScriptObject::DetachChildAsset(CAssetScriptObject* child)
{
    IsBound(true);
    if (!child || !child->GetBoundAsset())
        throw CScriptErrorException(kScriptErrorInvalidArgument);
    CVAsset* childAsset = child->GetBoundAsset();
    childAsset->Detach();
    if (CAssetScriptObject* parent = child->m_ParentObject)
        parent->RemoveChild(child);
    // Last, because without its root the child lives only by whatever else holds it.
    if (IsScriptMade(*childAsset))
        child->RemoveRoot();
}
