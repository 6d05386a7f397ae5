// Components made by scripts with new: the asset, its one script object, and
// who owns the asset until a parent takes it.
#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/errors/ZVException.h"
#include "playback/presentation/PresentationScriptServices.h"
#include "playback/vasset/DynamicObjectHelper.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetNode.h"
#include "script/asset/AssetScriptMethods.h"
#include "script/asset/AssetScriptObject.h"
#include "script/dom/DOMObjectData.h"
#include "script/engine/GlobalScriptObject.h"
#include "script/engine/ScriptClass.h"
#include "script/engine/ScriptErrors.h"
#include "script/engine/ScriptTypeConverter.h"

namespace {

constexpr int32_t kTinyIdName = 36;
constexpr char16_t kLibraryPrefix[] = u"library://";
constexpr int32_t kLibraryPrefixLength = 10;

bool HasLibraryPrefix(const CString& text)
{
    if (text.GetLength() < kLibraryPrefixLength)
        return false;
    for (int32_t i = 0; i < kLibraryPrefixLength; ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != kLibraryPrefix[i])
            return false;
    }
    return true;
}

// The asset, then its descendants, breadth first.
std::vector<CVAsset*> SubtreeOf(CVAsset* root)
{
    std::vector<CVAsset*> all{root};
    for (size_t i = 0; i < all.size(); ++i)
        for (int32_t c = 0; c < all[i]->GetTreeNode()->GetChildCount(); ++c)
            all.push_back(all[i]->GetTreeNode()->GetChild(c));
    return all;
}

// The asset and the script-made assets below it.
std::vector<CVAsset*> ScriptMadeSubtreeOf(CVAsset* root)
{
    std::vector<CVAsset*> all = SubtreeOf(root);
    std::erase_if(all, [root](CVAsset* asset) { return asset != root && !asset->IsDynamic(); });
    return all;
}

// The clock a copy's binding is finished with: its own, else the one driving it.
CVAssetTimeContext* OwnOrParentClock(CVAsset& asset)
{
    CVAssetTimeContext* own = asset.GetTimeContext();
    return own ? own : asset.GetTimeParentContext();
}

bool HasTreeParent(CVAsset& asset)
{
    return asset.GetTreeNode() && asset.GetTreeNode()->GetParent();
}

}  // namespace

bool CAssetScriptObject::IsLibraryText(const CString& text)
{
    return HasLibraryPrefix(text);
}

CString CAssetScriptObject::ConstructionText(CScriptCallArgs& args)
{
    if (args.Count() < 1)
        return CString();
    CScriptValueRef first = args.Arg(0);
    if (first.IsString() || first.IsNumber() || first.IsBoolean())
        return CScriptTypeConverter::ToCString(first);
    return CString();
}

CAssetScriptObject* CAssetScriptObject::CreateForAsset(int32_t typeCode, const CString& text)
{
    CGlobalScriptObject* global = CGlobalScriptObject::Current();
    CDOMObjectData* data = global ? global->GetDOMObjectData() : nullptr;
    ZV_CHECK(data && data->services, kErrorScriptObject, "a component made outside a presentation");
    // At the cap the script gets its out-of-memory failure, and nothing is made.
    if (!global->ReserveMemory(kScriptMadeComponentBytes))
        throw CScriptPendingException();
    std::unique_ptr<CVAsset> asset;
    if (HasLibraryPrefix(text)) {
        asset.reset(data->services->InstantiateByName(typeCode, text.Mid(kLibraryPrefixLength)));
        if (!asset)
            throw CScriptErrorException(kScriptErrorInvalidArgument);
    } else {
        asset.reset(data->services->CreateAssetFromSource(typeCode));
        ZV_CHECK(asset != nullptr, kErrorScriptObject, "no component made for a script");
        asset->SetName(text);
        // The new component starts from the asset's values, its name included.
        asset->ApplyMemento();
    }
    asset->SetDynamic(true);
    CAssetScriptObject* object = nullptr;
    try {
        object = MakeObjectFor(*asset);
    } catch (...) {
        asset.release()->Dispose(false);
        throw;
    }
    if (!object) {
        asset.release()->Dispose(false);
        return nullptr;
    }
    object->m_OwnsAsset = true;
    asset.release();
    return object;
}

CAssetScriptObject* CAssetScriptObject::MakeObjectFor(CVAsset& asset)
{
    CGlobalScriptObject* global = CGlobalScriptObject::Current();
    CDOMObjectData* data = global ? global->GetDOMObjectData() : nullptr;
    ZV_CHECK(data != nullptr, kErrorScriptObject, "a component's object made outside a presentation");
    if (CAssetScriptObject* announced = data->store.GetScriptObject(&asset)) {
        // A copy is announced while it is cloned, and the presentation gave
        // it its one object then: that object becomes the script's, held by
        // the script's values alone as any made here is, not by the slot.
        announced->RemoveRoot();
        if (asset.IsDynamic())
            announced->AddOwnNativeBytes(kScriptMadeComponentBytes);
        return announced;
    }
    CBaseScriptObject* prototype = nullptr;
    if (!global->LookupPrototype(asset.GetTypeCode(), &prototype) || !prototype || !prototype->GetClassRecord())
        return nullptr;
    CAssetScriptObject* object = AssetObjectOf(
        ScriptClassRegistry::NewObject(*prototype->GetClassRecord(), global->GetGlobalContext(), nullptr));
    if (!object)
        return nullptr;
    // Rooted while it is bound; the engine object then holds it.
    object->AddRoot();
    try {
        object->Bind(&asset);
        data->store.SetScriptObject(&asset, object);
        if (asset.IsDynamic())
            object->AddOwnNativeBytes(kScriptMadeComponentBytes);
    } catch (...) {
        object->Bind(nullptr);
        object->RemoveRoot();
        throw;
    }
    object->RemoveRoot();
    return object;
}

CAssetScriptObject* CAssetScriptObject::ConstructForScript(int32_t typeCode, CScriptCallArgs& args)
{
    const CString text = ConstructionText(args);
    // Anything but a component's object as the parent is ignored.
    CAssetScriptObject* parent =
        args.Count() >= 2 ? AssetObjectOf(CBaseScriptObject::FromScriptValue(args.Arg(1))) : nullptr;
    CAssetScriptObject* object = CreateForAsset(typeCode, text);
    ZV_CHECK(object != nullptr, kErrorScriptObject, "no script object for a component made by a script");
    // Held until the script's value holds it.
    object->AddRoot();
    try {
        if (!text.IsEmpty()) {
            // A library text names the library's asset.
            const CString name = HasLibraryPrefix(text) ? text.Mid(kLibraryPrefixLength) : text;
            object->SetStringInContainer(name, kTinyIdName);
        }
        if (parent)
            parent->AttachChildAsset(object);
    } catch (...) {
        object->RemoveRoot();
        throw;
    }
    object->RemoveRoot();
    return object;
}

CAssetScriptObject* CAssetScriptObject::CopyAsset()
{
    GetComponent();  // bound, with its component loaded
    CGlobalScriptObject* global = CGlobalScriptObject::Current();
    if (global && !global->ReserveMemory(SubtreeOf(m_VAsset).size() * kScriptMadeComponentBytes))
        throw CScriptPendingException();
    const int32_t slide = m_VAsset->GetTreeNode()->GetCurrentSlideIndex();
    std::unique_ptr<CVAsset> copy(m_VAsset->Clone(true, nullptr));
    ZV_CHECK(copy != nullptr, kErrorScriptObject, "no copy of an asset");
    // Every copy is script-made: it goes with the copy's object.
    for (CVAsset* each : SubtreeOf(copy.get()))
        each->SetDynamic(true);
    copy->GetTreeNode()->SetCurrentSlideIndex(slide);
    CAssetScriptObject* object = nullptr;
    try {
        object = MakeObjectFor(*copy);
        ZV_CHECK(object != nullptr, kErrorScriptObject, "no script object for a copied asset");
        object->AddRoot();
        object->AdoptCopiedChildren();
        object->CopyState(*this, OwnOrParentClock(*copy));
        // Placed under a parent, the copy keeps the ranges copied from its
        // source, and its slides start from the one its source stood on.
        copy->GetTreeNode()->SetKeepRange(true);
        if (DynamicObjectHelper* helper = copy->GetDynamicObjectHelper(false, nullptr))
            helper->SetTemplateSlide(slide);
    } catch (...) {
        if (object) {
            object->Bind(nullptr);
            object->RemoveRoot();
        }
        DisposeSubtree(copy.release());
        throw;
    }
    object->m_OwnsAsset = true;
    copy.release();
    object->RemoveRoot();
    return object;
}

void CAssetScriptObject::CopyState(CAssetScriptObject& source, CVAssetTimeContext* timeContext)
{
    struct Pair {
        CAssetScriptObject* copy;
        CAssetScriptObject* source;
        CVAssetTimeContext* clock;
    };
    // Parents before their children, in child order, without recursion.
    std::vector<Pair> pending{{this, &source, timeContext}};
    while (!pending.empty()) {
        const Pair pair = pending.back();
        pending.pop_back();
        pair.copy->GetComponent();
        pair.source->GetComponent();
        pair.copy->FinishBinding(pair.clock);
        pair.copy->CopyScriptProperties(*pair.source);
        CVAssetNode* copyNode = pair.copy->GetVAsset()->GetTreeNode();
        CVAssetNode* sourceNode = pair.source->GetVAsset()->GetTreeNode();
        ZV_CHECK(copyNode && sourceNode, kErrorScriptObject, "a copied asset outside the tree");
        CVAssetTimeContext* own = pair.copy->GetVAsset()->GetTimeContext();
        CVAssetTimeContext* clock = own ? own : pair.clock;
        for (int32_t i = sourceNode->GetChildCount() - 1; i >= 0; --i) {
            CAssetScriptObject* copyChild =
                i < copyNode->GetChildCount() ? copyNode->GetChild(i)->GetScriptObject(0) : nullptr;
            CAssetScriptObject* sourceChild = sourceNode->GetChild(i)->GetScriptObject(0);
            ZV_CHECK(copyChild && sourceChild, kErrorScriptObject, "a copied child without its script object");
            pending.push_back({copyChild, sourceChild, clock});
        }
    }
}

void CAssetScriptObject::AdoptCopiedChildren()
{
    CVAssetNode* node = m_VAsset->GetTreeNode();
    for (int32_t i = 0; i < node->GetChildCount(); ++i) {
        CVAsset* child = node->GetChild(i);
        CAssetScriptObject* childObject = child->GetScriptObject(0);
        if (!childObject)
            childObject = MakeObjectFor(*child);
        if (!childObject)
            continue;
        AddChild(childObject);
        childObject->AdoptCopiedChildren();
    }
}

void CAssetScriptObject::DisposeSubtree(CVAsset* root)
{
    const std::vector<CVAsset*> all = SubtreeOf(root);
    for (auto asset = all.rbegin(); asset != all.rend(); ++asset)
        (*asset)->Dispose(false);
}

void CAssetScriptObject::DisposeScriptMade(const std::vector<CVAsset*>& roots)
{
    // Each once, however the trees overlap; the deepest first, so every
    // asset still has its parent while it leaves it; and among siblings the
    // last in the parent's list first, which the parent finds at once. Every
    // walk below stops where an earlier one went: a chain of made assets,
    // each one a root, is walked once, not once per link.
    std::vector<CVAsset*> unique;
    std::unordered_set<CVAsset*> taken;
    std::unordered_set<CVAsset*> walked;
    std::vector<CVAsset*> pending;
    for (CVAsset* root : roots) {
        if (taken.insert(root).second)
            unique.push_back(root);
        if (walked.insert(root).second)
            pending.push_back(root);
        while (!pending.empty()) {
            CVAssetNode* node = pending.back()->GetTreeNode();
            pending.pop_back();
            for (int32_t c = 0; c < node->GetChildCount(); ++c) {
                CVAsset* child = node->GetChild(c);
                if (child->IsDynamic() && taken.insert(child).second)
                    unique.push_back(child);
                if (walked.insert(child).second)
                    pending.push_back(child);
            }
        }
    }
    // Depths are remembered on the way up, so each asset is climbed past once.
    std::unordered_map<CVAsset*, int32_t> depthOf;
    std::vector<CVAsset*> climbed;
    const auto depth = [&](CVAsset* asset) {
        int32_t level = -1;
        for (CVAsset* up = asset; up; up = up->GetTreeNode()->GetParent()) {
            if (const auto known = depthOf.find(up); known != depthOf.end()) {
                level = known->second;
                break;
            }
            climbed.push_back(up);
        }
        for (; !climbed.empty(); climbed.pop_back())
            depthOf[climbed.back()] = ++level;
        return depthOf[asset];
    };
    struct CPlace {
        int32_t depth = 0;
        int32_t sibling = 0;  // the place in the parent's list
        CVAsset* asset = nullptr;
    };
    std::vector<CPlace> ordered;
    std::unordered_map<CVAsset*, int32_t> siblingOf;
    std::unordered_set<CVAsset*> listed;
    for (CVAsset* asset : unique) {
        ordered.push_back({depth(asset), 0, asset});
        // Each parent's list is read once, whatever the number of its children.
        CVAsset* parent = asset->GetTreeNode()->GetParent();
        if (parent && listed.insert(parent).second) {
            CVAssetNode* node = parent->GetTreeNode();
            for (int32_t c = 0; c < node->GetChildCount(); ++c)
                siblingOf[node->GetChild(c)] = c;
        }
    }
    for (CPlace& place : ordered)
        if (const auto found = siblingOf.find(place.asset); found != siblingOf.end())
            place.sibling = found->second;
    std::stable_sort(ordered.begin(), ordered.end(), [](const CPlace& a, const CPlace& b) {
        return a.depth != b.depth ? a.depth > b.depth : a.sibling > b.sibling;
    });
    for (const CPlace& place : ordered)
        place.asset->Dispose(false);
}

CVAsset* CAssetScriptObject::TakeOwnedAsset(bool evenWithParent)
{
    if (!m_OwnsAsset || !m_VAsset || (!evenWithParent && HasTreeParent(*m_VAsset)))
        return nullptr;
    m_OwnsAsset = false;
    return m_VAsset;
}

void CAssetScriptObject::OnFinalize()
{
    // In the middle of a collection: the asset is disposed of later, by its mediator.
    CVAsset* asset = TakeOwnedAsset();
    if (!asset || !asset->GetMediator())
        return;
    // The script-made assets below it (a copy's) go with it.
    for (CVAsset* each : ScriptMadeSubtreeOf(asset))
        each->QueueDisposal();
}
