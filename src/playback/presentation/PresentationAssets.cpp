// The presentation's asset operations: its default root, assets made at run
// time, library source removal, and the mediator's host side that gives a
// virtual asset its component and links parent and child components.
#include <memory>
#include <set>
#include <vector>

#include "components/asset/ComponentFactory.h"
#include "components/media/Image.h"
#include "components/node/Material.h"
#include "components/node/Scene.h"
#include "foundation/errors/ZVException.h"
#include "foundation/values/ComponentTypes.h"
#include "media/buffers/SharedBuffer.h"
#include "playback/actions/AssetActionFactory.h"
#include "playback/library/Library.h"
#include "playback/presentation/Presentation.h"
#include "playback/presentation/PresentationData.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetMediator.h"
#include "playback/vasset/VAssetNode.h"
#include "properties/containers/ClientMode.h"
#include "properties/containers/Memento.h"
#include "properties/events/EventTargets.h"
#include "properties/ids/PropertyTable.h"

namespace {

// The library children of a source asset; none for an unknown id.
std::vector<CGUID> SourceChildren(CLibrary& library, const CGUID& id)
{
    // The ids are copied out, so a caller walks its own list and can dispose of definitions
    // meanwhile. The lookup comes first, so the child count is asked only for an id the library
    // holds.
    std::vector<CGUID> children;
    if (!library.FindById(id))
        return children;
    const int32_t count = library.GetSourceChildCount(id);
    for (int32_t i = 0; i < count; ++i)
        children.push_back(library.GetSourceChildId(id, i));
    return children;
}

}  // namespace

// One fixed id serves the default root as both node id and asset id, which is why the live tree
// can be found through the mediator without keeping a pointer to its root.
const CGUID& CPresentation::GetRootAssetId()
{
    return g_RootEventTarget;
}

// Wraps the root scene that already exists in an asset instead of creating a component for it,
// then starts the presentation and freezes it at once. With false it does nothing; with true a
// missing root scene is an error.
void CPresentation::CreateDefaultScene(bool flag)
{
    if (!flag)
        return;
    ZV_CHECK(m_RootScene != nullptr, kErrorNoRootScene, "a default root without a root scene");
    CMementoPtr memento = CMemento::Create(kTypeScene);
    ZV_CHECK(memento, kErrorNoRootScene, "no memento for the default root");
    memento->SetBool(kPropertyTimeIndependent, true);
    std::unique_ptr<CVAsset> root(GetAssetActionFactory().Create(kTypeScene, memento, m_PresentationData.get()));
    ZV_CHECK(root != nullptr, kErrorNoRootScene, "no asset for the default root");
    root->SetMediator(m_Mediator);
    root->SetHasTimeContext(true);
    root->SetNodeId(GetRootAssetId());
    // The component goes in before the memento is applied, so the property values, such as time
    // independence, have something to land on.
    root->SetRealAssetHandle(m_RootSceneHandle, true);
    root->ApplyMemento();
    root->SetId(GetRootAssetId());
    // Registration waits until the id is set. The mediator gets a plain pointer, which stays good
    // after the move below because moving the owner does not move the asset.
    if (m_Mediator)
        m_Mediator->Register(root.get());
    m_DefaultRoot = std::move(root);
    SetInitialization(true);
    Play();
    Freeze();
}

// ---------------------------------------------------------------------------
// Library source assets

bool CPresentation::RemoveSourceAsset(const CGUID& sourceId, bool refuseIfLive)
{
    // The live check covers the whole subtree and runs before anything is disposed, so a refusal
    // leaves the library as it was. An id the library does not know passes through and still gives
    // true.
    if (refuseIfLive && IsSubtreeLive(sourceId))
        return false;
    // Children last to first, each before its parent; the walk runs on a
    // list, so deep definitions are safe.
    struct Visit {
        // Each entry is looked at twice: first to queue its children, then, once they are all gone
        // from above it, to be disposed.
        CGUID id;
        bool childrenQueued;
    };
    // For A with children B and C, the list grows to A, B, C, and disposal runs C, B, A. The set
    // lets a definition shared by two parents enter once and also ends the walk if definitions
    // form a loop.
    std::vector<Visit> work{{sourceId, false}};
    std::set<CGUID> queued{sourceId};
    while (!work.empty()) {
        Visit& top = work.back();
        if (!top.childrenQueued) {
            // The flag is set and the children are read before the first push, because a push may
            // move the vector's storage and leave the reference to the top entry dangling.
            top.childrenQueued = true;
            const std::vector<CGUID> children = SourceChildren(*m_Library, top.id);
            for (const CGUID& child : children)  // pushed first to last: popped last first
                if (queued.insert(child).second)
                    work.push_back({child, false});
            continue;
        }
        // The id is copied out because removing the entry destroys the one the reference points
        // to.
        const CGUID id = top.id;
        work.pop_back();
        if (CVAsset* source = m_Library->FindById(id))
            m_Library->DisposeTree(source);
    }
    return true;
}

// The match is on node id, which for an instance names its library definition, not on the
// instance's own id. Without a registered root nothing counts as live.
bool CPresentation::IsInLiveTree(const CGUID& id)
{
    CVAsset* root = m_AssetMediator->FindById(GetRootAssetId());
    return root && root->GetTreeNode()->ContainsNodeId(id);
}

// A definition reached along two paths is asked about once.
bool CPresentation::IsSubtreeLive(const CGUID& id)
{
    // The search includes the starting definition itself and stops at the first one found in the
    // live tree.
    std::vector<CGUID> work{id};
    std::set<CGUID> seen{id};
    while (!work.empty()) {
        const CGUID next = work.back();
        work.pop_back();
        if (IsInLiveTree(next))
            return true;
        for (const CGUID& child : SourceChildren(*m_Library, next))
            if (seen.insert(child).second)
                work.push_back(child);
    }
    return false;
}

// ---------------------------------------------------------------------------
// Assets made at run time

CVAsset* CPresentation::CreateAsset(int32_t typeCode)
{
    CAsset* made = nullptr;
    CComponentFactory::Instance().CreateComponent(m_PresentationData.get(), typeCode, &made);
    ZV_CHECK(made != nullptr, kErrorNoRootScene, "no component made for a new asset");
    // The handle takes the component at once, so a failed check further down does not leak it.
    ZVSharedPtr<CAsset> component(made);
    CMementoPtr memento = CMemento::Create(typeCode);
    std::unique_ptr<CVAsset> asset(GetAssetActionFactory().Create(typeCode, memento, m_PresentationData.get()));
    ZV_CHECK(asset != nullptr, kErrorNoRootScene, "no asset made for a new component");
    component->SetBaseURL(m_BaseURL);
    // Every new asset gets an id of its own, set before the mediator registers it.
    CGUID id;
    id.Create();
    asset->SetId(id);
    asset->SetMediator(m_Mediator);
    if (m_Mediator)
        m_Mediator->Register(asset.get());
    asset->SetName(component->GetName());
    asset->SetRealAssetHandle(component, false);
    // An image hears the results of its buffer's downloads.
    if (auto* image = dynamic_cast<CImage*>(component.Get()))
        image->RegisterAsSink();
    // Ownership passes to the caller here; until this point an exception destroys the asset.
    return asset.release();
}

// Makes an asset and, when its component has a shared buffer, also enters a new library definition
// for it. Without a buffer the result is the same as from CreateAsset.
CVAsset* CPresentation::CreateAssetFromSource(int32_t typeCode)
{
    std::unique_ptr<CVAsset> asset(CreateAsset(typeCode));
    CAsset* component = asset->GetRealAsset();
    CSharedBuffer* buffer = component ? component->GetSharedBuffer() : nullptr;
    if (!buffer)
        return asset.release();
    const CGUID bufferId = *buffer->GetUniqueID();
    CGUID sourceId;
    sourceId.Create();
    // The name goes into a clone, so the definition's memento can differ without altering the live
    // asset's own.
    CMementoPtr memento = asset->GetMemento()->CloneMemento();
    memento->SetString(kPropertyAssetName, component->GetName());
    ZV_CHECK(m_Library->AddSourceAssetFromMemento(sourceId, bufferId, memento), kErrorGeneric,
             "a new definition whose id is taken");
    // The library caches a clone under the buffer's id, keeping the live asset's component apart
    // from the cached one.
    ZVSharedPtr<CAsset> copy(component->Clone(true));
    m_Library->CacheBuffer(copy, bufferId, false);
    if (CVAsset* source = m_Library->FindById(sourceId))
        source->IncrementDynamicInstances();
    // The node id ties the instance to its new definition; LoadRealAsset and the live-tree check
    // both go by it.
    asset->SetNodeId(sourceId);
    return asset.release();
}

// The result is the model's library definition, not a live instance. The model and its material
// are both made before either enters the library, so a failure to make one adds nothing.
CVAsset* CPresentation::CreatePrimitive(int32_t subtype, int32_t a, int32_t b)
{
    CComponentFactory& factory = CComponentFactory::Instance();
    CAsset* made = nullptr;
    factory.CreatePrimitive(m_PresentationData.get(), &made, subtype, a, b, 0);
    ZV_CHECK(made != nullptr, kErrorNoRootScene, "no primitive made");
    std::unique_ptr<CAsset> model(made);
    // Cleared so that the next check tests what the material call produced and not the leftover
    // model pointer.
    made = nullptr;
    factory.CreateMaterial(m_PresentationData.get(), &made);
    ZV_CHECK(made != nullptr, kErrorNoRootScene, "no material made for a primitive");
    std::unique_ptr<CAsset> material(made);
    if (auto* materialKind = dynamic_cast<CMaterial*>(material.get()))
        materialKind->SetSubsetIndex(0);
    // The library takes each component.
    CVAsset* modelSource = m_Library->AddSourceAsset(model.release());
    CVAsset* materialSource = m_Library->AddSourceAsset(material.release());
    ZV_CHECK(modelSource && materialSource, kErrorNoRootScene, "a primitive not entered in the library");
    m_Library->LinkSourceAssets(modelSource->GetId(), materialSource->GetId());
    return modelSource;
}

// Looks among live assets first and turns to the library only if none matches; within each, video
// comes before music and music before sound. Once something is found the remaining passes do
// nothing.
bool CPresentation::CompleteMediaActivation(const CString& name)
{
    static const int32_t kMediaKinds[] = {kTypeVideo, kTypeMusic, kTypeSound};
    CVAsset* found = nullptr;
    for (int32_t kind : kMediaKinds)
        if (!found)
            found = m_AssetMediator->FindByNameAndType(name, kind);
    for (int32_t kind : kMediaKinds)
        if (!found)
            found = m_Library->FindSourceAssetByName(kind, name);
    if (!found)
        return false;
    // The answer is the state before this call. An asset still activating is completed here yet
    // gives false, the same answer as a name that is not found.
    const bool complete = found->IsActivationComplete();
    if (!complete)
        found->CompleteActivation();
    return complete;
}

// Writes a heading and one line per definition, in the form "7 - type: name". An entry lacking its
// asset or component raises an error instead of being skipped.
CString CPresentation::DumpLibrary()
{
    CString dump(u"Library Dump\r\n------------\r\n");
    for (const auto& [id, source] : m_Library->GetSourceAssets()) {
        ZV_CHECK(source != nullptr, kErrorNoRootScene, "a library entry without an asset");
        CAsset* component = source->GetRealAsset();
        ZV_CHECK(component != nullptr, kErrorNoRootScene, "a library asset without a component");
        dump += CString::Formatted(u"%u - %s: %s\r\n", static_cast<uint32_t>(component->GetAssetId()),
                                   component->GetTypeName(), source->GetName());
    }
    return dump;
}

// ---------------------------------------------------------------------------
// The mediator's host

CAsset* CPresentation::LoadRealAsset(CVAsset* asset, bool activate)
{
    ZV_CHECK(asset != nullptr, kErrorGeneric, "a component loaded for no asset");
    // An asset that already has its component keeps it, and its memento is applied again only when
    // activation is asked for. Otherwise the component is made from the definition named by the
    // node id.
    if (asset->HasRealAsset()) {
        if (activate)
            asset->ApplyMemento();
    } else {
        asset->SetRealAssetComponent(m_Library->CreateComponentFromSourceAsset(asset->GetNodeId()), true);
        asset->ApplyMemento();
    }
    // In client mode the live instance follows edits of its definition.
    CPropertyObserver& observer = *asset;
    // The attached check keeps repeated loads from subscribing twice. Scenes are left out, and an
    // asset whose definition is not in the library simply stays unattached.
    if (IsClientModeSet() && !observer.IsAttached() && asset->GetTypeCode() != kTypeScene)
        if (CVAsset* source = m_Library->FindById(asset->GetNodeId()))
            observer.Attach(source);
    if (!asset->HasRealAsset()) {
        CAsset* component = m_Library->CreateComponentFromSourceAsset(asset->GetNodeId());
        component->SetBaseURL(m_BaseURL);
        asset->SetRealAssetComponent(component, true);
        asset->ApplyMemento();
    }
    return asset->GetRealAssetHandle().Get();
}

// Both components are loaded before they are joined. The parent is loaded without activation, so
// one that already has its component does not get its memento applied again just for gaining a
// child.
void CPresentation::LinkRealAssets(CVAsset* parent, CVAsset* child)
{
    ZV_CHECK(parent && child, kErrorGeneric, "components linked for no asset");
    LoadRealAsset(parent, false);
    LoadRealAsset(child, true);
    child->ApplyMemento();
    CAsset* parentComponent = parent->GetRealAssetHandle().Get();
    CAsset* childComponent = child->GetRealAssetHandle().Get();
    ZV_CHECK(parentComponent != nullptr, kErrorNoRootScene, "a parent without a component");
    ZV_CHECK(childComponent != nullptr, kErrorNoRootScene, "a child without a component");
    parentComponent->AddChild(childComponent);
}

// Unlike linking, this never loads a component: if either side is null or has none, there is
// nothing to undo. The result is true in every case.
bool CPresentation::UnlinkRealAssets(CVAsset* parent, CVAsset* child)
{
    CAsset* parentComponent = parent ? parent->GetRealAssetHandle().Get() : nullptr;
    CAsset* childComponent = child ? child->GetRealAssetHandle().Get() : nullptr;
    if (parentComponent && childComponent)
        parentComponent->RemoveChild(childComponent);
    return true;
}
